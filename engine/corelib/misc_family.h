// The miscellaneous family (debug output and overlay switches, debug_event,
// GIF recording, events and alarms, variables and structs by name, the
// collector's controls, clipboard, dates, game speed, extensions): its
// registrar and the binding tables its source files export.
// Invariant: as for the math family, the registrar's order table fixes the
// ids; a name is bound in exactly one table.
// May call: the built-in function table, the event dispatcher's handlers.
#pragma once

#include <span>

#include "engine/vm/builtin_family.h"

// Enters the family's 112 names in their order ("Misc.." label).
void Misc_RegisterBuiltins();
std::span<const BuiltinName> Misc_BuiltinOrder();

BuiltinBindings MiscBuiltins_Bindings();      // the members of the misc family's own file
BuiltinBindings DateBuiltins_Bindings();      // date_*
BuiltinBindings VariableBuiltins_Bindings();  // variable_*, struct_*, static_*
BuiltinBindings ValueClone_Bindings();        // variable_clone
