// The built-in variable table: each entry binds a name to a getter and, when
// the variable can be written, a setter. A variable's id is its index in the
// table (always below 10000); ids below g_InstanceBuiltinCount belong to an
// instance and are served from the table only when the object read or
// written is an instance. BuiltinVariable_Init registers the instance
// variables, then the global ones; other subsystems add theirs after.
// Invariant: at most 500 entries; an entry is settable exactly when it has a
// setter; the name map holds every registered name with its index.
// May call: instances, the name map, conversions, the run-time error report,
// the message box.
#pragma once

#include <cstdint>

#include "engine/runtime/rvalue.h"

class CInstance;

// The array index kNoArrayIndex (0x80000000) means no index was given. A
// false answer means the accessor has reported an error. The caller presets
// a getter's result to unset.
using BuiltinVariableGetter = bool (*)(CInstance* self, uint32_t arrayIndex, RValue* result);
using BuiltinVariableSetter = bool (*)(CInstance* self, uint32_t arrayIndex, const RValue* value);

struct BuiltinVariable {
    char* name;  // the table's own copy
    BuiltinVariableGetter getter;
    BuiltinVariableSetter setter;
    bool canSet;
};

constexpr int32_t kMaxBuiltinVariables = 500;

extern BuiltinVariable g_BuiltinVariables[kMaxBuiltinVariables];
extern int32_t g_BuiltinVariableCount;
// The first global id: ids below it are instance variables.
extern int32_t g_InstanceBuiltinCount;

// The 501st call shows "INTERNAL ERROR: Adding too many variables" and adds
// nothing.
void BuiltinVariable_Add(const char* name, BuiltinVariableGetter getter, BuiltinVariableSetter setter);
int32_t BuiltinVariable_Find(const char* name);
const char* BuiltinVariable_Name(int32_t index);
bool BuiltinVariable_CanSet(int32_t index);
bool BuiltinVariable_Get(CInstance* self, int32_t index, int32_t arrayIndex, RValue* result);
bool BuiltinVariable_Set(CInstance* self, int32_t index, int32_t arrayIndex, const RValue* value);
// Frees the names, clears the table and its count, frees the global flag
// bytes.
void BuiltinVariable_Reset();
// Creates the name map, clears the table and registers the variables.
void BuiltinVariable_Init();
// The instance variables' registrar (called first by BuiltinVariable_Init).
void BuiltinVariable_RegisterInstanceVariables();
