// Least form of the virtual keys' block in a saved game, until virtual keys
// exist: the block is written with no keys, and a block read from a save has
// its mark checked and its entries skipped (their count checked against the
// bytes left).
// May call: the saved-value reader and writer.
#pragma once

#include <cstdint>

class SaveReader;
class SaveWriter;

constexpr int32_t kVirtualKeyBlockMark = 852;

void VirtualKey_Save(SaveWriter& writer);
// False (the reader holding the message) for a wrong mark or a short block.
bool VirtualKey_Load(SaveReader& reader);
