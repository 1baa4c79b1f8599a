// Variables by name: the built-ins that read, write, test, list and remove
// variables of the global object, of instances and of structs, the name
// hash that skips the name lookup, iteration over a struct's members and
// the static struct of a constructor. They sit on the variable access layer
// and the slot name table; a name is tried as a built-in variable first,
// then as a member slot.
// Invariant: a name without an id reads as undefined and is never an
// error; only internal or empty names, struct_foreach's argument and the
// static checks are reported. The hash of a name is its slot id, so
// struct_get_from_hash(s, variable_get_hash(n)) reads what struct_get(s, n)
// reads.
// May call: the variable access layer, the slot and built-in variable
// names, the object model, instance iteration, method calls, the argument
// getters, the run-time error report.
#pragma once

#include <cstdint>

#include "engine/runtime/rvalue.h"

class CInstance;
class KZObjectBase;

// The compiled code's direct entry for variable_struct_set: target is the
// struct (or a target number), name the member's name.
void VariableStruct_Set(CInstance* self, CInstance* other, const RValue* target, const RValue* name,
                        const RValue* value);

// The static struct behind a value: a struct's prototype, a method's
// static struct, a script id's static struct; null when none.
KZObjectBase* Static_Of(const RValue* value);

// The object that argument 0 of a variable built-in names: the object of
// an object value, else the first instance of the target number (-5 the
// global object).
KZObjectBase* VariableBuiltins_ResolveObject(const RValue* target, CInstance* self, CInstance* other);
