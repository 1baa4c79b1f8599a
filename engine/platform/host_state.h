// What the host keeps for the whole process and every layer may read: the
// run loop's flags, the exit code, the game file's path, and the paths of
// the executable, the game's folder and the save area. The runner sets them
// (engine/runner/host.cpp); lower layers only read them, so none of them has
// to include the runner.
// Invariant: the cached paths are derived from GameFilePath and the game's
// identity; Host_ResetCachedPaths forgets them whenever either changes.
// May call: os/ (the executable's path, the user data folder).
#pragma once

#include <cstdint>
#include <string>

extern uint32_t MainThreadId;
extern int32_t ExitCode;
extern std::string CommandLineUtf8;
extern std::string GameFilePath;  // empty when unset
extern bool Running;
extern bool QuitRequested;
extern bool Relaunch;
extern bool TimerDriven;

struct OS_Window;

// The main window (null before it exists and after it is gone); the
// runner's window module sets it.
OS_Window* Host_MainWindow();
void Host_SetMainWindow(OS_Window* window);

// The game's name and save-area kind from the data file's header: the save
// area is named after it (computed once per pass: Host_ResetCachedPaths
// forgets it).
void Host_SetGameIdentity(const std::string& name, bool roamingSaveArea);
// The game's name as the data file gives it ("" when none).
const std::string& Host_GameName();

const std::string& Win32_GetExePath();
const std::string& Win32_GetGameDirectory();
// "" until the game's name is known.
const std::string& Win32_GetSavePrePend();
// Forgets the cached paths (the shutdown of a pass, a game change).
void Host_ResetCachedPaths();
