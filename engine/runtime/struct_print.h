// Struct printing and JSON: the text of a struct that has no "toString" of
// its own ("{ name : value, ... }", the body of the root prototype's
// "toString"), and the JSON object of a struct for the JSON built-ins.
// Invariant: both walk the member map in its storage order and skip unset
// members and the statics-initialised mark; printing relies on the value
// printer's visited list, so a struct that holds itself prints a quoted
// warning instead of recursing. Main thread only.
// May call: the value printer, variable slot reads (native property getters),
// the slot names, the text buffer, strings, json-c.
#pragma once

#include "engine/runtime/rvalue.h"

class KZObjectBase;
struct json_object;

// The slot id that marks a function's static variables as initialised; it
// is never printed nor converted.
constexpr int32_t kStaticsInitialisedSlotId = 99999;

// result becomes a new string: "{ " then the own members (names beginning
// "@@" left out), then the native properties of the prototype chain, nearest
// first, separated by ", ", then " }".
void StructPrint_ToString(RValue* result, KZObjectBase* self);

// A new JSON object of the struct's members and those of its prototypes
// (a nearer object's member wins; methods are left out, "@@" names kept).
// The caller owns the result (json_object_put).
json_object* Struct_ToJson(KZObjectBase* object);
