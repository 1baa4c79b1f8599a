// What the runner keeps of the game data file's header (GEN8) and options:
// the format version, the game name (the save-area folder), the info flags,
// the window size, the room order, the game speed and the option switches
// that the host and the step read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct GameHeader {
    bool loaded = false;
    bool quiet = false;          // no debugger events, no profiler start
    uint8_t version = 0;         // the bytecode version V
    std::string configName = "Default";
    int32_t lastInstanceId = 0;  // new instance ids continue from it
    int32_t lastTileId = 0;
    uint32_t gameIdBlock[5] = {};  // game_id first
    std::string name;
    int32_t windowWidth = 1024;
    int32_t windowHeight = 768;
    uint32_t infoFlags = 0;
    uint8_t keptWords[28] = {};  // bytes 72 to 99, kept as they are
    std::string displayName = "Made with Vantor";
    std::vector<int32_t> roomOrder;
    double gameSpeed = 60.0;
    int32_t orientation = 3;
};

extern GameHeader g_GameHeader;
// OPTN: freeze the game while its window is not the active one.
extern bool g_OptionFreezeOnLostFocus;

// Info flags.
constexpr uint32_t kInfoFlagFullScreen = 0x1;
constexpr uint32_t kInfoFlagNoExternalLibraries = 0x1000;
constexpr uint32_t kInfoFlagRoamingSaveArea = 0x2000;
constexpr uint32_t kInfoFlagReportedToExtensions = 0x10000;

// The game speeds a header may give, in frames a second.
constexpr float kMinGameSpeed = 1.0f;
constexpr float kMaxGameSpeed = 1000000.0f;

void GameHeader_Reset();

// Where the room order's count lies in the header chunk, by version.
size_t GEN8_RoomOrderOffset(uint8_t version);

class DataBlock;
// Reads the header chunk whose payload starts at `payload` (size bytes);
// false (with a load error) when a field lies outside the chunk or the block.
bool GEN8_Load(const DataBlock& block, size_t payload, uint32_t size);
