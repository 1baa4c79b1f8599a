// The script-object layer: properties with attributes (the flags word of a
// member value: 1 enumerable, 2 configurable, 4 writable), accessor pairs,
// prototype chains walked through per-object hooks, the root "Object"
// prototype with its "toString", the "[[Method]]" prototype of function
// objects, native function objects, instance tests and the element access
// of "Array" objects.
// Invariant: a hook is taken from the object or, failing that, from the
// nearest object of its prototype chain that has one, and is always applied
// to the object itself. The shared prototypes are roots (in
// g_GCRootContainer) while a game runs, and are forgotten by GC_ReleaseRoots.
// Answers: 0 done, 1 failed, 2 an exception is unwinding, unless said
// otherwise.
// May call: the object base and kinds, the slot names, strings, the write
// barrier, the method calls (accessors), the run-time error report.
#pragma once

#include <cstdint>

#include "engine/runtime/object_base.h"
#include "engine/runtime/object_kinds.h"

int32_t JS_GetOwnProperty(KZObjectBase* object, RValue* result, const char* name);
int32_t JS_DeleteProperty(KZObjectBase* object, RValue* result, const char* name, bool strict);
int32_t JS_DefineOwnProperty(KZObjectBase* object, const char* name, RValue* value, bool throwOnFail);
void JS_SetStandardHooks(KZObjectBase* object);

// The first hook of each kind on the object's chain; the default hook when
// no object of the chain has one.
GetOwnPropertyHook JS_FindGetHook(KZObjectBase* object);
DefineOwnPropertyHook JS_FindPutHook(KZObjectBase* object);
DeletePropertyHook JS_FindDeleteHook(KZObjectBase* object);
// Whether name is made of decimal digits only (the empty name counts when
// allowEmpty).
bool JS_IsIndexName(const char* name, bool allowEmpty);

// result (uninitialised) becomes the property, or unset. JS_GetProperty:
// the first hook of the chain applied to the object. JS_GetPropertyInChain:
// each object of the chain in turn, the first value that is not unset.
int32_t JS_GetProperty(KZObjectBase* object, RValue* result, const char* name);
int32_t JS_GetPropertyInChain(KZObjectBase* object, RValue* result, const char* name);
// JS_GetPropertyInChain read through the getter of an accessor pair.
int32_t JS_GetPropertyValue(KZObjectBase* self, RValue* result, const char* name);
bool JS_HasProperty(KZObjectBase* object, const char* name);
bool JS_CanPut(KZObjectBase* object, const char* name);
int32_t JS_Put(KZObjectBase* object, RValue* value, const char* name, bool throwOnFail);
bool JS_SameValue(const RValue* a, const RValue* b);
// The default instance-test hook: 0 false, 1 true, 2 the function's slot 0
// holds no object.
int32_t JS_HasInstance(KZObjectBase* function, const RValue* value);

// Element access of "Array" objects (elements in the holder in slot 1).
bool JS_ArrayGet(const RValue* value, const RValue* key, RValue* result);
int32_t JS_ArrayPut(KZObjectBase* object, RValue* value, const char* name);
bool JS_SetArrayElement(KZObjectBase* holder, int32_t index, const RValue* value);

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
