// The runner's options and the command-line parser. Runner_ParseCommandLine
// resets every option to its default and applies the tokens in order; the
// parameter list keeps every token, known or not. Tokens are split at
// characters below '!' outside double quotes; quotes are not copied.
// May call: the consoles (for the output sinks), the platform helpers.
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
constexpr size_t kTokenBufferBytes = 4096;

// Reads the next token into the token buffer and the parameter list; returns
// the position after it (unchanged at the end of the text).
size_t Runner_NextToken(size_t position, const char* text);
const char* Runner_LastToken();
void Runner_ParseCommandLine(const char* text);
