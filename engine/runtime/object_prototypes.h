// The script-object layer's standard pieces that the object model needs at
// its least: the three standard property hooks, the root "Object" prototype
// with its "toString", the "[[Method]]" prototype of function objects,
// native function objects, and making an object a plain struct. The full
// semantics (attributes checks, accessors, conversions, comparisons) join
// these with the script-object layer.
// Invariant: the shared prototypes are roots (in g_GCRootContainer) while a
// game runs, and are forgotten by GC_ReleaseRoots.
// May call: the object base and kinds, the slot names, strings, the write
// barrier.
#pragma once

#include <cstdint>

#include "engine/runtime/object_base.h"
#include "engine/runtime/object_kinds.h"

int32_t JS_GetOwnProperty(KZObjectBase* object, RValue* result, const char* name);
int32_t JS_DeleteProperty(KZObjectBase* object, RValue* result, const char* name, bool strict);
int32_t JS_DefineOwnProperty(KZObjectBase* object, const char* name, RValue* value, bool throwOnFail);
void JS_SetStandardHooks(KZObjectBase* object);

// The root "Object" prototype, made on first use.
KZObjectBase* JS_GetObjectPrototype();
KZObjectBase* JS_CreateObjectPrototype();
// The "[[Method]]" prototype of function objects, made on first use.
KZObjectBase* JS_GetMethodPrototype();
// Forgets both (GC_ReleaseRoots): the next game makes new ones.
void JS_ForgetPrototypes();

// A new function object of class "Function" with a native body.
CScriptRef* JS_NewNativeFunction(ScriptNativeFunction body, int32_t length, bool constructor);
// Makes the object a plain struct: the root prototype (write barrier),
// extensible, class name "Object", the standard hooks.
void JS_InitPlainStruct(KZObjectBase* object);
// result becomes a new plain struct.
void JS_NewObject(RValue* result);

// The native body of the root prototype's "toString". Least form: the text
// "[object <class name>]"; the struct printer replaces it.
void Struct_ToString(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
