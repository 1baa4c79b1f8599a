// The game data file: read whole into one block after its container is
// checked, the pre-scan of the chunks needed before the window exists
// (Code_Load), and the walk of every chunk (GameData_LoadChunks) that hands
// each to the reader in the chunk table. The container is "FORM", a 32-bit
// length of the rest, then chunks {four-character tag, 32-bit size, payload}.
// A bad container or a chunk that runs past the end is reported with the
// file name and offset, and loading fails; nothing here ends the process.
// Everything made while the file loads is in the collector's oldest
// generation.
// May call: the chunk table and its readers, the variable references, the
// global object, the consoles.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/datafile/game_bytes.h"
#include "engine/datafile/unfilled_allocator.h"

struct GameDataFile {
    std::string path;
    GameBytes bytes;  // not zero-filled before the read
    bool hasCode = false;
    // STRG: written whole by the pre-scan, so not zero-filled first.
    std::vector<uint32_t, UnfilledAllocator<uint32_t>> stringOffsets;
    std::vector<uint32_t> globalScriptCode;  // GLOB: code indices run once at start
    std::vector<uint32_t> gameEndCode;       // VNEN: code indices run at game end
    std::vector<std::string> features;       // FEAT
};

extern GameDataFile g_GameData;

// Reads a game file into g_GameData.bytes: a regular file whose first eight
// bytes are "FORM" and a length that matches its size; false (with a message
// naming the file) otherwise, or when a stop was asked for while reading.
bool GameFile_Read(const std::string& path);
// The pre-scan (header, strings, code, variable references); false when the
// container is not a game data file or a chunk it reads is bad.
// registerBuiltins runs right after the header is read (every built-in
// family registers in its fixed order).
bool Code_Load(void (*registerBuiltins)());
// Resets the asset tables, sets up the variable tables and the global
// object, walks every chunk in file order and binds the compiled game's
// references; false for an unknown chunk, bad chunk data, or a file without
// its header chunk or without a room.
bool GameData_LoadChunks();
void GameData_Free();
