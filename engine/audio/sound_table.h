// The sound assets by index, as asset names and lists read them. Least form:
// sounds come with the audio engine; until then the table is empty, so no
// index names a sound and no name is found (as with audio disabled).
// May call: nothing.
#pragma once

#include <cstdint>
#include <vector>

bool Sound_Exists(int32_t index);
// The sound's name, or "<undefined>" when the index names none.
const char* Sound_GetName(int32_t index);
// The index of the sound with exactly this name; -1 when none.
int32_t Sound_FindByName(const char* name);
// Appends every sound index.
void Sound_AppendIds(std::vector<int32_t>* ids);
