// Native property objects ("Property", object kind 4): an extensible object
// without prototype whose three fixed members are pointer values: 0 the
// bound context object (may be null), 1 the getter, 2 the setter, both of
// the script shape. A variable slot holding one is read through its getter
// and written through its setter (variables.h).
// Invariant: the three members are always present and of pointer kind.
// May call: the object base, the run-time error report, the write barrier.
#pragma once

#include <cstdint>

#include "engine/runtime/object_base.h"

constexpr int32_t kPropertyContextSlot = 0;
constexpr int32_t kPropertyGetterSlot = 1;
constexpr int32_t kPropertySetterSlot = 2;

KZObjectBase* CreatePropertyObject(KZObjectBase* context, CompiledScriptFunction getter,
                                   CompiledScriptFunction setter);
// The pointer held by one of the three members; null when it holds none.
void* Property_PointerSlot(KZObjectBase* property, int32_t slot);
// Reads the property into result (released first by the caller): the getter
// runs on the context, or on self when the property has none; the index
// argument is an int64 (kNoArrayIndex for none). The result is recorded
// against the top of the owner stack.
bool Property_Read(RValue* result, KZObjectBase* property, KZObjectBase* self, int32_t arrayIndex);
