#include "engine/runner/command_line.h"

#include "engine/platform/timing.h"
#include "engine/runner/console.h"
#include "engine/runner/host.h"
#include "engine/runtime/gc.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

RunnerOptions g_Options;
std::vector<std::string> g_Parameters;
bool g_CodeExecutionEnabled = true;

namespace {
char g_TokenBuffer[kTokenBufferBytes];

bool IsSeparator(char c) { return static_cast<unsigned char>(c) < '!'; }

struct Parser {
    const char* text;
    size_t position = 0;

    // The next token, or null at the end of the text.
    const char* Next()
    {
        size_t next = Runner_NextToken(position, text);
        if (next == position)
            return nullptr;
        position = next;
        return g_TokenBuffer;
    }
};

void ApplyOutputSinks()
{
    Console_ResetSinks();
    Console_SetOutputDebugString(g_Options.outputDebugString);
    if (!g_Options.outputFile.empty())
        Console_SetOutputFile(g_Options.outputFile.c_str());
    if (!g_Options.debugOutputFile.empty())
        Console_SetDebugOutputFile(g_Options.debugOutputFile.c_str());
}

void ApplyMonitor(const char* value)
{
    if (std::strcmp(value, "span") == 0) {
        g_Options.monitorMode = 2;
    } else if (std::strcmp(value, "main") == 0) {
        g_Options.monitorMode = 0;
    } else {
        g_Options.monitorMode = 1;
        g_Options.monitorIndex = std::atoi(value);
    }
}
} // namespace

size_t Runner_NextToken(size_t position, const char* text)
{
    while (text[position] != '\0' && IsSeparator(text[position]))
        ++position;
    if (text[position] == '\0')
        return position;
    size_t length = 0;
    bool quoted = false;
    while (text[position] != '\0' && (quoted || !IsSeparator(text[position]))) {
        char c = text[position++];
        if (c == '"') {
            quoted = !quoted;
            continue;
        }
        if (length < kTokenBufferBytes - 1)
            g_TokenBuffer[length++] = c;
    }
    g_TokenBuffer[length] = '\0';
    g_Parameters.emplace_back(g_TokenBuffer);
    return position;
}

const char* Runner_LastToken() { return g_TokenBuffer; }

void Runner_ParseCommandLine(const char* text)
{
    g_Options = RunnerOptions{};
    g_Parameters.clear();
    g_CodeExecutionEnabled = true;
    g_GCEnabled = true;
    g_GCHeadless = false;
    SleepMargin = g_Options.sleepMargin;
    if (text == nullptr) {
        ApplyOutputSinks();
        return;
    }

    Parser parser{text};
    // An option that takes an argument keeps its earlier value when the
    // command line ends before the argument.
    auto argument = [&parser](std::string& into) {
        if (const char* value = parser.Next())
            into = value;
    };

    while (const char* token = parser.Next()) {
        const std::string option = token;
        if (option == "-game") {
            argument(GameFilePath);
        } else if (option == "-exit") {
            argument(g_Options.exitGamePath);
        } else if (option == "-debug") {
            if (GameFilePath.empty()) {
                g_Options.debugMode = true;
                g_Options.overlayOpenMask = kOverlayShownWithFps;
                g_Options.overlayCollapsedMask = kOverlayShownWithFps;
            }
        } else if (option == "-trace") {
            g_Options.trace = true;
        } else if (option == "-vmtrace") {
            g_Options.vmTrace = true;
        } else if (option == "-ext") {
            g_Options.extensionFlag = true;
        } else if (option == "-noerrors") {
            g_Options.showErrors = false;
        } else if (option == "-oldexec") {
            g_CodeExecutionEnabled = false;
        } else if (option == "-noaudio") {
            g_Options.noAudio = true;
        } else if (option == "-inawindow") {
            g_Options.inAWindow = true;
        } else if (option == "-minidump") {
            g_Options.minidump = true;
        } else if (option == "-fullminidump") {
            g_Options.minidump = true;
            g_Options.fullMinidump = true;
        } else if (option == "-minidumpdir") {
            argument(g_Options.minidumpDir);
        } else if (option == "-outputdebugstring") {
            g_Options.outputDebugString = true;
        } else if (option == "-output") {
            argument(g_Options.outputFile);
        } else if (option == "-debugoutput") {
            argument(g_Options.debugOutputFile);
        } else if (option == "-dir") {
            argument(g_Options.directory);
        } else if (option == "-kzdebugpath") {
            argument(g_Options.debugPath);
        } else if (option == "-record") {
            g_Options.record = true;
            argument(g_Options.recordFile);
        } else if (option == "-playback") {
            g_Options.playback = true;
            argument(g_Options.recordFile);
        } else if (option == "-steam") {
            g_Options.externalCallsForbidden = true;
        } else if (option == "-audiodebug") {
            g_Options.overlayOpenMask |= kOverlayShownWithAudio;
        } else if (option == "-networkdebug") {
            g_Options.networkDebug = true;
        } else if (option == "-headless") {
            g_Options.headless = true;
            g_Options.showErrors = false;
            g_Options.minidump = true;
            g_GCEnabled = false;
            g_GCHeadless = true;
        } else if (option == "-profiledump") {
            argument(g_Options.profileDumpFile);
            if (const char* frames = parser.Next())
                g_Options.profileDumpFrames = std::atoi(frames);
        } else if (option == "-sleepmargin") {
            if (const char* value = parser.Next()) {
                // A negative margin would lengthen the coarse wait past the
                // deadline; none is the least there can be.
                g_Options.sleepMargin = std::max(std::atoi(value), 0);
                g_Options.sleepMarginGiven = true;
                SleepMargin = g_Options.sleepMargin;
            }
        } else if (option == "-multivb") {
            g_Options.vertexBufferMethodGiven = true;
            g_Options.vertexBufferMode1 = false;
        } else if (option == "-novb") {
            g_Options.vertexBufferMethodGiven = true;
            g_Options.vertexBufferMode2 = true;
        } else if (option == "-manualvsync") {
            g_Options.manualVsync = true;
        } else if (option == "-nodirectinput") {
            g_Options.noDirectInput = true;
        } else if (option == "-wallpaper") {
            g_Options.wallpaper = true;
        } else if (option == "-monitor") {
            if (const char* value = parser.Next())
                ApplyMonitor(value);
        }
        // Any other token stays in the parameter list and changes nothing.
    }
    ApplyOutputSinks();
}
