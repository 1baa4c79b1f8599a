// The math family (type tests and conversions, numbers, random numbers,
// methods and weak references, arrays, the basic string operations): its
// registrar and the binding tables that its source files export. Each file
// binds the script names of the members it defines; the registrar owns the
// order, which fixes the built-ins' ids.
// Invariant: a name appears in exactly one binding table; names that share a
// handler (array_length and array_length_1d, randomize and randomise, the
// dot_product_*_normalised and _normalized pairs) are bound once per name.
// May call: the built-in function table.
#pragma once

#include <span>

#include "engine/vm/builtin_family.h"

// Enters the family's 178 names in their order ("Math.." label).
void Math_RegisterBuiltins();
// The family's order: every name with its registered argument count.
std::span<const BuiltinName> Math_BuiltinOrder();

BuiltinBindings MathTypes_Bindings();       // type tests, conversions, handles, chr/ord
BuiltinBindings MathMethods_Bindings();     // method*, weak_ref_*
BuiltinBindings MathRandom_Bindings();      // random*, randomize, choose
BuiltinBindings MathNumeric_Bindings();     // the other numeric names
BuiltinBindings ArrayAccess_Bindings();     // array access, shape and copying
BuiltinBindings ArrayIteration_Bindings();  // array iteration and search
BuiltinBindings ArraySorting_Bindings();    // sorting, shuffling and sets
BuiltinBindings StringSearch_Bindings();    // string positions, search, copy, transform
BuiltinBindings StringBuilding_Bindings();  // string, string_format, building, splitting, trimming
