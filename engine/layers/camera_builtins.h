// The camera and view built-ins: creating, changing, querying and
// destroying cameras by id, and reading or setting the camera, visibility,
// port and surface of the current room's views; the registrar that enters
// them.
// Invariant: the registrar enters exactly the 48 names of its table, in
// that order, with those argument counts.
// Main thread only. May call: the camera registry, the built-in variables
// of the views, the built-in registry and argument getters, the run-time
// error report, arrays of reals.
#pragma once

#include <cstdint>

class CInstance;
struct RValue;

using CameraBuiltinHandler = void (*)(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);

struct CameraBuiltin {
    const char* name;
    CameraBuiltinHandler handler;
    int32_t argumentCount;
};

// The table, in registration order.
const CameraBuiltin* Camera_Builtins(int32_t* count);
void InitCameraFunctions();
