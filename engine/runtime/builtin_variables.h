// The built-in variable table: each entry binds a name to a getter and, when
// the variable can be written, a setter. A variable's id is its index in the
// table (always below 10000); ids below g_InstanceBuiltinCount belong to an
// instance and are served from the table only when the object read or
// written is an instance. The runner's BuiltinVariable_Init registers the
// lists of the folders that own them in the table's one fixed order.
// Invariant: at most 500 entries; an entry is settable exactly when it has a
// setter; the name map holds every registered name with its index.
// May call: the name map, conversions, the run-time error report, the
// message box hook. The accessors live with the state they read, in the
// world's and the runner's accessor files.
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
// The folders that own variables register them with BuiltinVariable_Add
// (one) or BuiltinVariable_AddList (a list, in order); the order of the
// whole table is one list in the runner (BuiltinVariable_Init). The
// instance variables come first: BuiltinVariable_EndInstanceVariables marks
// where they end.
void BuiltinVariable_EndInstanceVariables();

// Once the game data file is located: working_directory becomes the file's
// folder (up to and including its last '/', else its last '\\'; "" when it
// has neither). Only the first call counts; BuiltinVariable_Reset re-arms it.
void WorkingDirectory_Init(const char* gameFilePath);
const char* WorkingDirectory_Get();

// The arguments of the running code, read and written by argument,
// argument0 .. argument15 and argument_count. The interpreter and the
// compiled-code entry set them around each script run.
extern RValue* g_ArgumentArray;
extern int32_t g_ArgumentCount;
constexpr int32_t kBuiltinArgumentVariables = 16;

// show_score was written by the game.
bool BuiltinVariable_ShowScoreSetByGame();
// The input, caption-flag and font-page state kept by the accessors back to
// its start values (a new game).
void BuiltinVariable_ResetEnvironment();
// The size of new font texture pages (font_texture_page_size), kept here
// until fonts exist.
extern int32_t g_FontTexturePageSize;

// The ds_map index that async_load reads while an asynchronous event runs;
// -1 when none. The asynchronous dispatcher sets it, the containers' end of
// game resets it.
extern int32_t g_AsyncLoadMap;
