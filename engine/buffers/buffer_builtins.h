// The buffer built-ins (buffer_*): handlers over the buffer table, and the
// "Buffers.." family's registrar with its 42 names in registration order.
// Asynchronous saves, loads and groups answer -1 or undefined until they
// are built; surfaces and vertex buffers do not exist on this engine yet, so
// their built-ins report that the object does not exist.
// May call: the buffer table, the argument getters, the run-time error
// report, the consoles.
#pragma once

#include <span>

#include "engine/vm/builtin_family.h"

std::span<const BuiltinName> Buffers_BuiltinOrder();
BuiltinBindings Buffer_Bindings();
// Creates the two buffer locks and registers the family.
void Buffer_RegisterFunctions();
