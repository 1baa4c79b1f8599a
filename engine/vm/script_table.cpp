#include "engine/vm/script_table.h"

#include <cstdio>
#include <cstring>

#include "engine/platform/console.h"
#include "engine/vm/vm_hooks.h"
#include "engine/runtime/containers/open_hash_map.h"
#include "engine/runtime/global_object.h"
#include "engine/runtime/object_prototypes.h"
#include "engine/runtime/gc_owner.h"
#include "engine/vm/builtin_registry.h"
#include "engine/vm/code.h"
#include "engine/vm/entry_points.h"
#include "engine/runtime/runtime_error.h"

namespace {
constexpr uint32_t kConstructorBit = 0x80000000u;
constexpr const char kScriptPrefix[] = "vsl_Script_";
constexpr size_t kScriptPrefixLength = sizeof kScriptPrefix - 1;

std::vector<std::unique_ptr<CScript>> g_Scripts;
std::vector<int32_t> g_GlobalScriptCodes;
std::vector<std::unique_ptr<CCode>> g_GlobalScriptCode;

// Misses are entered too (as null), so a repeated miss costs one probe.
OpenHashMap<CompiledScriptFunction, CScript*>& FunctionCache()
{
    static OpenHashMap<CompiledScriptFunction, CScript*> cache;
    return cache;
}
OpenHashMap<int32_t, CScript*, OpenHashIntKey>& CodeIndexCache()
{
    static OpenHashMap<int32_t, CScript*, OpenHashIntKey> cache;
    return cache;
}

void ForgetCaches()
{
    FunctionCache().Clear();
    CodeIndexCache().Clear();
}

void FreeScripts()
{
    g_Scripts.clear();
    g_Scripts.shrink_to_fit();
    ForgetCaches();
    Method_ForgetStaticObjects();
}

int32_t IndexOf(int32_t idOrIndex) { return idOrIndex >= kScriptIdBase ? idOrIndex - kScriptIdBase : idOrIndex; }

} // namespace

CScript::~CScript() = default;

bool CScript::Prepare(std::string* error)
{
    m_compiledEntry = Code_GetCompiledEntry(m_codeIndex);
    if (m_compiledEntry == nullptr || m_compiledEntry->function == nullptr) {
        char text[160];
        std::snprintf(text, sizeof text, "no compiled function for code index %d",
                      static_cast<int32_t>(static_cast<uint32_t>(m_codeIndex) & ~kConstructorBit));
        *error = text;
        m_compiledEntry = nullptr;
        return false;
    }
    return true;
}

void CScript::LoadRecord(const char* name, uint32_t codeIndex)
{
    m_nameStorage = name != nullptr ? name : "";
    m_name = m_nameStorage.c_str();
    m_pCode.reset();
    m_compiledEntry = nullptr;
    m_codeIndex = static_cast<int32_t>(codeIndex);
}

CompiledScriptFunction CScript::Function() const
{
    return m_compiledEntry != nullptr ? CompiledEntry_ScriptFunction(m_compiledEntry) : nullptr;
}

void Script_Init()
{
    g_SilentConsole->Output("Script_Init called with Script_Main_number %d\n", Script_GetCount());
    FreeScripts();
}

void Script_SetLoaded(std::vector<std::unique_ptr<CScript>> scripts)
{
    FreeScripts();
    g_Scripts = std::move(scripts);
}

void Script_SetGlobalScripts(const int32_t* codeIndices, int32_t count)
{
    g_GlobalScriptCodes.assign(codeIndices, codeIndices + (count > 0 ? count : 0));
}

bool Script_Prepare()
{
    // Lookups made before binding remembered scripts without functions.
    ForgetCaches();
    // The shared prototype of method values, whose "toString" names the function.
    KZObjectBase* methodPrototype = JS_GetMethodPrototype();
    {
        RValue toString;
        RValue_InitObject(&toString, JS_NewNativeFunction(&Function_ToStringNative, 0, false));
        toString.flags = 0;
        KZObjectBase_AddValue(methodPrototype, "toString", &toString, kPropertyWritable | kPropertyConfigurable);
    }

    for (const std::unique_ptr<CScript>& script : g_Scripts) {
        if (script == nullptr)
            continue;
        std::string error;
        if (!script->Prepare(&error)) {
            ReportRuntimeError("COMPILATION ERROR in Script: %s\n%s", script->m_name, error.c_str());
            return false;
        }
    }

    // No debug server is created in this build, so nothing waits for one.
    while (!g_GlobalScriptCode.empty())
        g_GlobalScriptCode.pop_back();
    g_GlobalScriptCode.reserve(g_GlobalScriptCodes.size());
    auto* global = reinterpret_cast<CInstance*>(g_GlobalObject);
    for (const int32_t codeIndex : g_GlobalScriptCodes) {
        if (g_VmHooks.gameEnding())
            break;
        g_GlobalScriptCode.push_back(std::make_unique<CCode>(codeIndex, 0));
        Code_RunAndReport(global, global, g_GlobalScriptCode.back().get(), nullptr, 0);
    }
    return true;
}

void Script_Free()
{
    g_SilentConsole->Output("Script_Free called with %d and global %d\n", Script_GetCount(),
                            static_cast<int32_t>(g_GlobalScriptCodes.size()));
    FreeScripts();
    // Newest first, so each code object unlinks from the list's head.
    while (!g_GlobalScriptCode.empty())
        g_GlobalScriptCode.pop_back();
    g_GlobalScriptCodes.clear();
}

CScript* Script_Get(int32_t index)
{
    if (index < 0 || static_cast<size_t>(index) >= g_Scripts.size())
        return nullptr;
    return g_Scripts[static_cast<size_t>(index)].get();
}

bool Script_Exists(int32_t idOrIndex) { return Script_Get(IndexOf(idOrIndex)) != nullptr; }

int32_t Script_GetCount() { return static_cast<int32_t>(g_Scripts.size()); }

int32_t Script_FindIndexByName(const char* name)
{
    if (name == nullptr)
        return -1;
    for (int32_t i = Script_GetCount(); i-- > 0;) {
        const CScript* script = g_Scripts[static_cast<size_t>(i)].get();
        if (script != nullptr && std::strcmp(script->m_name, name) == 0)
            return i;
    }
    return -1;
}

int32_t Script_FindIdByName(const char* name)
{
    if (name == nullptr)
        return -1;
    char prefixed[1024];
    std::snprintf(prefixed, sizeof prefixed, "%s%s", kScriptPrefix, name);
    for (int32_t i = Script_GetCount(); i-- > 0;) {
        const CScript* script = g_Scripts[static_cast<size_t>(i)].get();
        if (script == nullptr)
            continue;
        if (std::strcmp(script->m_name, prefixed) == 0 || std::strcmp(script->m_name, name) == 0)
            return i + kScriptIdBase;
    }
    return -1;
}

const char* Script_GetName(int32_t idOrIndex)
{
    const CScript* script = Script_Get(IndexOf(idOrIndex));
    if (script == nullptr)
        return "<undefined>";
    if (std::strncmp(script->m_name, kScriptPrefix, kScriptPrefixLength) == 0)
        return script->m_name + kScriptPrefixLength;
    return script->m_name;
}

CScript* Script_FindByFunction(CompiledScriptFunction function)
{
    if (CScript** cached = FunctionCache().Find(function))
        return *cached;
    CScript* found = nullptr;
    for (const std::unique_ptr<CScript>& script : g_Scripts) {
        if (script != nullptr && script->m_compiledEntry != nullptr && script->Function() == function) {
            found = script.get();
            break;
        }
    }
    FunctionCache().Insert(function, found);
    return found;
}

CScript* Script_FindByCodeIndex(int32_t codeIndex)
{
    if (CScript** cached = CodeIndexCache().Find(codeIndex))
        return *cached;
    CScript* found = nullptr;
    for (const std::unique_ptr<CScript>& script : g_Scripts) {
        if (script == nullptr)
            continue;
        const int32_t own = script->m_pCode != nullptr
                                ? script->m_pCode->m_codeIndex
                                : static_cast<int32_t>(static_cast<uint32_t>(script->m_codeIndex) & ~kConstructorBit);
        if (own == codeIndex) {
            found = script.get();
            break;
        }
    }
    CodeIndexCache().Insert(codeIndex, found);
    return found;
}

void Script_CollectIds(std::vector<int32_t>* ids)
{
    for (int32_t i = 0; i < Script_GetCount(); ++i)
        ids->push_back(i + kScriptIdBase);
}

bool Script_RunById(int32_t idOrIndex, CInstance* self, CInstance* other, int32_t argc, RValue* result, RValue* args)
{
    const CScript* script = Script_Get(IndexOf(idOrIndex));
    if (script == nullptr)
        return false;
    const CompiledScriptFunction function = script->Function();
    if (function == nullptr)
        return false;
    const int32_t count = argc > 0 ? argc : 0;
    std::vector<RValue*> pointers(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        pointers[static_cast<size_t>(i)] = &args[i];
    function(self, other, result, count, pointers.data());
    return true;
}
