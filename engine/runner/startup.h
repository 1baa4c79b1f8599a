// The runner's start-up and shutdown sequences, called by the process entry
// in a fixed order: Runner_ParseCommandLine, Runner_InitSubsystems,
// Runner_Startup, then after the frame loop Runner_Finish, Runner_Shutdown,
// Runner_PrepareRelaunch and Runner_FreeRunState. Every step can run again in
// the same process (a relaunch, or tests booting several games in turn).
// May call: every subsystem's start-up and shutdown.
#pragma once

#include <cstdint>
#include <string>

#include "engine/world/run_state.h"


// The outcome of the start-up.
enum class StartupResult { Started, LoadFailed, GraphicsFailed };

bool Runner_InitSubsystems();
StartupResult Runner_Startup();
// Closes the input record or playback file and writes the profile dump when
// "-profiledump" asked for one. Both are least forms until the input
// recorder and the profiler exist (nothing is recorded; the dump has no
// sections).
void Runner_Finish();
void Runner_Shutdown();
void Runner_PrepareRelaunch();
// Enters the main loop: the game's first room (once), the frame loop's
// counters, the memory report.
void Run_Start();
void Runner_ResetRunState();
void Runner_FreeRunState();

// vsl_release_mode: stores the flag; the validating or fast handlers of
// ds_grid_set, ds_grid_get and the vertex writers are registered again when
// those families exist.
extern bool g_ReleaseMode;
void Runner_SetReleaseMode(bool flag);

// The relaunch request that Runner_PrepareRelaunch builds.
extern std::string g_RelaunchCommandLine;
