// The small game that the loader's fuzz target is built around: the names of
// its code entries, shared by the seed writer (which lists them in the data
// files) and the fuzz target (whose compiled table carries them), so that
// the seeds load all the way through and mutations start from a good file.
#pragma once

inline constexpr const char* kFuzzCodeNames[] = {
    "vsl_GlobalScript_setup",      "vsl_Script_add_money", "vsl_Object_objBase_Create_0",
    "vsl_Object_objPlayer_Step_0", "vsl_GameEnd_bye",
};
inline constexpr int kFuzzCodeCount = 5;
