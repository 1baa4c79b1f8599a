// The place tests as the motion commands and planners ask them: whether the
// calling instance's mask, moved to a position, is free of every instance or
// of solid ones, or meets a target; and which instance blocks it there.
// Every probe leaves the instance's position and box as they were.
// May call: the collision query commands.
#pragma once

#include <cstdint>

#include "engine/runtime/rvalue.h"

class CInstance;

// With againstAll: meets no instance at all; otherwise no solid instance.
bool MotionPlace_Free(CInstance* instance, float x, float y, bool againstAll);
// Meets the target (an object index, instance id or -3 for all).
bool MotionPlace_Meets(CInstance* instance, float x, float y, int32_t target);
// move_and_collide's test: the ref of what the instance's mask moved to
// (x, y) meets of the target value (an instance, object, tilemap or an
// array of them), or -1.
int64_t MotionPlace_Blocker(CInstance* instance, float x, float y, const RValue* target);
