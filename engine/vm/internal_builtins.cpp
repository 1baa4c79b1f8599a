#include "engine/vm/internal_builtins.h"

#include <cstring>
#include <vector>

#include "engine/platform/console.h"
#include "engine/vm/vm_hooks.h"
#include "engine/runtime/array_owner.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/conversions.h"
#include "engine/runtime/gc_owner.h"
#include "engine/runtime/global_object.h"
#include "engine/runtime/method_call.h"
#include "engine/runtime/object_kinds.h"
#include "engine/runtime/object_prototypes.h"
#include "engine/runtime/slot_names.h"
#include "engine/runtime/strings.h"
#include "engine/runtime/value_text.h"
#include "engine/vm/builtin_args.h"
#include "engine/vm/builtin_registry.h"
#include "engine/vm/code.h"
#include "engine/vm/entry_points.h"
#include "engine/vm/exceptions.h"
#include "engine/runtime/runtime_error.h"
#include "engine/vm/script_table.h"

namespace {

constexpr uint32_t kMemberFlagsAll = kPropertyEnumerable | kPropertyConfigurable | kPropertyWritable;
constexpr size_t kScriptPrefixLength = sizeof "vsl_Script_" - 1;

KZObjectBase* AsObject(CInstance* instance) { return reinterpret_cast<KZObjectBase*>(instance); }

void SetObject(RValue* result, KZObjectBase* object)
{
    result->obj = object;
    result->flags = 0;
    result->kind = VALUE_OBJECT;
}

void SetUndefined(RValue* value)
{
    value->i64 = 0;
    value->flags = 0;
    value->kind = VALUE_UNDEFINED;
}

bool IsUnset(const RValue* value) { return RValue_GetKind(value) == VALUE_UNSET; }

bool HoldsObject(const RValue* value) { return RValue_GetKind(value) == VALUE_OBJECT && value->obj != nullptr; }

bool HoldsFunction(const RValue* value) { return HoldsObject(value) && value->obj->IsFunction(); }

// A reference error goes to the interpreter's handler; compiled code has
// none, so the report is dropped and the built-in carries on.
void ThrowReferenceError(const char*) {}

// The text of a value as "$PRINT" and "$FAIL" show it.
class ValueText {
public:
    explicit ValueText(const RValue* value) : m_buffer(256) { m_buffer.Append(value); }
    const char* Text() const { return m_buffer.Text(); }

private:
    PrintBuffer m_buffer;
};

// The constructor that argument 0 of "@@NewVSLObject@@" names: a function
// object, or a script id whose global of the script's name holds (or is
// given) the script's method.
RValue ConstructorValue(int32_t argc, RValue* args)
{
    if (argc <= 0) {
        RValue none;
        SetUndefined(&none);
        return none;
    }
    if (RValue_GetKind(&args[0]) == VALUE_OBJECT)
        return args[0];
    if (IsUnset(&args[0])) {
        ThrowReferenceError("Trying to find a constructor which does not exist");
        return args[0];
    }
    const int32_t id = KZGI32(args, 0);
    if (id < kScriptIdBase)
        return args[0];
    CScript* script = Script_Get(id - kScriptIdBase);
    if (script == nullptr || g_GlobalObject == nullptr || std::strlen(script->m_name) < kScriptPrefixLength)
        return args[0];
    const char* name = script->m_name + kScriptPrefixLength;
    const int32_t slotId = Variable_FindSlotId(name);
    if (slotId >= 0) {
        if (const RValue* slot = KZObjectBase_FindSlot(g_GlobalObject, slotId); slot != nullptr && !IsUnset(slot))
            return *slot;
    }
    RValue method;
    RValue_MakeMethod(&method, script->Function(), nullptr);
    RValue* slot = KZObjectBase_GetOrAddSlot(g_GlobalObject, Variable_SlotIdForName(name));
    if (slot == nullptr)
        return method;
    GCOwnerScope owner(g_GlobalObject);
    RValue_Assign(slot, &method);
    return *slot;
}

const CScript* ScriptOfFunction(const CScriptRef* function)
{
    if (function->m_script != nullptr)
        return static_cast<const CScript*>(function->m_script);
    if (function->m_compiledFunction != nullptr)
        return Script_FindByFunction(function->m_compiledFunction);
    return nullptr;
}

void F_NewVSLObject(RValue* result, CInstance* self, CInstance*, int32_t argc, RValue* args)
{
    JS_NewObject(result);
    KZObjectBase* object = result->obj;
    const RValue constructor = ConstructorValue(argc, args);
    if (!HoldsFunction(&constructor)) {
        ReportRuntimeError("Trying to construct something that isn't a function");
        return;
    }
    auto* function = static_cast<CScriptRef*>(constructor.obj);
    if ((function->m_flags & kObjectFlagConstructible) == 0) {
        ReportRuntimeError("target function for 'new' must be a constructor");
        return;
    }
    if (function->m_staticObject != nullptr) {
        object->m_prototype = function->m_staticObject;
        GC_WriteBarrier(object, function->m_staticObject);
    }
    GCOwnerScope owner(object);
    function->m_boundSelf.obj = object;
    GC_WriteBarrier(function, object);
    if (const CScript* script = ScriptOfFunction(function)) {
        object->m_className = script->m_name;
        if (object->m_prototype != nullptr)
            object->m_prototype->m_className = script->m_name;
    }
    std::vector<RValue*> pointers;
    for (int32_t i = 1; i < argc; ++i)
        pointers.push_back(&args[i]);
    RValue scratch;
    SetUndefined(&scratch);
    CallMethodValue(reinterpret_cast<CInstance*>(object), self, &scratch, argc - 1, &constructor,
                    pointers.empty() ? nullptr : pointers.data());
    RValue_Release(&scratch);
}

void F_NewVSLArray(RValue* result, CInstance* self, CInstance*, int32_t argc, RValue* args)
{
    ArrayRecord* record = ArrayRecord_Create();
    result->arr = record;
    result->flags = 0;
    result->kind = VALUE_ARRAY;
    if (record == nullptr)
        return;
    ArrayOwnerScope noOwner(nullptr);
    GCOwnerScope owner(AsObject(self));
    for (int32_t i = argc - 1; i >= 0; --i)
        ArrayRecord_SetGrow(result, &args[i], AsObject(self), i);
}

void F_This(RValue* result, CInstance* self, CInstance*, int32_t, RValue*) { SetObject(result, AsObject(self)); }

void F_Other(RValue* result, CInstance*, CInstance* other, int32_t, RValue*) { SetObject(result, AsObject(other)); }

void F_Global(RValue* result, CInstance*, CInstance*, int32_t, RValue*) { SetObject(result, g_GlobalObject); }

void F_GlobalScope(RValue* result, CInstance*, CInstance*, int32_t, RValue*) { SetObject(result, g_GlobalObject); }

void F_Null(RValue* result, CInstance*, CInstance*, int32_t, RValue*)
{
    result->i64 = 0;
    result->flags = 0;
    result->kind = VALUE_NULL;
}

void F_NullObject(RValue* result, CInstance*, CInstance*, int32_t, RValue*) { SetObject(result, nullptr); }

// Try records belong to the interpreter; compiled code guards its try
// blocks natively, so there is no record to push or pop here.
void F_TryHook(RValue*, CInstance*, CInstance*, int32_t, RValue*) {}
void F_TryUnhook(RValue*, CInstance*, CInstance*, int32_t, RValue*) {}
void F_FinishCatch(RValue*, CInstance*, CInstance*, int32_t, RValue*) {}
void F_FinishFinally(RValue*, CInstance*, CInstance*, int32_t, RValue*) {}

void F_Print(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (argc < 1)
        return;
    ValueText text(&args[0]);
    DebugConsole->Output("%s", text.Text());
}

void F_Fail(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (argc < 1) {
        ReportRuntimeErrorText("");
        return;
    }
    ValueText text(&args[0]);
    ReportRuntimeErrorText(text.Text());
}

void F_TypeOf(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    RValue none;
    SetUndefined(&none);
    RValue_InitStringCopy(result, InternalBuiltins_TypeName(argc > 0 ? &args[0] : &none));
}

void F_New(RValue* result, CInstance*, CInstance* other, int32_t argc, RValue* args)
{
    if (argc > 0 && HoldsFunction(&args[0])) {
        auto* function = static_cast<CScriptRef*>(args[0].obj);
        if (function->m_construct == nullptr) {
            ReportRuntimeError("Trying to construct something that does not have a constructor");
            return;
        }
        GCOwnerScope owner(function);
        function->m_construct(result, function, AsObject(other), argc - 1, argc > 1 ? &args[1] : nullptr);
        return;
    }
    if (argc > 0 && HoldsObject(&args[0]))
        ReportRuntimeError("Trying to construct something that isn't a function");
    else if (argc > 0 && IsUnset(&args[0]))
        ThrowReferenceError("Trying to find a constructor which does not exist");
    else
        ReportRuntimeError("Trying to construct something which isn't an object");
}

// The argument values are bitwise copies of the caller's (the caller keeps
// the references), so dropping the argument must not release it a second
// time: the caller's own store of undefined does that.
void F_Delete(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (argc > 0)
        SetUndefined(&args[0]);
    SetUndefined(result);
}

void F_InstanceOf(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    RValue missing;
    RValue_InitUnset(&missing);
    const RValue* constructor = argc > 0 ? &args[0] : &missing;
    const RValue* value = argc > 1 ? &args[1] : &missing;
    if (IsUnset(value))
        ThrowReferenceError("lhs of instanceof does not exist");
    if (IsUnset(constructor))
        ThrowReferenceError("rhs of instanceof does not exist");
    RValue_InitBool(result, false);
    if (RValue_GetKind(constructor) != VALUE_OBJECT) {
        ReportRuntimeError("Trying to look for instances of something which isn't an object");
        return;
    }
    if (constructor->obj == nullptr)
        return;
    if (!constructor->obj->IsFunction()) {
        ReportRuntimeError("Trying to find instances of something which isn't a function (2)");
        return;
    }
    auto* function = static_cast<CScriptRef*>(constructor->obj);
    if (function->m_hasInstance == nullptr) {
        ReportRuntimeError("Trying to find instances of something which isn't a function (1)");
        return;
    }
    const int32_t answer = function->m_hasInstance(function, value);
    if (answer == 2)
        ReportRuntimeError("Left-hand side of instanceof is not an object");
    else if (answer == 1)
        RValue_InitBool(result, true);
}

void F_GetInstance(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args)
{
    SetObject(result, argc > 0 ? g_VmHooks.firstInstanceOfTarget(self, other, KZGI32(args, 0)) : nullptr);
}

// An odd count leaves the last name without a value: that member becomes
// undefined.
void F_NewObject(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    JS_NewObject(result);
    KZObjectBase* object = result->obj;
    GCOwnerScope owner(object);
    for (int32_t k = 0; 2 * k < argc; ++k) {
        const char* name = RValue_StringText(&args[2 * k]);
        if (name == nullptr) {
            ReportRuntimeError("struct literal member name is not a string");
            continue;
        }
        RValue* slot = KZObjectBase_GetOrAddSlot(object, Variable_SlotIdForName(name));
        if (slot == nullptr)
            continue;
        RValue undefined;
        SetUndefined(&undefined);
        RValue_Assign(slot, 2 * k + 1 < argc ? &args[2 * k + 1] : &undefined);
        slot->flags = kMemberFlagsAll;
    }
}

void F_NewProperty(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    KZObjectBase* pair = KZObjectBase_Allocate(2, kSlotKindUnset, OBJECT_KIND_SCRIPT_PROPERTY, true);
    SetObject(result, pair);
    const int32_t sources[2] = {1, 0};  // the getter is argument 1, the setter argument 0
    for (int32_t slot = 0; slot < 2; ++slot) {
        const int32_t source = sources[slot];
        RValue* half = &pair->m_fixedSlots[slot];
        half->obj = source < argc && RValue_GetKind(&args[source]) == VALUE_OBJECT ? args[source].obj : nullptr;
        half->flags = 0;
        half->kind = half->obj != nullptr ? VALUE_ACCESSOR : VALUE_UNSET;
        if (half->obj != nullptr)
            GC_WriteBarrier(pair, half->obj);
    }
}

void F_CopyStatic(RValue*, CInstance* self, CInstance*, int32_t argc, RValue* args)
{
    if (argc < 1 || self == nullptr)
        return;
    int32_t index = KZGI32(args, 0);
    if (index >= kScriptIdBase)
        index -= kScriptIdBase;
    const CScript* script = Script_Get(index);
    if (script == nullptr)
        return;
    KZObjectBase* staticObject = Method_StaticObjectOf(index + kScriptIdBase);
    KZObjectBase* prototype = AsObject(self)->m_prototype;
    if (staticObject == nullptr || prototype == nullptr || prototype == staticObject)
        return;
    prototype->m_prototype = staticObject;
    GC_WriteBarrier(prototype, staticObject);
}

const BuiltinFunction kInternalBuiltins[] = {
    {"@@NewVSLObject@@", &F_NewVSLObject, 0},
    {"@@NewVSLArray@@", &F_NewVSLArray, 0},
    {"@@This@@", &F_This, 0},
    {"@@Global@@", &F_Global, 0},
    {"@@try_hook@@", &F_TryHook, 2},
    {"@@try_unhook@@", &F_TryUnhook, 0},
    {"@@throw@@", &F_Throw, 1},
    {"@@finish_catch@@", &F_FinishCatch, 0},
    {"@@finish_finally@@", &F_FinishFinally, 0},
    {"$PRINT", &F_Print, 1},
    {"$FAIL", &F_Fail, 1},
    {"$ERROR", &F_Fail, 1},
    {"ERROR", &F_Fail, 1},
    {"testFailed", &F_Fail, 1},
    {"@@typeof@@", &F_TypeOf, 1},
    {"@@new@@", &F_New, 1},
    {"@@delete@@", &F_Delete, 1},
    {"exception_unhandled_handler", &F_ExceptionUnhandledHandler, 1},
    {"@@instanceof@@", &F_InstanceOf, 2},
    {"@@Null@@", &F_Null, 0},
    {"@@NullObject@@", &F_NullObject, 0},
    {"@@Other@@", &F_Other, 0},
    {"@@GetInstance@@", &F_GetInstance, 1},
    {"@@GlobalScope@@", &F_GlobalScope, 0},
    {"@@NewObject@@", &F_NewObject, 0},
    {"@@NewProperty@@", &F_NewProperty, 0},
    {"@@CopyStatic@@", &F_CopyStatic, 1},
};

}  // namespace

const char* InternalBuiltins_TypeName(const RValue* value)
{
    switch (RValue_GetKind(value)) {
    case VALUE_REAL:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_REF:
        return "number";
    case VALUE_STRING:
        return "string";
    case VALUE_UNDEFINED:
    case VALUE_UNSET:
        return "undefined";
    case VALUE_OBJECT:
        return value->obj != nullptr && value->obj->IsFunction() ? "function" : "object";
    case VALUE_NULL:
        return "object";
    case VALUE_BOOL:
        return "boolean";
    default:
        return "[[unknown]]";
    }
}

void InternalBuiltins_Register()
{
    for (const BuiltinFunction& entry : kInternalBuiltins)
        BuiltinFunction_Register(entry.name, entry.handler, entry.argumentCount, true);
}
