// The save area: where files that the game writes by name go. A game names
// a file relative to its save area; the mapping puts it under the runner's
// save prefix (Win32_GetSavePrePend). Least form: relative names and
// absolute names already inside the save area are accepted.
// Invariant: a mapped path never leaves the save area: names with a ".."
// component, absolute names elsewhere and names too long for the caller's
// buffer are refused, and so is every name while there is no save area.
// May call: the runner's host paths, os/ files.
#pragma once

#include <cstddef>

// The path of name inside the save area, written into out (outSize bytes
// with the zero byte). False, with out holding "", when it is refused.
bool LoadSave_MapSavePath(const char* name, char* out, size_t outSize);
// Creates every folder on the way to the file path (not the file itself).
bool LoadSave_CreateFoldersFor(const char* path);
