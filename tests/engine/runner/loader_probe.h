// What the loader tests read back from the variable name tables, in a unit
// of its own: the writer's model and the name tables both have a type named
// CodeLocals, so no test file includes both headers.
#pragma once

#include <cstdint>
#include <string>

int32_t LoaderProbe_GlobalNameCount();
int32_t LoaderProbe_SlotId(const char* name);
int32_t LoaderProbe_CodeLocalsCount();
// The name of local `local` of code-locals entry `entry` ("" when none).
std::string LoaderProbe_CodeLocal(int32_t entry, int32_t local);
void LoaderProbe_ResetNames();
// Frees everything a loaded game left behind (scripts, objects, code,
// built-ins, the collector's objects, the data file, the header and name
// tables) and forgets the compiled game: the tear-down of a loader test.
void LoaderProbe_FreeLoadedGame();
