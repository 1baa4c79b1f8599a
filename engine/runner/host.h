// The process entry and the host services around the frame loop: the
// command line in UTF-8, the folders spelled by file names, the main-thread
// message pump, the executable, game and save-area paths, the scheduler
// resolution, the splash image and the crash report.
// Runner_Main is the entry that the kavo executable calls; it can run, end
// and run again in one process (a game change relaunches in place).
// May call: every engine subsystem's start-up and shutdown, os/.
#pragma once

#include <cstdint>
#include <string>

#include "engine/platform/host_state.h"
#include "os/os_messages.h"

struct CompiledGameInfo;


// The process entry: returns the exit code.
int Runner_Main(int argc, char** argv, const CompiledGameInfo* game);

// argv[1..] joined by blanks, an argument holding a character below '!'
// wrapped in double quotes. False (with a message) when an argument holds a
// double quote, which no quoting could carry through the tokenizer.
bool Runner_BuildCommandLine(int argc, char** argv, std::string* commandLine);

// Drains the window and thread messages on the main thread.
void Win32_PumpMessages();
// Posts the quit message: the next pump stops the run loop.
void Win32_PostQuit();


void Win32_SetSchedulerResolution(int32_t milliseconds);
int32_t Win32_GetSchedulerResolution();

// The optional "splash.png" shown for five frames at start-up. Least form:
// its availability is decided, but nothing is drawn until textures and the
// vertex batch exist; each frame keeps the splash's pacing.
bool Splash_Available();
// frame < 0 resets the count of frames shown.
void Splash_Draw(int32_t frame);

// Thread messages that reach the runner without a window (WM_CLOSE, WM_QUIT).
void Runner_ThreadMessage(uint32_t message, uint64_t wParam, int64_t lParam);
