#include "engine/vm/builtin_args.h"

#include <cstring>

#include "engine/runtime/array_record.h"
#include "engine/runtime/conversions.h"
#include "engine/runtime/js_to_number.h"
#include "engine/runtime/nursery.h"
#include "engine/runtime/object_base.h"
#include "engine/runtime/ref_types.h"
#include "engine/runtime/string_record.h"
#include "engine/runtime/value_text.h"
#include "engine/vm/builtin_registry.h"
#include "engine/vm/current_builtin.h"
#include "engine/runtime/runtime_error.h"
#include "engine/vm/script_table.h"

namespace {

constexpr int32_t kTemporaryTextBytes = 16;

void ReportIncorrectType(int32_t n, const RValue* value, const char* expecting)
{
    ReportRuntimeError("%s argument %d incorrect type (%s) expecting a %s", Builtin_CurrentName(), n + 1,
                       RValue_KindName(value), expecting);
}

bool StartsWithDigit(const RValue* value)
{
    const char* text = value->str != nullptr ? value->str->text : nullptr;
    return text != nullptr && text[0] >= '0' && text[0] <= '9';
}

// KZGF also takes a negative number's text.
bool StartsWithDigitOrMinusDigit(const RValue* value)
{
    if (StartsWithDigit(value))
        return true;
    const char* text = value->str != nullptr ? value->str->text : nullptr;
    return text != nullptr && text[0] == '-' && text[1] >= '0' && text[1] <= '9';
}

// The script number form of a digit string or an object; 0 when it has none.
RValue NumberForm(const RValue* value, bool keepInt64)
{
    RValue number;
    number.flags = 0;
    number.real = 0.0;
    number.kind = VALUE_REAL;
    JS_ToNumber(&number, value, keepInt64);
    return number;
}

bool GetBool(const RValue* v, int32_t n)
{
    switch (RValue_GetKind(v)) {
    case VALUE_REAL:
        return v->real > 0.5;
    case VALUE_BOOL:
        return v->real != 0.0;
    case VALUE_INT32:
    case VALUE_REF:
        return v->i32 > 0;
    case VALUE_INT64:
        return v->i64 > 0;
    case VALUE_PTR:
    case VALUE_OBJECT:
        return v->ptr != nullptr;
    case VALUE_UNDEFINED:
        return false;
    case VALUE_STRING:
        if (StartsWithDigit(v)) {
            const RValue number = NumberForm(v, false);
            return GetBool(&number, n);
        }
        break;
    default:
        break;
    }
    ReportIncorrectType(n, v, "Boolean (KZGB)");
    return false;
}

float GetFloat(const RValue* v, int32_t n)
{
    switch (RValue_GetKind(v)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        return static_cast<float>(v->real);
    case VALUE_INT32:
    case VALUE_REF:
        return static_cast<float>(v->i32);
    case VALUE_INT64:
        return static_cast<float>(v->i64);
    case VALUE_STRING:
        if (!StartsWithDigitOrMinusDigit(v))
            break;
        [[fallthrough]];
    case VALUE_OBJECT: {
        const RValue number = NumberForm(v, false);
        return GetFloat(&number, n);
    }
    default:
        break;
    }
    ReportIncorrectType(n, v, "Number (KZGF)");
    return 0.0f;
}

double GetReal(const RValue* v, int32_t n)
{
    switch (RValue_GetKind(v)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        return v->real;
    case VALUE_INT32:
    case VALUE_REF:
        return static_cast<double>(v->i32);
    case VALUE_INT64:
        return static_cast<double>(v->i64);
    case VALUE_STRING:
        if (!StartsWithDigit(v))
            break;
        [[fallthrough]];
    case VALUE_OBJECT: {
        const RValue number = NumberForm(v, false);
        return GetReal(&number, n);
    }
    default:
        break;
    }
    ReportIncorrectType(n, v, "Number (KZGR)");
    return 0.0;
}

int32_t GetInt32(const RValue* v, int32_t n)
{
    switch (RValue_GetKind(v)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        return static_cast<int32_t>(static_cast<uint32_t>(Real_TruncateToInt64(v->real)));
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_REF:
        return static_cast<int32_t>(static_cast<uint32_t>(v->i64));
    case VALUE_STRING:
        if (!StartsWithDigit(v))
            break;
        [[fallthrough]];
    case VALUE_OBJECT: {
        const RValue number = NumberForm(v, false);
        return GetInt32(&number, n);
    }
    default:
        break;
    }
    ReportIncorrectType(n, v, "Number (KZGI32)");
    return 0;
}

uint32_t GetUInt32(const RValue* v, int32_t n)
{
    switch (RValue_GetKind(v)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        if (v->real < 0.0)
            return static_cast<uint32_t>(Real_TruncateToInt32(v->real));
        return static_cast<uint32_t>(Real_TruncateToInt64(v->real));
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_REF:
        return static_cast<uint32_t>(v->i64);
    case VALUE_STRING:
        if (!StartsWithDigit(v))
            break;
        [[fallthrough]];
    case VALUE_OBJECT: {
        const RValue number = NumberForm(v, false);
        return GetUInt32(&number, n);
    }
    default:
        break;
    }
    ReportIncorrectType(n, v, "Number (KZGU32)");
    return 0;
}

int64_t GetInt64(const RValue* v, int32_t n)
{
    switch (RValue_GetKind(v)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        return Real_TruncateToInt64(v->real);
    case VALUE_INT32:
    case VALUE_REF:
        return v->i32;
    case VALUE_INT64:
        return v->i64;
    case VALUE_STRING:
        if (!StartsWithDigit(v))
            break;
        [[fallthrough]];
    case VALUE_OBJECT: {
        const RValue number = NumberForm(v, true);
        return GetInt64(&number, n);
    }
    default:
        break;
    }
    ReportIncorrectType(n, v, "Number");
    return 0;
}

bool IsPrintable(uint32_t kind)
{
    switch (kind) {
    case VALUE_REAL:
    case VALUE_ARRAY:
    case VALUE_PTR:
    case VALUE_UNDEFINED:
    case VALUE_OBJECT:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL:
    case VALUE_REF:
        return true;
    default:
        return false;
    }
}

// The value's text in a scratch-area block of the printing buffer's size.
const char* PrintToScratch(const RValue* value)
{
    PrintBuffer text(kTemporaryTextBytes);
    text.Append(value);
    auto* copy = static_cast<char*>(Nursery_Alloc(text.Capacity()));
    if (copy == nullptr)
        return "";
    std::memcpy(copy, text.Text(), std::strlen(text.Text()) + 1);
    return copy;
}

// The entry of the `method` built-in, looked up again whenever the table
// has changed under the remembered index.
const BuiltinFunction* MethodBuiltin()
{
    static int32_t s_index = -1;
    const BuiltinFunction* entry = BuiltinFunction_Get(s_index);
    if (entry == nullptr || entry->name == nullptr || std::strcmp(entry->name, "method") != 0) {
        s_index = BuiltinFunction_FindIndex("method");
        entry = BuiltinFunction_Get(s_index);
    }
    return entry;
}

} // namespace

bool KZGB(const RValue* args, int32_t n) { return GetBool(&args[n], n); }
float KZGF(const RValue* args, int32_t n) { return GetFloat(&args[n], n); }
double KZGR_Convert(const RValue* args, int32_t n) { return GetReal(&args[n], n); }
int32_t KZGI32(const RValue* args, int32_t n) { return GetInt32(&args[n], n); }
uint32_t KZGU32(const RValue* args, int32_t n) { return GetUInt32(&args[n], n); }
int64_t Arg_GetInt64(const RValue* args, int32_t n) { return GetInt64(&args[n], n); }

int64_t Arg_GetNumberOrPtr(const RValue* args, int32_t n)
{
    const RValue* v = &args[n];
    switch (RValue_GetKind(v)) {
    case VALUE_REAL:
        return Real_TruncateToInt64(v->real);
    case VALUE_PTR:
    case VALUE_INT64:
        return v->i64;
    case VALUE_INT32:
    case VALUE_REF:
        return v->i32;
    default:
        ReportIncorrectType(n, v, "Number or Pointer");
        return -1;
    }
}

const char* KZGS(const RValue* args, int32_t n)
{
    const RValue* v = &args[n];
    const uint32_t kind = RValue_GetKind(v);
    if (kind == VALUE_STRING)
        return v->str != nullptr && v->str->text != nullptr ? v->str->text : "";
    if (IsPrintable(kind))
        return PrintToScratch(v);
    ReportIncorrectType(n, v, "String (KZGS)");
    return "";
}

void* Arg_GetPointer(const RValue* args, int32_t n)
{
    const RValue* v = &args[n];
    if (RValue_GetKind(v) == VALUE_PTR)
        return v->ptr;
    ReportIncorrectType(n, v, "Pointer");
    return nullptr;
}

KZObjectBase* Arg_GetStruct(const RValue* args, int32_t n)
{
    const RValue* v = &args[n];
    if (RValue_GetKind(v) == VALUE_OBJECT && (v->obj == nullptr || v->obj->m_kind != OBJECT_KIND_INSTANCE))
        return v->obj;
    ReportRuntimeError("%s argument %d incorrect type (%s) needs to be a struct", Builtin_CurrentName(), n + 1,
                       RValue_KindName(v));
    return nullptr;
}

ArrayRecord* Arg_GetArray(const RValue* args, int32_t n, bool refuseImmutable)
{
    const RValue* v = &args[n];
    if (RValue_GetKind(v) != VALUE_ARRAY) {
        ReportRuntimeError("%s :: argument %d is not an array", Builtin_CurrentName(), n);
        return nullptr;
    }
    if (refuseImmutable && v->arr != nullptr && (v->arr->flags & kArrayFlagImmutable) != 0) {
        ReportRuntimeError("%s :: argument %d cannot be an immutable array", Builtin_CurrentName(), n);
        return nullptr;
    }
    return v->arr;
}

RValue* Arg_GetMethod(RValue* args, int32_t n, CInstance* self, CInstance* other)
{
    RValue* v = &args[n];
    if (!RValue_IsMethodOrScriptIndex(v)) {
        ReportRuntimeError("%s :: argument %d is neither a method or a function", Builtin_CurrentName(), n);
        return nullptr;
    }
    if (v->kind == VALUE_OBJECT)
        return v;
    auto* method = static_cast<RValue*>(Nursery_Alloc(sizeof(RValue)));
    if (method == nullptr)
        return nullptr;
    method->i64 = 0;
    method->flags = 0;
    method->kind = VALUE_UNDEFINED;
    RValue callArgs[2];
    callArgs[0].i64 = 0;
    callArgs[0].flags = 0;
    callArgs[0].kind = VALUE_UNDEFINED;
    callArgs[1].flags = 0;
    RValue_InitReal(&callArgs[1], static_cast<double>(RValue_ToInt32(v)));
    // Without the `method` built-in (not registered yet) the value stays
    // undefined, which no call accepts.
    if (const BuiltinFunction* entry = MethodBuiltin(); entry != nullptr && entry->handler != nullptr)
        entry->handler(method, self, other, 2, callArgs);
    return method;
}

void Arg_RequireInstance(CInstance* self)
{
    // Built-ins receive any self object through the instance pointer (a
    // struct when called as a method), so it is read as the object base.
    const auto* object = reinterpret_cast<const KZObjectBase*>(self);
    if (object == nullptr || object->m_kind != OBJECT_KIND_INSTANCE)
        ReportRuntimeError("%s() must be called in an instance context", Builtin_CurrentName());
}

int32_t Arg_GetRefIndex(const RValue* args, int32_t n, int32_t refType, bool quiet)
{
    const RValue* v = &args[n];
    switch (RValue_GetKind(v)) {
    case VALUE_REF: {
        const int32_t actual = RefValue_Type(v->i64);
        if (actual == refType)
            return RefValue_Index(v->i64);
        if (!quiet)
            ReportRuntimeError("%s argument %d incorrect type (%s) expecting a %s", Builtin_CurrentName(), n + 1,
                               RefType_Name(actual), RefType_Name(refType));
        return -1;
    }
    case VALUE_UNDEFINED:
    case VALUE_OBJECT:
        if (!quiet)
            ReportIncorrectType(n, v, RefType_Name(refType));
        return -1;
    default:
        return KZGI32(args, n);
    }
}

int32_t Arg_GetHandleIndex(const RValue* args, int32_t n, int32_t refType, int32_t maximum, void* const* table,
                           bool skipCheck, bool quiet)
{
    const int32_t index = Arg_GetRefIndex(args, n, refType, quiet);
    if (skipCheck)
        return index;
    if (index < 0 || index >= maximum || (table != nullptr && table[index] == nullptr))
        ReportRuntimeError("%s argument %d invalid reference to (%s) - requested %d max is %d", Builtin_CurrentName(),
                           n + 1, RefType_Name(refType), index, maximum);
    return index;
}

int32_t Arg_GetHandleChecked(const RValue* args, int32_t n, int32_t refType, HandleValidityTest test,
                             bool skipCheck, bool quiet)
{
    const int32_t index = Arg_GetRefIndex(args, n, refType, quiet);
    if (skipCheck || test == nullptr)
        return index;
    if (!test(index))
        ReportRuntimeError("%s argument %d invalid reference to (%s) - requested %d", Builtin_CurrentName(), n + 1,
                           RefType_Name(refType), index);
    return index;
}

bool RValue_IsMethodOrScriptIndex(const RValue* value)
{
    if (value->kind == VALUE_OBJECT)
        return value->obj != nullptr && value->obj->m_kind == OBJECT_KIND_METHOD;
    switch (RValue_GetKind(value)) {
    case VALUE_REAL:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL:
        break;
    case VALUE_REF:
        if (RefValue_Type(value->i64) != kRefTypeScript)
            return false;
        break;
    default:
        return false;
    }
    const int32_t id = RValue_ToInt32(value);
    if (id < 0)
        return false;
    if (id < BuiltinFunction_GetCount())
        return true;
    return id >= kScriptIdBase && Script_Exists(id - kScriptIdBase);
}
