// Calls of method and function values from native code: the bound self, the
// three kinds of body (bytecode, registered built-in, compiled game
// function), the arguments object with its element holder, and the getter
// and setter calls of accessor pairs. Every built-in that takes a callback
// calls through Method_CallValue or Method_CallValueOnSelf.
// Invariant: self is on the collector's owner stack for the whole of a
// native or compiled call, so what the body stores into self is recorded
// against it; the argument values are never copied for a compiled body (it
// gets pointers into the caller's array).
// In this build no bytecode runs (every game function is compiled), so a
// function object whose only body is bytecode does nothing when called.
// May call: the object kinds, the owner stack, the slot names, the
// script-object layer's property hooks.
#pragma once

#include <cstdint>

#include "engine/runtime/object_base.h"

// Answers of the calls: 0 done, 1 the value is not a function, 2 an
// exception is unwinding through the interpreter.
constexpr int32_t kMethodCallDone = 0;
constexpr int32_t kMethodCallNotAFunction = 1;
constexpr int32_t kMethodCallUnwinding = 2;

// Member slots of an accessor pair (object kind 2).
constexpr int32_t kAccessorGetterSlot = 0;
constexpr int32_t kAccessorSetterSlot = 1;
// Member slot of an "Array" or "Arguments" object that holds its elements.
constexpr int32_t kElementHolderSlot = 1;

// Calls the value when it holds a function object; answers 1 when it does
// not, else what Method_Invoke answers.
int32_t Method_CallValue(KZObjectBase* self, KZObjectBase* other, RValue* result, const RValue* value, int32_t argc,
                         RValue* args);
int32_t Method_CallValueOnSelf(KZObjectBase* self, RValue* result, const RValue* value, int32_t argc, RValue* args);
// args is a contiguous array of argc values.
int32_t Method_Invoke(KZObjectBase* self, KZObjectBase* other, RValue* result, KZObjectBase* function, int32_t argc,
                      RValue* args);

// result (uninitialised) becomes a new arguments object for argc values of
// args; "callee" names the function unless noCallee.
void Method_MakeArguments(RValue* result, KZObjectBase* function, int32_t argc, const RValue* args, bool noCallee);
// Element access of arguments objects: names of decimal digits only address
// the element holder; other names are ordinary members.
int32_t Arguments_Get(KZObjectBase* arguments, RValue* result, const char* name);
int32_t Arguments_Put(KZObjectBase* arguments, RValue* value, const char* name);

// The getter (no argument) or setter (one argument) of an accessor pair
// held by accessor; anything else is left alone.
void Method_CallGetter(KZObjectBase* self, RValue* result, const RValue* accessor);
void Method_CallSetter(KZObjectBase* self, RValue* value, const RValue* accessor);
// The shape of a native accessor stored under "[[Call_Cpp_Builtin]]" of a
// function object: fn(self, null, result) to read, fn(self, null, value) to
// write.
using CppAccessorFunction = void (*)(CInstance* self, CInstance* other, RValue* value);

// The "dispose" call of a plain struct being freed: a callable "dispose"
// member found on the struct or its prototype chain runs with the struct as
// self and no arguments.
void Struct_CallDispose(KZObjectBase* object);
// The same with the slot id of "dispose" already looked up (none when < 0).
void Struct_CallDisposeById(KZObjectBase* object, int32_t disposeId);
