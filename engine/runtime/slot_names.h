// Variable names and their ids: the slot name table (every named variable:
// instance variables, struct members and compiled globals, keyed by one id,
// 100000 + its position), the global names list of the compiled game, the
// legacy global list of older data files, the global variable flag bytes and
// the code-locals table of the data file's function chunk. Built-in variable
// names (ids below 10000) are in builtin_variables.h and are consulted here.
// Invariant: an id once given to a name keeps it until
// Variable_ResetNameTables; the table owns copies of its names.
// May call: the memory manager, the name map, the built-in variable table.
#pragma once

#include <cstdint>

constexpr int32_t kSlotIdBase = 100000;
constexpr int32_t kBuiltinVariableIdLimit = 10000;

// The id of a named slot: the mapped id, else a built-in variable's index,
// else a new id (name copied and appended).
int32_t Variable_SlotIdForName(const char* name);
// The same lookup under the name its callers used before built-ins joined.
inline int32_t Variable_IdForBuiltinOrSlot(const char* name) { return Variable_SlotIdForName(name); }
// The one id of a variable name, whichever way it is bound (the data file's
// variable chunk, the compiled game's references, compiled code's Var): its
// position in the global names list, else its slot id, else a built-in
// index, else a new slot id. A global's position is an id below 10000 that
// only the global object's slots are keyed by.
int32_t Variable_AddLoadedName(const char* name);
// Maps a copy of name to id in the slot name map.
void Variable_AddSlotName(const char* name, int32_t id);
// Older data files: a built-in index, else 100000 + the position of the
// name in the legacy global list (appended when new).
int32_t Variable_FindGlobalOrBuiltin(const char* name);
// The slot id, or -1.
int32_t Variable_FindSlotId(const char* name);
// A built-in index; else for object kinds 0, 1, 2 and 4 the slot id; else -1.
int32_t Variable_FindIdForKind(const char* name, int32_t kind);
// The name of an id, "<unknown variable>" when none.
const char* Variable_NameOfId(int32_t id);
// Reallocates the global names list and the slot name table for those
// sizes (both empty) and makes a new slot name map.
void Variable_ResetNameTables(int32_t globalCount, int32_t slotCapacity);
int32_t Variable_SlotNameCount();

// The global names list, in the order of the compiled game's records.
void Variable_AddGlobalName(const char* name);
int32_t Variable_GlobalNameCount();
const char* Variable_GlobalName(int32_t position);

// One flag byte per global; 10,000 zero bytes at start-up.
void Variable_Global_Init();
uint8_t GlobalVariable_FlagByte(int32_t id);
void GlobalVariable_SetFlagByte(int32_t id, uint8_t flag);
void GlobalVariable_FreeFlags();
int32_t GlobalVariable_FlagCount();
// The flag byte at position (0 outside the table).
uint8_t GlobalVariable_FlagAt(int32_t position);
// Reallocates the table for count zero bytes; false when memory is short.
bool GlobalVariable_ResizeFlags(int32_t count);
void GlobalVariable_SetFlagAt(int32_t position, uint8_t flag);

// The code-locals table: per code entry its name and its locals' names.
struct CodeLocals {
    char* codeName;
    int32_t localCount;
    char** localNames;
};
// Builds the table from its part of the function chunk. base is the start
// of the data file block (string offsets are from it), data the table's
// start; answers false, leaving an empty table, for data that runs past
// end or names no text.
bool Variable_LoadCodeLocals(const uint8_t* base, const uint8_t* data, const uint8_t* end);
int32_t Variable_CodeLocalsCount();
const CodeLocals* Variable_CodeLocalsAt(int32_t index);
void Variable_FreeCodeLocals();
