// path_start and path_end: the calling instance starts or stops following a
// path asset.
// May call: the path table, the instance's path state, the runtime error
// report.
#pragma once

#include <cstdint>

#include "engine/runtime/rvalue.h"

class CInstance;

// path, speed, end action, absolute.
void F_PathStart(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_PathEnd(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
