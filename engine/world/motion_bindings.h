// The binding tables of the motion built-ins: moving the calling instance
// (motion_*, move_*, path_start, path_end) and motion planning (the linear
// and potential steps and the mp_grid_* family). The "Game.." registrar
// enters them in its order.
// May call: the built-in family tables.
#pragma once

#include "engine/vm/builtin_family.h"

BuiltinBindings MotionBuiltins_Bindings();
BuiltinBindings MotionPlanningBuiltins_Bindings();
