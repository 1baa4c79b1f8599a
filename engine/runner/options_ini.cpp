#include "engine/runner/options_ini.h"

#include "engine/io/ini_file.h"
#include "engine/platform/timing.h"
#include "engine/runner/command_line.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {
// "True" is 1, "False" 0, anything else its integer value.
int IniInteger(const char* value)
{
    if (std::strcmp(value, "True") == 0)
        return 1;
    if (std::strcmp(value, "False") == 0)
        return 0;
    return std::atoi(value);
}
} // namespace

std::string Options_IniPathFor(const std::string& gameFile)
{
    size_t cut = gameFile.find_last_of('/');
    if (cut == std::string::npos)
        cut = gameFile.find_last_of('\\');
    if (cut == std::string::npos)
        return "options.ini";
    return gameFile.substr(0, cut) + "/options.ini";
}

void Options_LoadIni(const IniFile* ini)
{
    if (ini == nullptr)
        return;
    if (const char* value = ini->GetValue("Windows", "VertexBufferMethod"); value != nullptr && !g_Options.vertexBufferMethodGiven) {
        const int method = std::atoi(value);
        if (method == 0 || method == 1) {
            g_Options.vertexBufferMode1 = method == 0;
            g_Options.vertexBufferMode2 = false;
        } else if (method == 2) {
            g_Options.vertexBufferMode1 = false;
            g_Options.vertexBufferMode2 = true;
        }
    }
    if (const char* value = ini->GetValue("Windows", "AlternateSyncMethod"); value != nullptr && !g_Options.manualVsync)
        g_Options.manualVsync = std::atoi(value) != 0;
    if (const char* value = ini->GetValue("Windows", "SleepMargin"); value != nullptr && !g_Options.sleepMarginGiven) {
        g_Options.sleepMargin = std::max(std::atoi(value), 0);
        SleepMargin = g_Options.sleepMargin;
    }
    // The orientation keys are handed to the orientation hook, which has
    // nothing to do on a desktop.
    for (const char* key : {"OrientLandscape", "OrientLandscapeFlipped", "OrientPortrait", "OrientPortraitFlipped"}) {
        if (const char* value = ini->GetValue("DEFAULT", key))
            (void)IniInteger(value);
    }
    if (const char* value = ini->GetValue("DEFAULT", "Debug")) {
        g_Options.debugMode = IniInteger(value) != 0;
        if (g_Options.debugMode)
            g_Options.overlayOpenMask |= kOverlayShownWithFps;
    }
    if (const char* value = ini->GetValue("DEFAULT", "Trace"))
        g_Options.trace = IniInteger(value) != 0;
}
