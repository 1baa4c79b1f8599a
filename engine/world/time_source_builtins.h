// The time-source family of built-ins: creating, configuring, controlling
// and querying time sources by handle, call_later and call_cancel, and the
// two tempo conversions; the registrar that enters them ("Time..").
// Handles are refs of the time-source type whose index is the source's id;
// any number is read as an id too.
// Invariant: the registrar enters exactly the 21 names of its table, in
// that order, with those argument counts.
// Main thread only. May call: the time sources, the built-in registry and
// argument getters, the run-time error report, the array records.
#pragma once

#include <cstdint>

class CInstance;
struct RValue;

using TimeBuiltinHandler = void (*)(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);

struct TimeBuiltin {
    const char* name;
    TimeBuiltinHandler handler;
    int32_t argumentCount;  // -1: any number
};

// The family's table, in registration order.
const TimeBuiltin* TimeSource_Builtins(int32_t* count);
void TimeSource_RegisterBuiltins();
