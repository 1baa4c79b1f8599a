// The runner's options as the command line set them, the parameter list of
// every token, and the switch that "-oldexec" turns off. The parser lives in
// engine/runner/command_line; every layer may read these.
// May call: nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct RunnerOptions {
    bool debugMode = false;
    bool trace = false;
    bool vmTrace = false;
    bool extensionFlag = false;
    bool showErrors = true;
    bool noAudio = false;
    bool inAWindow = false;
    bool minidump = false;
    bool fullMinidump = false;
    std::string minidumpDir;
    bool outputDebugString = false;
    std::string exitGamePath;
    std::string directory;
    std::string debugPath;
    bool record = false;
    bool playback = false;
    std::string recordFile;
    bool externalCallsForbidden = false;
    bool audioDebug = false;
    bool networkDebug = false;
    std::string outputFile;
    std::string debugOutputFile;
    bool headless = false;
    std::string profileDumpFile;
    int32_t profileDumpFrames = 0;
    int32_t sleepMargin = 10;
    bool sleepMarginGiven = false;
    bool vertexBufferMethodGiven = false;
    bool vertexBufferMode1 = true;
    bool vertexBufferMode2 = false;
    bool manualVsync = false;
    bool noDirectInput = false;
    bool wallpaper = false;
    int32_t monitorMode = 0;  // 0 main, 1 the given index, 2 span all displays
    int32_t monitorIndex = -1;
    uint32_t overlayOpenMask = 0;
    uint32_t overlayCollapsedMask = 0;
};

extern RunnerOptions g_Options;
extern std::vector<std::string> g_Parameters;
// False after "-oldexec": no code object runs.
extern bool g_CodeExecutionEnabled;

constexpr uint32_t kOverlayShownWithFps = 0x40000002;
constexpr uint32_t kOverlayShownWithAudio = 0x40000010;
