#include "engine/vm/builtin_registry.h"

#include <cassert>
#include <cstring>

#include "engine/runtime/memory_manager.h"
#include "engine/vm/current_builtin.h"
#include "engine/vm/extension_functions.h"
#include "engine/vm/script_table.h"

BuiltinTable g_Builtins;

void BuiltinFunction_Register(const char* name, BuiltinHandler handler, int32_t argumentCount, bool)
{
    assert(name != nullptr && handler != nullptr && "a built-in needs a name and a handler");
    if (g_Builtins.count >= g_Builtins.capacity) {
        const int32_t capacity = g_Builtins.capacity + kBuiltinTableGrowth;
        g_Builtins.entries = static_cast<BuiltinFunction*>(Mem_Realloc(
            g_Builtins.entries, static_cast<size_t>(capacity) * sizeof(BuiltinFunction), "Code_Function", 58));
        g_Builtins.capacity = capacity;
    }
    g_Builtins.entries[g_Builtins.count++] = BuiltinFunction{name, handler, argumentCount};
}

int32_t BuiltinFunction_Replace(const char* name, BuiltinHandler handler)
{
    const int32_t index = BuiltinFunction_FindIndex(name);
    if (index >= 0)
        g_Builtins.entries[index].handler = handler;
    return index;
}

bool BuiltinFunction_GetInfo(int32_t index, const char** name, BuiltinHandler* handler, int32_t* argumentCount)
{
    const BuiltinFunction* entry = BuiltinFunction_Get(index);
    if (entry == nullptr)
        return false;
    if (name != nullptr)
        *name = entry->name;
    if (handler != nullptr)
        *handler = entry->handler;
    if (argumentCount != nullptr)
        *argumentCount = entry->argumentCount;
    return true;
}

int32_t BuiltinFunction_GetCount() { return g_Builtins.count; }
int32_t BuiltinFunction_GetCapacity() { return g_Builtins.capacity; }

int32_t BuiltinFunction_FindIndex(const char* name)
{
    if (name == nullptr)
        return -1;
    for (int32_t i = 0; i < g_Builtins.count; ++i) {
        if (std::strcmp(g_Builtins.entries[i].name, name) == 0)
            return i;
    }
    return -1;
}

void BuiltinFunction_FreeTable()
{
    Mem_Free(g_Builtins.entries);
    g_Builtins = BuiltinTable{};
}

bool BuiltinFunction_IsFilled() { return g_Builtins.filled; }
void BuiltinFunction_MarkFilled() { g_Builtins.filled = true; }

bool Function_IdFromName(const char* name, int32_t* id)
{
    *id = kUnknownFunctionId;
    if (name == nullptr || name[0] == '\0')
        return false;
    if (const int32_t script = Script_FindIndexByName(name); script >= 0) {
        *id = script + kScriptIdBase;
        return true;
    }
    if (const int32_t extension = Extension_FindFunction(name); extension >= 0) {
        *id = extension + kExtensionIdBase;
        return true;
    }
    if (const int32_t builtin = BuiltinFunction_FindIndex(name); builtin >= 0) {
        *id = builtin;
        return true;
    }
    return false;
}

const BuiltinFunction* g_CurrentBuiltin = nullptr;

const char* Builtin_CurrentName()
{
    return g_CurrentBuiltin != nullptr && g_CurrentBuiltin->name != nullptr ? g_CurrentBuiltin->name
                                                                             : "Unknown Function";
}
