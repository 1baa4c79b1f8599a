#include "engine/runtime/builtin_variables.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <string>

#include "engine/platform/console.h"
#include "engine/runtime/runtime_hooks.h"
#include "engine/runtime/builtin_variables_access.h"
#include "engine/runtime/conversions.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/name_hash_map.h"
#include "engine/runtime/ref_types.h"
#include "engine/runtime/slot_names.h"
#include "engine/runtime/strings.h"
#include "engine/runtime/runtime_error.h"

BuiltinVariable g_BuiltinVariables[kMaxBuiltinVariables];
int32_t g_BuiltinVariableCount = 0;
int32_t g_InstanceBuiltinCount = 0;
RValue* g_ArgumentArray = nullptr;
int32_t g_ArgumentCount = 0;
int32_t g_AsyncLoadMap = -1;

namespace {

NameHashMap* s_nameMap = nullptr;
std::string s_workingDirectory;
bool s_workingDirectorySet = false;

NameHashMap* NameMap()
{
    if (s_nameMap == nullptr)
        s_nameMap = NameHashMap_Create(8);
    return s_nameMap;
}

void RegisterList(BuiltinVariableList list)
{
    for (const BuiltinVariableSpec& spec : list)
        BuiltinVariable_Add(spec.name, spec.getter, spec.setter);
}

}  // namespace

void BuiltinVariable_Add(const char* name, BuiltinVariableGetter getter, BuiltinVariableSetter setter)
{
    if (g_BuiltinVariableCount >= kMaxBuiltinVariables) {
        g_RuntimeHooks.showMessage("INTERNAL ERROR: Adding too many variables");
        return;
    }
    if (name == nullptr)
        return;
    BuiltinVariable& entry = g_BuiltinVariables[g_BuiltinVariableCount];
    Mem_Free(entry.name);
    entry.name = nullptr;
    const size_t length = std::strlen(name);
    entry.name = static_cast<char*>(KAVO_ALLOC(length + 1, false));
    if (entry.name == nullptr)
        return;
    std::memcpy(entry.name, name, length + 1);
    entry.getter = getter;
    entry.setter = setter;
    entry.canSet = setter != nullptr;
    NameHashMap_Insert(NameMap(), entry.name, g_BuiltinVariableCount);
    ++g_BuiltinVariableCount;
}

int32_t BuiltinVariable_Find(const char* name)
{
    if (name == nullptr || s_nameMap == nullptr)
        return -1;
    const NameHashEntry* entry = NameHashMap_Find(s_nameMap, name);
    return entry != nullptr ? entry->value : -1;
}

const char* BuiltinVariable_Name(int32_t index)
{
    if (index < 0 || index >= g_BuiltinVariableCount)
        return "<unknown built-in variable>";
    return g_BuiltinVariables[index].name;
}

bool BuiltinVariable_CanSet(int32_t index)
{
    return index >= 0 && index < g_BuiltinVariableCount && g_BuiltinVariables[index].canSet;
}

bool BuiltinVariable_Get(CInstance* self, int32_t index, int32_t arrayIndex, RValue* result)
{
    RValue_InitUnset(result);
    if (index < 0 || index >= kBuiltinVariableIdLimit || index >= g_BuiltinVariableCount)
        return false;
    const BuiltinVariableGetter getter = g_BuiltinVariables[index].getter;
    return getter != nullptr && getter(self, static_cast<uint32_t>(arrayIndex), result);
}

bool BuiltinVariable_Set(CInstance* self, int32_t index, int32_t arrayIndex, const RValue* value)
{
    if (index < 0 || index >= kBuiltinVariableIdLimit || index >= g_BuiltinVariableCount)
        return false;
    const BuiltinVariable& entry = g_BuiltinVariables[index];
    if (entry.setter == nullptr) {
        ReportRuntimeError("unable to set built in variable %s\n", entry.name);
        return false;
    }
    return entry.setter(self, static_cast<uint32_t>(arrayIndex), value);
}

void BuiltinVariable_Reset()
{
    for (BuiltinVariable& entry : g_BuiltinVariables) {
        Mem_Free(entry.name);
        entry = BuiltinVariable{};
    }
    g_BuiltinVariableCount = 0;
    g_InstanceBuiltinCount = 0;
    NameHashMap_Destroy(s_nameMap);
    s_nameMap = nullptr;
    GlobalVariable_FreeFlags();
    s_workingDirectory.clear();
    s_workingDirectorySet = false;
}

void BuiltinVariable_AddList(BuiltinVariableList list) { RegisterList(list); }

void BuiltinVariable_EndInstanceVariables() { g_InstanceBuiltinCount = g_BuiltinVariableCount; }

void WorkingDirectory_Init(const char* gameFilePath)
{
    if (s_workingDirectorySet)
        return;
    s_workingDirectorySet = true;
    const std::string path = gameFilePath != nullptr ? gameFilePath : "";
    size_t cut = path.rfind('/');
    if (cut == std::string::npos)
        cut = path.rfind('\\');
    if (cut == std::string::npos) {
        s_workingDirectory.clear();
        return;
    }
    s_workingDirectory = path.substr(0, cut + 1);
}

const char* WorkingDirectory_Get() { return s_workingDirectory.c_str(); }

// ---------------------------------------------------------------------------
// The conversions and result makers the accessor files share.

namespace BuiltinAccess {

double Real(const RValue* v) { return RValue_GetKind(v) == VALUE_REAL ? v->real : RValue_ToReal(v); }

int32_t Int(const RValue* v)
{
    const double rounded = std::nearbyint(Real(v));
    if (!(rounded >= static_cast<double>(INT32_MIN) && rounded <= static_cast<double>(INT32_MAX)))
        return INT32_MIN;
    return static_cast<int32_t>(rounded);
}

bool Flag(const RValue* v)
{
    const float single = static_cast<float>(Real(v));
    // NaN is not 0: true, as the hardware conversion gives a non-zero integer.
    return std::nearbyint(single) != 0.0f;
}

int32_t HandleIndex(const RValue* v)
{
    if (RValue_GetKind(v) == VALUE_REF)
        return RefValue_Index(v->i64);
    return RValue_ToInt32(v);
}

const char* StringOrNull(const RValue* v)
{
    if (RValue_GetKind(v) != VALUE_STRING)
        return nullptr;
    return RValue_StringTextOrEmpty(v);
}

bool SetRef(RValue* result, int32_t type, int32_t index)
{
    result->i64 = RefValue_Make(type, index);
    result->flags = 0;
    result->kind = VALUE_REF;
    return true;
}

bool SetUndefined(RValue* result)
{
    result->i64 = 0;
    result->flags = 0;
    result->kind = VALUE_UNDEFINED;
    return true;
}

bool SetString(RValue* result, const char* text)
{
    RValue_InitStringCopy(result, text != nullptr ? text : "");
    return true;
}

bool SetInt64(RValue* result, int64_t value)
{
    RValue_InitInt64(result, value);
    return true;
}

bool SetPointer(RValue* result, int64_t value)
{
    result->i64 = value;
    result->flags = 0;
    result->kind = VALUE_PTR;
    return true;
}

}  // namespace BuiltinAccess
