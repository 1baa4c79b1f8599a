// The OPTN chunk: the game's option flags. Least form: the current layout
// (version 2) is read for the collision option (bit 27: whole-number
// collision boxes) and pause-while-not-active (bit 15); the older layout and
// the option constants are accepted and not read yet.
// Invariant: the options are back at their defaults before the chunk is read.
// May call: the block reader.
#pragma once

#include <cstddef>
#include <cstdint>

class DataBlock;

constexpr uint64_t kOptionPauseWhileNotActive = 1ull << 15;
constexpr uint64_t kOptionCollisionCompatibility = 1ull << 27;

// Sets the options the chunk may change to their defaults.
void Options_Reset();
// False (after a load error) for a current layout of another version than
// 2 or a chunk too short for its flags.
bool OPTN_Load(const DataBlock& block, size_t payload, uint32_t size);
