// What the runner keeps of the game data file's header and options: the game
// name (the save-area folder), the info flags, the window size, the game
// speed and the option switches that the host and the step read.
#pragma once

#include <cstdint>
#include <string>

struct GameHeader {
    std::string name;
    uint32_t infoFlags = 0;
    int32_t windowWidth = 1024;
    int32_t windowHeight = 768;
    double gameSpeed = 60.0;
    int32_t orientation = 0;
    bool quiet = false;
};

extern GameHeader g_GameHeader;
// OPTN: freeze the game while its window is not the active one.
extern bool g_OptionFreezeOnLostFocus;

// Info flag: the save area is the roaming folder.
constexpr uint32_t kInfoFlagRoamingSaveArea = 0x2000;

void GameHeader_Reset();
