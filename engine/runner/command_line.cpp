#include "engine/runner/command_line.h"

#include "engine/platform/timing.h"
#include "engine/platform/console.h"
#include "engine/platform/host_state.h"
#include "engine/runtime/gc.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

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
// An option that takes an argument keeps its earlier value when the command
// line ends before the argument.
void Argument(Parser& parser, std::string& into)
{
    if (const char* value = parser.Next())
        into = value;
}

void SetHeadless(Parser&)
{
    g_Options.headless = true;
    g_Options.showErrors = false;
    g_Options.minidump = true;
    g_GCEnabled = false;
    g_GCHeadless = true;
}

void SetSleepMargin(Parser& parser)
{
    if (const char* value = parser.Next()) {
        // A negative margin would lengthen the coarse wait past the
        // deadline; none is the least there can be.
        g_Options.sleepMargin = std::max(std::atoi(value), 0);
        g_Options.sleepMarginGiven = true;
        SleepMargin = g_Options.sleepMargin;
    }
}

struct CommandLineOption {
    const char* name;
    void (*apply)(Parser& parser);
};

// Every option the runner knows, in the order of its documentation.
constexpr CommandLineOption kOptions[] = {
    {"-game", [](Parser& p) { Argument(p, GameFilePath); }},
    {"-exit", [](Parser& p) { Argument(p, g_Options.exitGamePath); }},
    {"-debug",
     [](Parser&) {
         if (GameFilePath.empty()) {
             g_Options.debugMode = true;
             g_Options.overlayOpenMask = kOverlayShownWithFps;
             g_Options.overlayCollapsedMask = kOverlayShownWithFps;
         }
     }},
    {"-trace", [](Parser&) { g_Options.trace = true; }},
    {"-vmtrace", [](Parser&) { g_Options.vmTrace = true; }},
    {"-ext", [](Parser&) { g_Options.extensionFlag = true; }},
    {"-noerrors", [](Parser&) { g_Options.showErrors = false; }},
    {"-oldexec", [](Parser&) { g_CodeExecutionEnabled = false; }},
    {"-noaudio", [](Parser&) { g_Options.noAudio = true; }},
    {"-inawindow", [](Parser&) { g_Options.inAWindow = true; }},
    {"-minidump", [](Parser&) { g_Options.minidump = true; }},
    {"-fullminidump",
     [](Parser&) {
         g_Options.minidump = true;
         g_Options.fullMinidump = true;
     }},
    {"-minidumpdir", [](Parser& p) { Argument(p, g_Options.minidumpDir); }},
    {"-outputdebugstring", [](Parser&) { g_Options.outputDebugString = true; }},
    {"-output", [](Parser& p) { Argument(p, g_Options.outputFile); }},
    {"-debugoutput", [](Parser& p) { Argument(p, g_Options.debugOutputFile); }},
    {"-dir", [](Parser& p) { Argument(p, g_Options.directory); }},
    {"-kzdebugpath", [](Parser& p) { Argument(p, g_Options.debugPath); }},
    {"-record",
     [](Parser& p) {
         g_Options.record = true;
         Argument(p, g_Options.recordFile);
     }},
    {"-playback",
     [](Parser& p) {
         g_Options.playback = true;
         Argument(p, g_Options.recordFile);
     }},
    {"-steam", [](Parser&) { g_Options.externalCallsForbidden = true; }},
    {"-audiodebug", [](Parser&) { g_Options.overlayOpenMask |= kOverlayShownWithAudio; }},
    {"-networkdebug", [](Parser&) { g_Options.networkDebug = true; }},
    {"-headless", SetHeadless},
    {"-profiledump",
     [](Parser& p) {
         Argument(p, g_Options.profileDumpFile);
         if (const char* frames = p.Next())
             g_Options.profileDumpFrames = std::atoi(frames);
     }},
    {"-sleepmargin", SetSleepMargin},
    {"-multivb",
     [](Parser&) {
         g_Options.vertexBufferMethodGiven = true;
         g_Options.vertexBufferMode1 = false;
     }},
    {"-novb",
     [](Parser&) {
         g_Options.vertexBufferMethodGiven = true;
         g_Options.vertexBufferMode2 = true;
     }},
    {"-manualvsync", [](Parser&) { g_Options.manualVsync = true; }},
    {"-nodirectinput", [](Parser&) { g_Options.noDirectInput = true; }},
    {"-wallpaper", [](Parser&) { g_Options.wallpaper = true; }},
    {"-monitor",
     [](Parser& p) {
         if (const char* value = p.Next())
             ApplyMonitor(value);
     }},
};

const CommandLineOption* FindOption(const char* token)
{
    for (const CommandLineOption& option : kOptions) {
        if (std::strcmp(option.name, token) == 0)
            return &option;
    }
    return nullptr;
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
    while (const char* token = parser.Next()) {
        if (const CommandLineOption* option = FindOption(token))
            option->apply(parser);
        // Any other token stays in the parameter list and changes nothing.
    }
    ApplyOutputSinks();
}
