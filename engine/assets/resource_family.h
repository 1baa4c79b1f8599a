// The resource family ("Resource.."): its registrar, its order table (every
// name of the family with its registered argument count, in the order that
// fixes the ids) and the binding tables its source files export.
// Invariant: a name is bound in exactly one table; names without a binding
// yet (sprites, textures, scripts, timelines, rooms, assets, sequences,
// curves, effects, tags) are skipped by the registrar until their files
// exist.
// May call: the built-in function table.
#pragma once

#include <span>

#include "engine/vm/builtin_family.h"

void Resource_RegisterBuiltins();
std::span<const BuiltinName> Resource_BuiltinOrder();

BuiltinBindings FontAssetBuiltins_Bindings();  // font_add, font_delete, font_exists, the font getters
BuiltinBindings ObjectBuiltins_Bindings();     // object_*
BuiltinBindings PathBuiltins_Bindings();       // path_*
