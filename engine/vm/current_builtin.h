// The built-in being run: the entry of the built-in function table that the
// call entries set around each call, whose name heads every argument error.
// Defined with the built-in registry.
// Invariant: null whenever no built-in is running.
// May call: nothing here (declarations only).
#pragma once

struct BuiltinFunction;

extern const BuiltinFunction* g_CurrentBuiltin;
// The running built-in's name, "Unknown Function" when none runs.
const char* Builtin_CurrentName();
