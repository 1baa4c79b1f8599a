// The "Game.." built-in family's registrar and its order table: the
// collision and position queries, the motion built-ins, the instance
// built-ins and the room and game control built-ins.
// Invariant: the 99 names are entered in their fixed order, each with its
// registered argument count; a name no binding table provides yet is
// skipped.
// May call: the built-in function table, the family's binding tables.
#pragma once

#include <span>

#include "engine/vm/builtin_family.h"

void Game_RegisterBuiltins();
std::span<const BuiltinName> Game_BuiltinOrder();
