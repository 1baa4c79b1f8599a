// Native property objects ("Property", object kind 4): member 0 the bound
// context object, member 1 the getter, member 2 the setter, all pointer
// values. A member holding one is read through its getter. Least form of the
// variable-access layer's property read.
// May call: the object base, the run-time error report, the write barrier.
#pragma once

#include <cstdint>

#include "engine/runtime/object_base.h"

KZObjectBase* CreatePropertyObject(KZObjectBase* context, CompiledScriptFunction getter,
                                   CompiledScriptFunction setter);
// Reads the property into result (released first by the caller): the getter
// runs on the context, or on self when the property has none; the index
// argument is an int64 (kNoArrayIndex for none).
bool Property_Read(RValue* result, KZObjectBase* property, KZObjectBase* self, int32_t arrayIndex);
