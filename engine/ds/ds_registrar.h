// The container family's registrar ("DS.." label) and its order table.
// Invariant: the 137 names are entered in their fixed order, the flag true.
// May call: the built-in function table, the container built-ins.
#pragma once

#include <span>

#include "engine/vm/builtin_family.h"

void DataStructures_RegisterBuiltins();
std::span<const BuiltinName> DataStructures_BuiltinOrder();
