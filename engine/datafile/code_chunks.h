// Readers of the code chunks that have no subsystem of their own: the
// string table (STRG, pre-scan), scripts (SCPT, scripts_chunk.cpp), the global-script bodies
// (GLOB), the game-end code (VNEN), the feature flags (FEAT) and the
// nine-slice chunk (NINE, not handled yet). Each code index they take must
// name an entry of the compiled code table with the shape its user calls
// (CompiledCode_ShapeFault), so nothing is ever called with the wrong
// arguments.
// May call: the script table, the compiled-game descriptor, the consoles.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class DataBlock;

// Builds the script table from the "SCPT" chunk. Offsets in the chunk are
// absolute offsets into the file image `file` (fileSize bytes); the payload
// starts at payloadOffset and is payloadSize bytes long. A bad count, offset
// or name gives a load error naming the chunk and offset and answers false
// (the table is then empty).
bool SCPT_Load(const uint8_t* file, size_t fileSize, size_t payloadOffset, size_t payloadSize);
bool STRG_LoadChunk(const DataBlock& block, size_t payload, uint32_t size);
bool SCPT_LoadChunk(const DataBlock& block, size_t payload, uint32_t size);
bool GLOB_LoadChunk(const DataBlock& block, size_t payload, uint32_t size);
bool VNEN_LoadChunk(const DataBlock& block, size_t payload, uint32_t size);
bool FEAT_LoadChunk(const DataBlock& block, size_t payload, uint32_t size);
bool NINE_LoadChunk(const DataBlock& block, size_t payload, uint32_t size);

// What a code index is used as. Scripts and global-script bodies are called
// as fn(self, other, result, argc, argv), object events as fn(self, other);
// game-end and creation code may have either shape (the code object picks
// it from the name), but never name an object's event.
enum class CodeUse : uint8_t { Script, Event, GameEnd, CreationCode };

// The entries of the compiled code table (0 without a compiled game).
int32_t CompiledCode_Count();
// Why compiled entry `index` cannot serve `use`: "" when it can, else a
// message naming the entry (outside the table, or the wrong shape).
std::string CompiledCode_ShapeFault(int64_t index, CodeUse use);
