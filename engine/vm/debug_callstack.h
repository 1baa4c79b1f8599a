// debug_get_callstack: the script call-stack chain as script text, one
// string per record from the innermost call out, then the real 0.
// Invariant: walks g_ScriptStackHead without changing it; the result has at
// most the requested number of strings (100 when not given) plus the end
// marker.
// May call: the call-stack chain, arrays, strings, the argument getters.
#pragma once

#include <cstdint>

class CInstance;
struct RValue;

constexpr int32_t kCallstackDefaultDepth = 100;

void F_DebugGetCallstack(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
