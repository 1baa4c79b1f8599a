#include "engine/vm/entry_points.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

#include "engine/platform/console.h"
#include "engine/runtime/containers/open_hash_map.h"
#include "engine/runtime/conversions.h"
#include "engine/runtime/gc_owner.h"
#include "engine/runtime/method_call.h"
#include "engine/runtime/object_kinds.h"
#include "engine/runtime/object_prototypes.h"
#include "engine/runtime/ref_types.h"
#include "engine/runtime/strings.h"
#include "engine/vm/builtin_registry.h"
#include "engine/vm/code.h"
#include "engine/vm/current_builtin.h"
#include "engine/vm/extension_functions.h"
#include "engine/runtime/runtime_error.h"
#include "engine/vm/script_table.h"

namespace {
// Argument copies live on the stack up to this many values.
constexpr int32_t kInlineArguments = 16;
constexpr uint32_t kMethodFlagConstructor = 0x4;

void MakeUndefined(RValue* value)
{
    RValue_Release(value);
    value->i64 = 0;
    value->flags = 0;
    value->kind = VALUE_UNDEFINED;
}

// Restores g_CurrentBuiltin on every way out of a built-in call.
class CurrentBuiltinScope {
public:
    explicit CurrentBuiltinScope(const BuiltinFunction* entry) : m_saved(g_CurrentBuiltin) { g_CurrentBuiltin = entry; }
    ~CurrentBuiltinScope() { g_CurrentBuiltin = m_saved; }
    CurrentBuiltinScope(const CurrentBuiltinScope&) = delete;
    CurrentBuiltinScope& operator=(const CurrentBuiltinScope&) = delete;

private:
    const BuiltinFunction* m_saved;
};

// A contiguous block of argument copies: bitwise (the caller keeps the
// references) or counted (released with the block).
class ArgumentCopies {
public:
    ArgumentCopies(int32_t argc, RValue** args, bool takeReferences) : m_count(argc), m_counted(takeReferences)
    {
        if (m_count > kInlineArguments) {
            m_heap = std::make_unique<RValue[]>(static_cast<size_t>(m_count));
            m_values = m_heap.get();
        }
        for (int32_t i = 0; i < m_count; ++i) {
            if (takeReferences)
                RValue_CopyConstruct(&m_values[i], args[i]);
            else
                m_values[i] = *args[i];
        }
    }
    ~ArgumentCopies()
    {
        if (m_counted) {
            for (int32_t i = 0; i < m_count; ++i)
                MakeUndefined(&m_values[i]);
        }
    }
    ArgumentCopies(const ArgumentCopies&) = delete;
    ArgumentCopies& operator=(const ArgumentCopies&) = delete;

    RValue* Values() { return m_count > 0 ? m_values : nullptr; }

private:
    int32_t m_count;
    bool m_counted;
    RValue m_inline[kInlineArguments];
    std::unique_ptr<RValue[]> m_heap;
    RValue* m_values = m_inline;
};

int32_t CheckedCount(int32_t argc, RValue** args) { return args != nullptr && argc > 0 ? argc : 0; }

// A built-in call with more arguments than the stack block holds.
RValue* CallBuiltinWithManyArguments(const BuiltinFunction* entry, CInstance* self, CInstance* other, RValue* result,
                                     int32_t count, RValue** args)
{
    ArgumentCopies copies(count, args, false);
    RValue held;
    held.kind = VALUE_UNDEFINED;
    for (int32_t i = 0; i < count; ++i) {
        if (args[i] == result) {
            RValue_CopyConstruct(&held, result);
            break;
        }
    }
    MakeUndefined(result);
    {
        CurrentBuiltinScope scope(entry);
        entry->handler(result, self, other, count, copies.Values());
    }
    RValue_Release(&held);
    return result;
}

void ReportNotAMethod() { ReportRuntimeError("argument is not a method, unable to call"); }

bool IsNumberKind(uint32_t kind)
{
    return kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL;
}

OpenHashMap<int32_t, KZObjectBase*, OpenHashIntKey>& StaticObjectCache()
{
    static OpenHashMap<int32_t, KZObjectBase*, OpenHashIntKey> cache;
    return cache;
}

const char* ScriptDisplayName(const CScript* script)
{
    constexpr size_t kPrefixLength = sizeof "vsl_Script_" - 1;
    if (std::strncmp(script->m_name, "vsl_Script_", kPrefixLength) == 0)
        return script->m_name + kPrefixLength;
    return script->m_name;
}
} // namespace

RValue* CallBuiltinByIndexSlow(CInstance* self, CInstance* other, RValue* result, int32_t argc, int32_t index,
                               RValue** args)
{
    const BuiltinFunction* entry = BuiltinFunction_Get(index);
    if (entry == nullptr || entry->handler == nullptr) {
        MakeUndefined(result);
        if (index == -1)
            ReportRuntimeError("call of a built-in function whose name was never bound");
        else
            ReportRuntimeError("call of unknown built-in function %d (%d registered)", index,
                               BuiltinFunction_GetCount());
        return result;
    }
    const int32_t count = CheckedCount(argc, args);
    if (count > kInlineArguments) [[unlikely]]
        return CallBuiltinWithManyArguments(entry, self, other, result, count, args);
    // Bitwise copies on the stack (the caller keeps the references); the
    // result may also be an argument, so its copy must outlive the release.
    RValue values[kInlineArguments];
    bool aliased = false;
    for (int32_t i = 0; i < count; ++i) {
        values[i] = *args[i];
        aliased |= args[i] == result;
    }
    RValue held;
    held.kind = VALUE_UNDEFINED;
    if (aliased) [[unlikely]]
        RValue_CopyConstruct(&held, result);
    MakeUndefined(result);
    {
        CurrentBuiltinScope scope(entry);
        entry->handler(result, self, other, count, count > 0 ? values : nullptr);
    }
    RValue_Release(&held);
    return result;
}

RValue* CallExtensionFunction(CInstance*, CInstance*, RValue* result, int32_t, int32_t id, RValue**)
{
    const int32_t index = id - kExtensionIdBase;
    if (id < kExtensionIdBase || index >= Extension_GetFunctionCount())
        ReportRuntimeError("call of unknown extension function %d (no extension function is loaded)", id);
    return result;
}

RValue* CallMethodValue(CInstance* self, CInstance* other, RValue* result, int32_t argc, const RValue* callee,
                        RValue** args)
{
    const int32_t count = CheckedCount(argc, args);
    const uint32_t kind = RValue_GetKind(callee);
    if (kind == VALUE_REF && static_cast<int32_t>(static_cast<uint64_t>(callee->i64) >> 32) != kRefTypeScript) {
        ReportNotAMethod();
        return result;
    }
    if (kind == VALUE_REF || IsNumberKind(kind)) {
        const int32_t id = RValue_ToInt32(callee);
        const CScript* script = id >= kScriptIdBase ? Script_Get(id - kScriptIdBase) : nullptr;
        const bool builtin = id >= 0 && id < BuiltinFunction_GetCount();
        const CompiledScriptFunction function = script != nullptr ? script->Function() : nullptr;
        if (!builtin && function == nullptr) {
            ReportRuntimeError("attempting to call invalid function with script index %d", id);
            ReportNotAMethod();
            return result;
        }
        // The method value that method(undefined, id) makes is unbound, so it
        // runs on the caller's self: call it without making it.
        if (builtin)
            return CallBuiltinByIndex(self, other, result, count, id, args);
        MakeUndefined(result);
        function(self, other, result, count, args);
        return result;
    }
    if (kind != VALUE_OBJECT || callee->obj == nullptr || callee->obj->m_kind != OBJECT_KIND_METHOD) {
        ReportNotAMethod();
        return result;
    }
    auto* method = static_cast<CScriptRef*>(callee->obj);
    MakeUndefined(result);
    if (method->m_compiledFunction != nullptr) {
        CInstance* runSelf = self;
        if (RValue_GetKind(&method->m_boundSelf) == VALUE_OBJECT && method->m_boundSelf.obj != nullptr)
            runSelf = reinterpret_cast<CInstance*>(method->m_boundSelf.obj);
        method->m_compiledFunction(runSelf, other, result, count, args);
        return result;
    }
    ArgumentCopies copies(count, args, true);
    Method_Invoke(reinterpret_cast<KZObjectBase*>(self), reinterpret_cast<KZObjectBase*>(other), result, method, count,
                  copies.Values());
    return result;
}

void RValue_NewStruct(RValue* value) { JS_NewObject(value); }

void RValue_NewMethodObject(RValue* value)
{
    CScriptRef* method = CScriptRef_Create();
    JS_SetStandardHooks(method);
    value->obj = method;
    value->flags = 0;
    value->kind = VALUE_OBJECT;
}

void RValue_MakeMethod(RValue* value, CompiledScriptFunction fn, KZObjectBase* boundSelf)
{
    RValue_NewMethodObject(value);
    auto* method = static_cast<CScriptRef*>(value->obj);
    if (boundSelf != nullptr) {
        RValue_InitObject(&method->m_boundSelf, boundSelf);
        method->m_boundSelf.flags = 0;
        GC_WriteBarrier(method, boundSelf);
    }
    method->m_compiledFunction = fn;
    CScript* script = fn != nullptr ? Script_FindByFunction(fn) : nullptr;
    if (script == nullptr)
        return;
    if (script->IsConstructor())
        method->m_flags |= kMethodFlagConstructor;
    if (script->m_staticObject == nullptr) {
        script->m_staticObject = Method_CreateStaticObject();
        script->m_staticObject->m_className = script->m_name;
    }
    method->m_staticObject = script->m_staticObject;
    GC_WriteBarrier(method, script->m_staticObject);
}

KZObjectBase* Method_CreateStaticObject()
{
    KZObjectBase* object = KZObjectBase_Allocate(0, kSlotKindUnset, OBJECT_KIND_STRUCT, false);
    JS_InitPlainStruct(object);
    object->m_className = "[[Method]]";
    GC_AddRoot(object);
    return object;
}

KZObjectBase* Method_StaticObjectOf(int32_t id)
{
    if (id < kScriptIdBase)
        return nullptr;
    const int32_t index = id - kScriptIdBase;
    if (KZObjectBase** cached = StaticObjectCache().Find(index))
        return *cached;
    KZObjectBase* found = nullptr;
    if (CScript* script = Script_Get(index)) {
        if (script->m_staticObject == nullptr)
            script->m_staticObject = Method_CreateStaticObject();
        found = script->m_staticObject;
    } else if (CCode* code = Code_FindByCodeIndex(index)) {
        found = code->GetStaticObject();
    }
    // An answer of none is not kept: the code may exist later.
    if (found != nullptr)
        StaticObjectCache().Insert(index, found);
    return found;
}

void Method_ForgetStaticObjects() { StaticObjectCache().Clear(); }

void Function_ToStringNative(RValue* result, CInstance* self, CInstance*, int32_t, RValue*)
{
    const char* name = nullptr;
    auto* object = reinterpret_cast<KZObjectBase*>(self);
    if (object != nullptr && object->m_kind == OBJECT_KIND_METHOD) {
        const auto* method = static_cast<const CScriptRef*>(object);
        if (method->m_compiledFunction != nullptr) {
            if (const CScript* script = Script_FindByFunction(method->m_compiledFunction))
                name = ScriptDisplayName(script);
        }
    }
    char text[1024];
    if (name != nullptr && name[0] != '\0')
        std::snprintf(text, sizeof text, "function %s", name);
    else
        std::snprintf(text, sizeof text, "function");
    RValue_SetStringCopy(result, text);
}

const uint8_t* VM_DecodeOperand(RValue* value, int32_t type, const uint8_t* position)
{
    switch (type) {
    case VM_OPERAND_DOUBLE: {
        double real;
        std::memcpy(&real, position, sizeof real);
        value->real = real;
        value->kind = VALUE_REAL;
        return position + 8;
    }
    case VM_OPERAND_FLOAT: {
        float real;
        std::memcpy(&real, position, sizeof real);
        value->real = real;
        value->kind = VALUE_REAL;
        return position + 4;
    }
    case VM_OPERAND_INT32:
    case VM_OPERAND_BOOL: {
        int32_t integer;
        std::memcpy(&integer, position, sizeof integer);
        value->real = integer;
        value->kind = type == VM_OPERAND_BOOL ? VALUE_BOOL : VALUE_REAL;
        return position + 4;
    }
    case VM_OPERAND_INT64: {
        int64_t integer;
        std::memcpy(&integer, position, sizeof integer);
        value->real = static_cast<double>(integer);
        value->kind = VALUE_REAL;
        return position + 8;
    }
    case VM_OPERAND_VALUE:
        std::memcpy(value, position, sizeof(RValue));
        return position + sizeof(RValue);
    case VM_OPERAND_STRING: {
        StringRecord* record;
        std::memcpy(&record, position, sizeof record);
        value->str = record;
        value->kind = VALUE_STRING;
        return position + sizeof record;
    }
    case VM_OPERAND_UNDEFINED:
        value->i64 = 0;
        value->kind = VALUE_UNDEFINED;
        return position;
    default:
        return position;
    }
}

void SilentConsole_Printf(const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    StartupConsole->Output("%s", text);
}
