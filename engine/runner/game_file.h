// Loading the game data file: find it, read it whole into one block, pre-scan
// the chunks needed before the window exists (Code_Load), then walk every
// chunk (LoadGameData). The container is "FORM", a 32-bit length of the rest,
// then chunks {four-character tag, 32-bit size, payload}. A bad container or
// a chunk that runs past the end is reported with the file name and offset,
// and loading fails.
// Every tag of the file layout is known; chunks whose subsystem does not
// exist yet are skipped cleanly; an unknown tag fails the load. Nothing here
// ends the process: every failure answers false to the start-up, which sets
// the exit code.
// May call: the host's paths, the consoles, the built-in families'
// registrars, the chunk readers of the subsystems (scripts, code, objects,
// variable and function references).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct GameDataFile {
    std::string path;
    std::vector<uint8_t> bytes;
    bool hasCode = false;
    std::vector<uint32_t> stringOffsets;     // STRG
    std::vector<uint32_t> globalScriptCode;  // GLOB: code indices run once at start
    std::vector<uint32_t> gameEndCode;       // VNEN: code indices run at game end
    std::vector<std::string> features;       // FEAT
};

extern GameDataFile g_GameData;

// Finds and reads the game file; false (with a message) when there is none or
// it cannot be read.
bool RunnerLoadGame();
// The pre-scan (header, strings, code, variable references); false when the
// container is not a game data file or a chunk it reads is bad.
bool Code_Load();
// Prints "LoadGameData()" and runs GameData_LoadChunks.
bool LoadGameData();
// Resets the asset tables, sets up the variable tables and the global
// object, walks every chunk in file order and binds the compiled game's
// references; false for an unknown chunk or bad chunk data.
bool GameData_LoadChunks();
// Prepares scripts (running the global scripts once) and objects; a failure
// is shown (printed when headless) and answers false.
bool PrepareGame();
void Variable_Global_Init();
void GameData_Free();

// The registration of every built-in family, in its fixed order.
void InitVSLFunctions();
