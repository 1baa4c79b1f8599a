#include "engine/platform/host_state.h"

#include "engine/platform/console.h"
#include "os/os_files.h"

uint32_t MainThreadId = 0;
int32_t ExitCode = 0;
std::string CommandLineUtf8;
std::string GameFilePath;
bool Running = false;
bool QuitRequested = false;
bool Relaunch = false;
bool TimerDriven = false;

namespace {

struct HostPaths {
    std::string gameName;
    bool roaming = false;
    std::string exePath;
    std::string gameDirectory;
    std::string savePrePend;
};

HostPaths g_Paths;
OS_Window* g_MainWindow = nullptr;

} // namespace

OS_Window* Host_MainWindow() { return g_MainWindow; }
void Host_SetMainWindow(OS_Window* window) { g_MainWindow = window; }

void Host_SetGameIdentity(const std::string& name, bool roamingSaveArea)
{
    g_Paths.gameName = name;
    g_Paths.roaming = roamingSaveArea;
}

const std::string& Host_GameName() { return g_Paths.gameName; }

const std::string& Win32_GetExePath()
{
    if (g_Paths.exePath.empty())
        g_Paths.exePath = OS_ExecutablePath();
    return g_Paths.exePath;
}

const std::string& Win32_GetGameDirectory()
{
    if (g_Paths.gameDirectory.empty()) {
        // The path is absolute by now; a bare name means the working folder,
        // never the filesystem root.
        g_Paths.gameDirectory = OS_DirectoryOf(GameFilePath);
        if (g_Paths.gameDirectory.empty())
            g_Paths.gameDirectory = "./";
    }
    return g_Paths.gameDirectory;
}

const std::string& Win32_GetSavePrePend()
{
    if (!g_Paths.savePrePend.empty() || g_Paths.gameName.empty())
        return g_Paths.savePrePend;
    const std::string folder = OS_UserDataFolder(g_Paths.roaming);
    if (folder.empty())
        return g_Paths.savePrePend;
    g_Paths.savePrePend = folder + "/" + g_Paths.gameName + "/";
    g_SilentConsole->Output("SavePrePend = %s\n", g_Paths.savePrePend.c_str());
    return g_Paths.savePrePend;
}

void Host_ResetCachedPaths()
{
    const std::string name = g_Paths.gameName;
    const bool roaming = g_Paths.roaming;
    g_Paths = HostPaths{};
    g_Paths.gameName = name;
    g_Paths.roaming = roaming;
}
