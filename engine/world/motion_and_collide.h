// move_and_collide: moves the calling instance by (dx, dy) in a number of
// steps, sliding along what blocks it, and answers the array of the refs it
// met, each once, in the order met.
// Invariant: every move goes through the position setter and stays inside
// the clamp box; no trial leaves the finite plane.
// May call: the place tests, the instance's position setter, the runtime's
// arrays, the runtime error report.
#pragma once

#include <cstdint>

#include "engine/runtime/rvalue.h"

class CInstance;

// dx, dy, target [, iterations [, xoff, yoff [, max x move, max y move]]].
void F_MoveAndCollide(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
