// The built-in function table: every engine function that scripts can call,
// registered by the families' registrars, in a fixed order, once per table:
// the table is marked filled then, and a start-up that finds it filled (a
// second load in one process without the shutdown between) keeps it. The
// shutdown frees it, mark included. A built-in's index in the table is its
// function id. The same id space holds scripts (index + 100000) and
// extension functions (index + 500000).
// Invariant: entries are only appended (or have their handler swapped by
// name), so an index once given names the same entry until the table is
// freed; calls go by index and never search the table.
// May call: the memory manager, the script table and the extension
// functions (name resolution only).
#pragma once

#include <cstdint>

class CInstance;
struct RValue;

// handler(result, self, other, argument count, arguments as a contiguous
// array of values).
using BuiltinHandler = void (*)(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);

struct BuiltinFunction {
    const char* name;  // owned by the registering family, never copied
    BuiltinHandler handler;
    int32_t argumentCount;  // -1: any number
};

constexpr int32_t kBuiltinIdLimit = 100000;
constexpr int32_t kScriptIdBase = 100000;
// The interpreter's indirect script call.
constexpr int32_t kScriptIndirectCallId = 499999;
constexpr int32_t kExtensionIdBase = 500000;
constexpr int32_t kUnknownFunctionId = -1;
// The table grows by this many entries at a time.
constexpr int32_t kBuiltinTableGrowth = 500;

// Appends {name, handler, argumentCount}; the flag is accepted and not kept.
// A name registered twice gets a second entry that lookups by name never
// reach (it stays callable by its own index).
void BuiltinFunction_Register(const char* name, BuiltinHandler handler, int32_t argumentCount, bool flag = false);
// Swaps the handler of the first entry named exactly `name`; its index, or -1.
int32_t BuiltinFunction_Replace(const char* name, BuiltinHandler handler);
// Writes the entry's fields for 0 <= index < count and answers true;
// otherwise leaves the outputs untouched (any output may be null).
bool BuiltinFunction_GetInfo(int32_t index, const char** name, BuiltinHandler* handler, int32_t* argumentCount);
// The whole table; freeing it is `g_Builtins = {}` after its array. Seen
// here so that a call by index reaches its entry inline.
struct BuiltinTable {
    BuiltinFunction* entries = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;
    // Set once the families have filled the table.
    bool filled = false;
};
extern BuiltinTable g_Builtins;

// The entry at index; null outside the table.
inline const BuiltinFunction* BuiltinFunction_Get(int32_t index)
{
    return index >= 0 && index < g_Builtins.count ? &g_Builtins.entries[index] : nullptr;
}
int32_t BuiltinFunction_GetCount();
int32_t BuiltinFunction_GetCapacity();
// The first entry named exactly `name`, from index 0 up; -1 when none.
int32_t BuiltinFunction_FindIndex(const char* name);
// Frees the array (shutdown); count and capacity become 0 and the table is
// no longer filled.
void BuiltinFunction_FreeTable();
// Whether the families have filled the table since it was last freed.
bool BuiltinFunction_IsFilled();
void BuiltinFunction_MarkFilled();

// Resolves a name to a function id: a script first (its stored name, last
// slot first), then an extension function, then a built-in. False with -1
// for a null, empty or unknown name.
bool Function_IdFromName(const char* name, int32_t* id);

inline bool FunctionId_IsBuiltin(int32_t id) { return id >= 0 && id < kBuiltinIdLimit; }
inline bool FunctionId_IsScript(int32_t id) { return id >= kScriptIdBase && id < kExtensionIdBase; }
inline bool FunctionId_IsExtension(int32_t id) { return id >= kExtensionIdBase; }
