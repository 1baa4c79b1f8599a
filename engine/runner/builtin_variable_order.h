// The one order of the built-in variable table: the world's instance
// variables, then the global lists of the world and the runner, then the
// platform, rollback and wallpaper variables. A variable's id is its place
// in this order, so lists are only ever appended.
// May call: every folder's variable lists.
#pragma once

#include "engine/runtime/builtin_variables_access.h"

// The runner's own lists: mouse_x .. audio_bus_main.
BuiltinVariableList BuiltinVariables_EnvironmentList();
// Lets saved games read and restore the cursor sprite, the Draw-event switch
// and whether the game set show_score.
void BuiltinVariables_InstallSaveHooks();
// The read-only variables of the platform (os_type, os_device, os_version,
// os_browser, browser_width), the rollback layer (rollback_current_frame ..
// rollback_game_running) and the wallpaper link (wallpaper_config).
void OS_RegisterVariables();
void Rollback_RegisterVariables();
void Wallpaper_RegisterVariables();

// Clears the table and registers every variable in order.
void BuiltinVariable_Init();
