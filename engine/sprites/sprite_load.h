// The SPRT chunk reader: fills the sprite table from the data file. Sprites
// read here point into the loaded file for their frame entries and masks;
// every count and offset is checked against the file first, so a bad record
// is a load error naming the chunk and offset, never a read outside it.
// May call: the block reader, the sprite table.
#pragma once

#include <cstddef>
#include <cstdint>

class DataBlock;

// Bytes of one texture page entry that a frame offset points at.
constexpr size_t kTexturePageEntrySize = 22;

bool Sprite_ReadChunk(const DataBlock& block, size_t payload, uint32_t size);
