// Calls of method and function values from native code, as far as the
// collector's dispose hooks need them: the bound self, native bodies and
// compiled bodies. Least form: interpreted (bytecode) bodies are not run yet
// (no interpreter exists), and the declared "length" padding is left to the
// full method layer.
// May call: the object kinds, the owner stack.
#pragma once

#include <cstdint>

#include "engine/runtime/object_base.h"

// Calls the value when it holds a function object; answers 1 when it does
// not, else 0 (2 while an exception unwinds, once exceptions exist).
int32_t Method_CallValue(KZObjectBase* self, KZObjectBase* other, RValue* result, const RValue* value, int32_t argc,
                         RValue* args);
int32_t Method_CallValueOnSelf(KZObjectBase* self, RValue* result, const RValue* value, int32_t argc, RValue* args);
int32_t Method_Invoke(KZObjectBase* self, KZObjectBase* other, RValue* result, KZObjectBase* function, int32_t argc,
                      RValue* args);

// The "dispose" call of a plain struct being freed: a callable "dispose"
// member found on the struct or its prototype chain runs with the struct as
// self and no arguments.
void Struct_CallDispose(KZObjectBase* object);
// The same with the slot id of "dispose" already looked up (none when < 0).
void Struct_CallDisposeById(KZObjectBase* object, int32_t disposeId);
