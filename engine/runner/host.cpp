#include "engine/runner/host.h"

#include "engine/platform/timing.h"
#include "engine/runner/command_line.h"
#include "engine/vm/compiled_game.h"
#include "engine/platform/console.h"
#include "engine/runner/crash_report.h"
#include "engine/runner/file_moves.h"
#include "engine/runner/frame_loop.h"
#include "engine/datafile/game_header.h"
#include "engine/world/room_transitions.h"
#include "engine/runner/startup.h"
#include "engine/runner/window.h"
#include "os/os_files.h"
#include "os/os_signals.h"
#include "os/os_sync.h"
#include "os/os_window.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {
// What timeGetDevCaps reports on the desktop: the kernel's high-resolution
// timers need no period, so any period from 1 ms is granted.
constexpr int32_t kPeriodMin = 1;
constexpr int32_t kPeriodMax = 1000000;

// The host's own state: a relaunch starts from HostLoopState{}.
struct HostLoopState {
    bool quitPosted = false;
    bool periodSet = false;
    int32_t period = 0;
    int32_t savedSleepMargin = 10;
};

HostLoopState g_Host;

bool NeedsQuoting(const char* argument)
{
    if (*argument == '\0')
        return true;
    for (const char* c = argument; *c != '\0'; ++c) {
        if (static_cast<unsigned char>(*c) < '!')
            return true;
    }
    return false;
}

void OnWindowClose() { Runner_ThreadMessage(WM_CLOSE, 0, 0); }

void UnsetSchedulerResolution()
{
    if (!g_Host.periodSet)
        return;
    g_Host.periodSet = false;
    RunnerConsole->Output("Unsetting previous scheduler resolution of %d\n", g_Host.period);
    g_Host.period = 0;
    SleepMargin = g_Host.savedSleepMargin;
}

// One pass of the runner: from finding the game file to the shutdown.
void RunPass()
{
    Relaunch = false;
    QuitRequested = false;
    g_Host.quitPosted = false;
    Running = false;

    const std::string beside = OS_DirectoryOf(Win32_GetExePath()) + "data.win";
    if (OS_FileReadable(beside.c_str()))
        GameFilePath = beside;

    Runner_ParseCommandLine(CommandLineUtf8.c_str());

    if (g_Options.minidump)
        CrashReport_Install(g_Options.fullMinidump, g_Options.minidumpDir.c_str());

    if (!GameFilePath.empty())
        GameFilePath = OS_AbsolutePath(GameFilePath);

    if (!Runner_InitSubsystems()) {
        // A failed start is an error, not a clean exit.
        DebugConsole->Output("Failed to initialise the runner\n");
        ExitCode = 1;
        return;
    }
    Win32_SetSchedulerResolution(kPeriodMin);

    Window_SetCloseHandler(OnWindowClose);
    const StartupResult started = Runner_Startup();
    if (started != StartupResult::Started)
        ExitCode = 1;

    if (!g_Options.headless) {
        while (Running) {
            Run_Frame();
            Win32_PumpMessages();
        }
    }
    if (!Running)
        Run_EndGame();
    Runner_Finish();
    Win32_PostQuit();
    Runner_Shutdown();
    Runner_PrepareRelaunch();
    Runner_FreeRunState();
    Host_ResetCachedPaths();
}
} // namespace

bool Runner_BuildCommandLine(int argc, char** argv, std::string* commandLine)
{
    commandLine->clear();
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        for (const char* c = argument; *c != '\0'; ++c) {
            if (*c == '"') {
                std::fprintf(stderr, "kavo: the argument '%s' holds a double quote, which the command line cannot carry\n",
                             argument);
                return false;
            }
        }
        if (!commandLine->empty())
            commandLine->push_back(' ');
        if (NeedsQuoting(argument)) {
            commandLine->push_back('"');
            commandLine->append(argument);
            commandLine->push_back('"');
        } else {
            commandLine->append(argument);
        }
    }
    return true;
}

int Runner_Main(int argc, char** argv, const CompiledGameInfo* game)
{
    ExitCode = 0;
    MainThreadId = OS_Thread_CurrentId();
    g_CompiledGame = game;
    if (!Runner_BuildCommandLine(argc, argv, &CommandLineUtf8))
        return 1;
    Timing_SetMessagePump(Win32_PumpMessages);
    OS_InstallStopSignals();

    Runner_MoveSpelledFiles();

    do {
        RunPass();
        if (Relaunch)
            CommandLineUtf8 = g_RelaunchCommandLine;
    } while (Relaunch);

    UnsetSchedulerResolution();
    CrashReport_Uninstall();
    OS_Video_Quit();
    return ExitCode;
}

void Win32_PostQuit() { g_Host.quitPosted = true; }

void Win32_PumpMessages()
{
    if (OS_Thread_CurrentId() != MainThreadId)
        return;
    if (OS_TakeStopRequest())
        Runner_ThreadMessage(WM_CLOSE, 0, 0);
    OS_Message message;
    for (;;) {
        if (g_Host.quitPosted) {
            g_Host.quitPosted = false;
            Running = false;
            QuitRequested = true;
            return;
        }
        if (!OS_PollMessage(&message))
            return;
        if (message.message == WM_QUIT) {
            Running = false;
            QuitRequested = true;
            return;
        }
        Win32_WindowProc(message.window, message.message, message.wparam, message.lparam);
    }
}

void Runner_ThreadMessage(uint32_t message, uint64_t, int64_t)
{
    if (message == WM_CLOSE) {
        RunnerConsole->Output("###game_end###254\n");
        Win32_PostQuit();
    }
}

void Win32_SetSchedulerResolution(int32_t milliseconds)
{
    UnsetSchedulerResolution();
    if (milliseconds <= 0)
        return;
    milliseconds = std::max(std::min(milliseconds, kPeriodMax), kPeriodMin);
    g_Host.periodSet = true;
    g_Host.period = milliseconds;
    RunnerConsole->Output("Setting scheduler resolution to %d\n", milliseconds);
    g_Host.savedSleepMargin = SleepMargin;
    SleepMargin = std::min(SleepMargin, milliseconds);
}

int32_t Win32_GetSchedulerResolution() { return g_Host.periodSet ? g_Host.period : -1; }

bool Splash_Available()
{
    if (g_GameHeader.orientation == 1 || g_GameHeader.orientation == 4)
        return true;
    const std::string splash = Win32_GetGameDirectory() + "splash.png";
    return OS_FileReadable(splash.c_str());
}

void Splash_Draw(int32_t frame)
{
    static int32_t framesDrawn = 0;
    if (frame < 0) {
        framesDrawn = 0;
        return;
    }
    // The splash image is drawn once textures and the vertex batch exist;
    // the frame's pacing is kept so that the splash shows as long.
    if (framesDrawn > 0)
        Timing_SleepMilliseconds(500);
    ++framesDrawn;
}
