// The OBJT chunk reader: fills the object table from the game data file's
// object records in the three layouts of the format version (below 6, 6 to
// 8, from 9), makes each event's code object, then links parents and merges
// inherited and collision events.
// Invariant: every offset, count and size read from the chunk is checked
// against the block before use; a bad one (or a parent cycle, or a code
// index outside the compiled code table) is a load error naming the chunk
// and offset, and the table is left empty rather than half-built.
// May call: the data block, the object table, the code table, the consoles.
#pragma once

#include <cstddef>
#include <cstdint>

class DataBlock;

// Reads the OBJT chunk whose payload starts at `payload` (size bytes). False,
// with a load error, when the chunk is bad.
bool OBJT_Load(const DataBlock& block, size_t payload, uint32_t size);
