#include "engine/corelib/math_methods.h"

#include <algorithm>
#include <vector>

#include "engine/corelib/math_family.h"
#include "engine/world/objects.h"
#include "engine/runtime/array_record.h"
#include "engine/runtime/conversions.h"
#include "engine/runtime/gc_owner.h"
#include "engine/world/instance.h"
#include "engine/runtime/js_conversions.h"
#include "engine/runtime/object_base.h"
#include "engine/runtime/object_kinds.h"
#include "engine/runtime/object_prototypes.h"
#include "engine/runtime/ref_types.h"
#include "engine/vm/builtin_args.h"
#include "engine/vm/builtin_registry.h"
#include "engine/vm/code.h"
#include "engine/vm/entry_points.h"
#include "engine/runtime/runtime_error.h"
#include "engine/vm/script_table.h"

IntPtrHashMap g_BuiltinMethodCache;

namespace {

constexpr int32_t kInitialCacheSize = 8;
// The self id that `method` takes as "no self".
constexpr int32_t kUnboundSelfId = -16;
constexpr uint32_t kMethodValueFlags = 1;

// A 32-bit integer mix (the finaliser of MurmurHash3), with bit 31 cleared;
// 0 is kept free for empty entries.
int32_t HashKey(int32_t key)
{
    uint32_t h = static_cast<uint32_t>(key);
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    h ^= h >> 16;
    h &= 0x7FFFFFFFu;
    return h == 0 ? 1 : static_cast<int32_t>(h);
}

} // namespace

void IntPtrHashMap::Init()
{
    if (m_size <= 0)
        m_size = kInitialCacheSize;
    m_mask = m_size - 1;
    m_threshold = static_cast<int32_t>(m_size * 0.6);
    m_count = 0;
    m_entries.assign(static_cast<size_t>(m_size), Entry{nullptr, 0, 0});
}

void IntPtrHashMap::Clear()
{
    m_size = m_count = m_mask = m_threshold = 0;
    m_entries.clear();
}

void IntPtrHashMap::Insert(int32_t key, void* value)
{
    if (m_entries.empty())
        Init();
    if (m_count > m_threshold) {
        std::vector<Entry> old = std::move(m_entries);
        m_size *= 2;
        Init();
        for (const Entry& entry : old) {
            if (entry.hash > 0)
                Insert(entry.key, entry.value);
        }
    }
    Entry moving{value, key, HashKey(key)};
    int32_t position = moving.hash & m_mask;
    int32_t travelled = 0;
    for (;;) {
        Entry& slot = m_entries[static_cast<size_t>(position)];
        if (slot.hash == 0) {
            slot = moving;
            ++m_count;
            return;
        }
        if (slot.hash == moving.hash && slot.key == moving.key) {
            slot.value = moving.value;
            return;
        }
        const int32_t distance = (m_size + position - (slot.hash & m_mask)) & m_mask;
        if (distance < travelled) {
            std::swap(slot, moving);
            travelled = distance;
        }
        position = (position + 1) & m_mask;
        ++travelled;
    }
}

void* IntPtrHashMap::Find(int32_t key) const
{
    if (m_entries.empty())
        return nullptr;
    const int32_t hash = HashKey(key);
    int32_t position = hash & m_mask;
    for (int32_t travelled = 0; travelled <= m_size; ++travelled) {
        const Entry& slot = m_entries[static_cast<size_t>(position)];
        if (slot.hash == 0)
            return nullptr;
        if (travelled > ((m_size + position - (slot.hash & m_mask)) & m_mask))
            return nullptr;
        if (slot.hash == hash && slot.key == key)
            return slot.value;
        position = (position + 1) & m_mask;
    }
    return nullptr;
}

void Method_ForgetCache() { g_BuiltinMethodCache.Clear(); }

KZObjectBase* Method_GetPrototype() { return JS_GetMethodPrototype(); }

namespace {

CScriptRef* AsMethod(const RValue* value)
{
    if (value->kind != VALUE_OBJECT || value->obj == nullptr || value->obj->m_kind != OBJECT_KIND_METHOD)
        return nullptr;
    return static_cast<CScriptRef*>(value->obj);
}

void SetObject(RValue* result, KZObjectBase* object, uint32_t flags)
{
    result->obj = object;
    result->flags = flags;
    result->kind = VALUE_OBJECT;
}

void Bind(CScriptRef* method, KZObjectBase* self)
{
    method->m_boundSelf.flags = 0;
    RValue_InitObject(&method->m_boundSelf, self);
    GC_WriteBarrier(method, self);
}

// A cached method is handed out only while it is still a root that calls
// the function the id names (a cache kept across a release of the roots
// would otherwise point at freed objects).
CScriptRef* CachedMethod(int32_t id)
{
    auto* cached = static_cast<CScriptRef*>(g_BuiltinMethodCache.Find(id));
    if (cached == nullptr || !GC_IsRoot(cached) || cached->m_kind != OBJECT_KIND_METHOD)
        return nullptr;
    if ((id & 0xFFFFFF) < BuiltinFunction_GetCount()) {
        const BuiltinFunction* entry = BuiltinFunction_Get(id & 0xFFFFFF);
        return entry != nullptr && cached->m_nativeFunction == entry->handler ? cached : nullptr;
    }
    const CScript* script = id < kScriptIdBase ? Script_FindByCodeIndex(id) : Script_Get(id - kScriptIdBase);
    if (script == nullptr)
        return nullptr;
    const bool same = script->GetCode() != nullptr ? cached->m_script == script
                                                   : cached->m_compiledFunction == script->Function();
    return same ? cached : nullptr;
}

void CacheMethod(int32_t id, CScriptRef* method)
{
    GC_AddRoot(method);
    g_BuiltinMethodCache.Insert(id, method);
}

// Step 5 of `method`: a new method value for a script.
void MakeScriptMethod(RValue* result, CScript* script, KZObjectBase* self)
{
    RValue_NewMethodObject(result);
    auto* method = static_cast<CScriptRef*>(result->obj);
    method->m_className = "method";
    KZObjectBase* staticObject = script->m_staticObject;
    if (staticObject == nullptr && script->GetCode() != nullptr)
        staticObject = script->GetCode()->GetStaticObject();
    if (staticObject == nullptr) {
        staticObject = Method_CreateStaticObject();
        staticObject->m_className = script->m_name;
    }
    script->m_staticObject = staticObject;
    KZObjectBase* prototype = Method_GetPrototype();
    method->m_prototype = prototype;
    GC_WriteBarrier(method, prototype);
    method->m_staticObject = staticObject;
    GC_WriteBarrier(method, staticObject);
    if (script->IsConstructor())
        method->m_flags |= kObjectFlagConstructible;
    if (self != nullptr)
        Bind(method, self);
    if (script->GetCode() != nullptr)
        method->m_script = script;
    else
        method->m_compiledFunction = script->Function();
}

void F_Method(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args)
{
    if (argc < 2)
        return;
    // 1. The self.
    KZObjectBase* boundSelf = nullptr;
    const RValue* selfValue = &args[0];
    if (RValue_GetKind(selfValue) == VALUE_OBJECT) {
        boundSelf = selfValue->obj;
    } else if (RValue_GetKind(selfValue) != VALUE_UNDEFINED) {
        const int32_t id = RValue_ToInt32(selfValue);
        if (id != kUnboundSelfId) {
            InstanceIterator iterator;
            iterator.Begin(id, self, other, false);
            boundSelf = iterator.CurrentObject();
            if (boundSelf == nullptr) {
                ReportRuntimeError("Unable to find instance for id %d", id);
                return;
            }
        }
    }

    // 2. A function object.
    const RValue* function = &args[1];
    if (RValue_GetKind(function) == VALUE_OBJECT) {
        CScriptRef* given = AsMethod(function);
        if (given == nullptr)
            return;
        CScript* script = static_cast<CScript*>(given->m_script);
        if (script == nullptr && given->m_compiledFunction != nullptr)
            script = Script_FindByFunction(given->m_compiledFunction);
        if (script == nullptr) {
            SetObject(result, given, kMethodValueFlags);
            return;
        }
        MakeScriptMethod(result, script, boundSelf);
        return;
    }

    // 3. A function id.
    const int32_t n = RValue_ToInt32(function);
    if (boundSelf == nullptr) {
        if (CScriptRef* cached = CachedMethod(n)) {
            SetObject(result, cached, kMethodValueFlags);
            return;
        }
    }
    if (n == -1)
        return;

    // 4. A built-in.
    if ((n & 0xFFFFFF) < BuiltinFunction_GetCount()) {
        const BuiltinFunction* entry = BuiltinFunction_Get(n & 0xFFFFFF);
        CScriptRef* method = JS_NewNativeFunction(entry->handler, entry->argumentCount, false);
        SetObject(result, method, kMethodValueFlags);
        if (boundSelf != nullptr)
            Bind(method, boundSelf);
        else
            CacheMethod(n, method);
        return;
    }
    if ((n & 0x1000000) != 0)
        return;
    CScript* script = n < kScriptIdBase ? Script_FindByCodeIndex(n) : Script_Get(n - kScriptIdBase);
    if (script == nullptr) {
        SetObject(result, nullptr, 0);
        return;
    }
    // 5. A script.
    MakeScriptMethod(result, script, boundSelf);
    if (boundSelf == nullptr)
        CacheMethod(n, static_cast<CScriptRef*>(result->obj));
}

// Argument values copied out of an array for one call, released on every way
// out (a callee's exception included).
class ArgumentCopies {
public:
    ArgumentCopies() = default;
    ArgumentCopies(const ArgumentCopies&) = delete;
    ArgumentCopies& operator=(const ArgumentCopies&) = delete;
    ~ArgumentCopies()
    {
        for (RValue& value : m_values)
            RValue_Release(&value);
    }
    void Add(const RValue* value)
    {
        RValue& copy = m_values.emplace_back();
        RValue_CopyConstruct(&copy, value);
    }
    int32_t Count() const { return static_cast<int32_t>(m_values.size()); }
    // Valid once every Add is done.
    RValue** Pointers()
    {
        m_pointers.clear();
        for (RValue& value : m_values)
            m_pointers.push_back(&value);
        return m_pointers.empty() ? nullptr : m_pointers.data();
    }

private:
    std::vector<RValue> m_values;
    std::vector<RValue*> m_pointers;
};

void F_MethodCall(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args)
{
    if (argc < 2)
        return;
    if (RValue_GetKind(&args[1]) != VALUE_ARRAY) {
        ReportRuntimeError("method_call : argument 1 must be an array");
        return;
    }
    ArrayRecord* record = args[1].arr;
    const int32_t length = record != nullptr ? record->length : 0;
    const int32_t offset = argc > 2 ? KZGI32(args, 2) : 0;
    int32_t count = argc > 3 ? KZGI32(args, 3) : length;
    int32_t start = std::min(offset < 0 ? length + offset : offset, length);
    // A start outside the array is brought to its nearest element, as the
    // array built-ins do.
    start = std::max(start, 0);
    // The arguments are copies taken with their references: the callee may
    // resize or free the array, which would leave pointers into it dangling.
    ArgumentCopies arguments;
    if (count >= 0) {
        if (start + static_cast<int64_t>(count) > length)
            count = length - start;
        for (int32_t i = 0; i < count; ++i)
            arguments.Add(&record->items[start + i]);
    } else if (length > 0) {
        start = std::min(start, length - 1);
        const int32_t number = start + static_cast<int64_t>(count) < 0 ? start + 1 : -count;
        for (int32_t i = 0; i < number; ++i)
            arguments.Add(&record->items[start - i]);
    }
    CallMethodValue(self, other, result, arguments.Count(), &args[0], arguments.Pointers());
}

void F_MethodGetIndex(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (argc < 1 || !JS_IsCallable(&args[0]))
        return;
    result->i64 = RefValue_Make(kRefTypeScript, Method_GetFunctionIndex(&args[0]));
    result->flags = 0;
    result->kind = VALUE_REF;
}

void F_MethodGetSelf(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (argc < 1 || !JS_IsCallable(&args[0]))
        return;
    const CScriptRef* method = AsMethod(&args[0]);
    if (method == nullptr || RValue_GetKind(&method->m_boundSelf) != VALUE_OBJECT || method->m_boundSelf.obj == nullptr)
        return;
    KZObjectBase* bound = method->m_boundSelf.obj;
    result->flags = 0;
    if (bound->m_kind == OBJECT_KIND_INSTANCE)
        RValue_InitReal(result, static_cast<double>(static_cast<CInstance*>(bound)->i_id));
    else
        RValue_InitObject(result, bound);
}

void F_WeakRefCreate(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (argc != 1) {
        ReportRuntimeError("incorrect number of arguments to weak_ref_create");
        return;
    }
    if (args[0].kind != VALUE_OBJECT || args[0].obj == nullptr) {
        ReportRuntimeError("invalid argument passed to weak_ref_create");
        return;
    }
    CWeakRef* weakRef = CWeakRef_Create();
    CWeakRef_SetTarget(weakRef, args[0].obj);
    KZObjectBase_AddWeakRef(args[0].obj, weakRef);
    result->flags = 0;
    RValue_InitObject(result, weakRef);
}

const CWeakRef* AsWeakRef(const RValue* value)
{
    if (RValue_GetKind(value) != VALUE_OBJECT || value->obj == nullptr || value->obj->m_kind != OBJECT_KIND_WEAKREF)
        return nullptr;
    return static_cast<const CWeakRef*>(value->obj);
}

void F_WeakRefAlive(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (argc != 1) {
        ReportRuntimeError("incorrect number of arguments to weak_ref_alive");
        return;
    }
    if (const CWeakRef* weakRef = AsWeakRef(&args[0])) {
        result->flags = 0;
        RValue_InitBool(result, weakRef->m_target != nullptr);
    }
}

void F_WeakRefAnyAlive(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (argc < 1 || argc > 3) {
        ReportRuntimeError("incorrect number of arguments to weak_ref_any_alive");
        return;
    }
    if (RValue_GetKind(&args[0]) != VALUE_ARRAY) {
        ReportRuntimeError("first argument to weak_ref_any_alive is not an array");
        return;
    }
    const ArrayRecord* record = args[0].arr;
    // An empty array needs no element storage; it simply has no range.
    if (record == nullptr || (record->items == nullptr && record->length > 0)) {
        ReportRuntimeError("array passed to weak_ref_any_alive is invalid");
        return;
    }
    const int32_t arrayLength = record->length;
    const int32_t offset = argc > 1 ? KZGI32(args, 1) : 0;
    const int32_t length = argc > 2 ? KZGI32(args, 2) : arrayLength;
    const int32_t start = std::max(offset, 0);
    if (start >= arrayLength)
        return;
    const int64_t n = offset < 0 ? static_cast<int64_t>(length) + offset : length;
    const int64_t looked = start + n < arrayLength ? n : arrayLength - start;
    if (looked <= 0)
        return;
    bool alive = false;
    bool invalid = false;
    for (int64_t i = start; i < start + looked; ++i) {
        const CWeakRef* weakRef = AsWeakRef(&record->items[i]);
        if (weakRef == nullptr)
            invalid = true;
        else if (weakRef->m_target != nullptr)
            alive = true;
    }
    if (invalid)
        return;
    result->flags = 0;
    RValue_InitBool(result, alive);
}

constexpr BuiltinBinding kBindings[] = {
    {"method", F_Method},
    {"method_get_index", F_MethodGetIndex},
    {"method_get_self", F_MethodGetSelf},
    {"method_call", F_MethodCall},
    {"weak_ref_create", F_WeakRefCreate},
    {"weak_ref_alive", F_WeakRefAlive},
    {"weak_ref_any_alive", F_WeakRefAnyAlive},
};

} // namespace

int32_t Method_GetFunctionIndex(const RValue* value)
{
    if (!JS_IsCallable(value))
        return -1;
    const CScriptRef* method = AsMethod(value);
    if (method == nullptr)
        return -1;
    if (method->m_script != nullptr || method->m_compiledFunction != nullptr) {
        for (int32_t i = Script_GetCount() - 1; i >= 0; --i) {
            const CScript* script = Script_Get(i);
            if (script == nullptr)
                continue;
            const bool match = script->GetCode() != nullptr ? method->m_script == script
                                                            : method->m_compiledFunction != nullptr &&
                                                                  script->Function() == method->m_compiledFunction;
            if (match)
                return i + kScriptIdBase;
        }
        return -1;
    }
    for (int32_t i = BuiltinFunction_GetCount() - 1; i >= 0; --i) {
        const BuiltinFunction* entry = BuiltinFunction_Get(i);
        if (entry != nullptr && method->m_nativeFunction != nullptr && entry->handler == method->m_nativeFunction)
            return i;
    }
    return -1;
}

BuiltinBindings MathMethods_Bindings() { return kBindings; }
