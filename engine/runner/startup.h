// The runner's start-up and shutdown sequences, called by the process entry
// in a fixed order: Runner_ParseCommandLine, Runner_InitSubsystems,
// Runner_Startup, then after the frame loop Runner_Finish, Runner_Shutdown,
// Runner_PrepareRelaunch and Runner_FreeRunState. Every step can run again in
// the same process (a relaunch, or tests booting several games in turn).
// May call: every subsystem's start-up and shutdown.
#pragma once

#include <cstdint>
#include <string>

// Run-state values of the built-in variables score, lives, health and the
// captions.
struct RunState {
    double score = 0;
    double lives = -1;
    double health = 100.0;
    bool showScore = true;
    bool showLives = false;
    bool showHealth = false;
    std::string captionScore = "Score: '";
    std::string captionLives = "Lives: ";
    std::string captionHealth = "Health: ";
};
extern RunState g_RunState;

// The outcome of the start-up.
enum class StartupResult { Started, LoadFailed, GraphicsFailed };

bool Runner_InitSubsystems();
StartupResult Runner_Startup();
void Runner_Finish();
void Runner_Shutdown();
void Runner_PrepareRelaunch();
void Runner_ResetRunState();
void Runner_FreeRunState();

// vsl_release_mode: stores the flag; the validating or fast handlers of
// ds_grid_set, ds_grid_get and the vertex writers are registered again when
// those families exist.
extern bool g_ReleaseMode;
void Runner_SetReleaseMode(bool flag);

// The relaunch request that Runner_PrepareRelaunch builds.
extern std::string g_RelaunchCommandLine;
