// The JSON form of a script value, as the JSON built-ins write it. Least
// form: reals (whole ones as integers), integers, bools, strings, arrays and
// structs (through Struct_ToJson); everything else is JSON null.
// Invariant: an array or struct that contains itself becomes null at the
// point of recursion instead of recursing; the result is always a valid
// json-c value or null.
// May call: the struct printer's JSON walk, json-c.
#pragma once

#include "engine/runtime/rvalue.h"

struct json_object;

// A new JSON value owned by the caller (json_object_put); null for JSON null.
json_object* Json_FromRValue(const RValue* value);
