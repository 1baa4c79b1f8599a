// The CODE chunk: one record per code index, each naming the compiled
// function of that index. The game is compiled ahead of time, so a record is
// bound to entry n of the compiled-code table only when the names agree; a
// record beyond the table or under another name is a load error, never a
// call through the wrong function. The bytecode that older format versions
// carry is walked instruction by instruction (and renumbered in place below
// version 15) so that a damaged body is caught at load.
// Invariant: after a successful load, code index n has exactly one code
// object made here, bound to compiled entry n; nothing is made when any
// record is bad.
// May call: the data block, the compiled game's table, the code table, the
// consoles.
#pragma once

#include <cstddef>
#include <cstdint>

class CCode;
class DataBlock;

// Reads the chunk whose payload starts at `payload` (size bytes); false,
// with a load error naming the chunk and offset, for a bad record.
bool CODE_Load(const DataBlock& block, size_t payload, uint32_t size);
// The code object made for a code index (bit 31 ignored), or null.
CCode* GameCode_ForIndex(int32_t codeIndex);
// The number of code records the chunk held (0 before it is loaded).
int32_t GameCode_Count();
// Forgets the index -> code object map (the code table owns the objects).
void GameCode_Reset();
