// The chunk dispatch table: every chunk tag of the game data file's layout,
// in file order, with the reader of the subsystem that owns it. A newcomer
// finds every chunk here. The code chunks' readers belong to this folder and
// sit in the table from the start; every other subsystem registers its
// reader (and the reset of its asset table) with Chunk_SetReader at start-up,
// so this layer never includes the subsystems above it. A known tag without
// a reader is skipped cleanly; an unknown tag fails the load.
// May call: nothing but the block reader.
#pragma once

#include <cstddef>
#include <cstdint>

class DataBlock;

// Reads one chunk's payload; false (after a GameData_LoadError) on bad data.
using ChunkReader = bool (*)(const DataBlock& block, size_t payload, uint32_t size);
// Empties the subsystem's asset table before a load.
using ChunkReset = void (*)();

enum class ChunkPass : uint8_t {
    Walk,     // read by the walk of every chunk (LoadGameData)
    PreScan,  // read before the window exists (Code_Load); the walk skips it
    Ignored,  // known, never read by the runner
};

struct ChunkKind {
    const char* tag;
    const char* owner;  // the subsystem whose asset the chunk holds
    ChunkPass pass;
    ChunkReader reader;
    ChunkReset reset;
};

// The known tag, or null.
const ChunkKind* Chunk_Find(const char* tag);
// Installs the reader (and reset, may be null) of a tag; false for an
// unknown tag. Installing again replaces (a relaunch registers anew).
bool Chunk_SetReader(const char* tag, ChunkReader reader, ChunkReset reset);
// Runs every installed reset, in table order.
void Chunk_ResetAssetTables();
// The table, for tests and tools that list it.
const ChunkKind* Chunk_Table(size_t* count);
