// Registration of a built-in family from two kinds of table: the family's
// order (every name with its registered argument count and flag, in the
// order that fixes the ids) and the bindings that the family's source files
// export (name to handler). Keeping the order in one table and the handlers
// beside their code lets each file own its members while the registrar owns
// the ids.
// Invariant: names are entered exactly in the order table's order; a name
// that no binding provides is skipped (its member is not built yet), so the
// ids of the names after it shift; tests compare the table with the order.
// May call: the built-in function table.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>

#include "engine/vm/builtin_registry.h"

struct BuiltinName {
    const char* name;
    int32_t argumentCount;  // -1: any number
    bool flag;
};

struct BuiltinBinding {
    const char* name;
    BuiltinHandler handler;
};

using BuiltinBindings = std::span<const BuiltinBinding>;

// The handler bound to name in the first binding table that has it; null
// when none does.
BuiltinHandler BuiltinFamily_Find(const char* name, std::initializer_list<BuiltinBindings> bindings);

// Registers every name of order that some binding table provides, in order;
// returns how many were entered.
int32_t BuiltinFamily_Register(std::span<const BuiltinName> order, std::initializer_list<BuiltinBindings> bindings);
