#include "engine/runtime/conversions.h"

#include <cmath>
#include <cstdlib>

#include "engine/platform/crc32.h"
#include "engine/runtime/array_record.h"
#include "engine/runtime/js_to_number.h"
#include "engine/runtime/object_base.h"
#include "engine/runtime/string_parse.h"
#include "engine/runtime/string_record.h"
#include "engine/runtime/runtime_error.h"

namespace {

const char* const kKindNames[] = {
    "number", "string", "array", "ptr", "vec3", "undefined", "struct", "int32",
    "vec4", "vec44", "int64", "accessor", "null", "bool", "iterator", "ref",
};

// 2^63 as a double: the first magnitude beyond the signed 64-bit range.
constexpr double kTwoTo63 = 9223372036854775808.0;

const char* StringTextOrNull(const RValue* value) { return value->str != nullptr ? value->str->text : nullptr; }

// The object's number form (JS_ToNumber), as a value to convert again.
RValue ObjectAsNumber(const RValue* value)
{
    RValue number;
    number.flags = 0;
    number.real = 0.0;
    number.kind = VALUE_REAL;
    JS_ToNumber(&number, value, false);
    return number;
}

} // namespace

int64_t Real_TruncateToInt64(double value)
{
    if (!(value >= -kTwoTo63 && value < kTwoTo63))
        return INT64_MIN;
    return static_cast<int64_t>(value);
}

int32_t Real_TruncateToInt32(double value)
{
    if (!(value > -2147483649.0 && value < 2147483648.0))
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

const char* RValue_KindName(const RValue* value)
{
    if (value == nullptr)
        return "unknown";
    const uint32_t kind = RValue_GetKind(value);
    if (kind == VALUE_OBJECT)
        return value->obj != nullptr && value->obj->m_kind == OBJECT_KIND_METHOD ? "method" : "struct";
    if (kind < sizeof kKindNames / sizeof kKindNames[0])
        return kKindNames[kind];
    return "unknown";
}

double RValue_ToReal(const RValue* value)
{
    switch (RValue_GetKind(value)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        return value->real;
    case VALUE_STRING: {
        const char* text = StringTextOrNull(value);
        if (text == nullptr)
            return 0.0;
        double parsed = 0.0;
        if (!String_ParseNumber(text, &parsed))
            ReportRuntimeError("unable to convert string \"%s\" to number", text);
        return parsed;
    }
    case VALUE_OBJECT: {
        const RValue number = ObjectAsNumber(value);
        return RValue_ToReal(&number);
    }
    case VALUE_INT32:
    case VALUE_REF:
        return static_cast<double>(value->i32);
    case VALUE_INT64:
        return static_cast<double>(value->i64);
    case VALUE_UNSET:
        ReportRuntimeError("REAL argument is unset");
        return 0.0;
    default:
        ReportRuntimeError("REAL argument incorrect type %s", RValue_KindName(value));
        return 0.0;
    }
}

bool RValue_ToBool(const RValue* value)
{
    switch (RValue_GetKind(value)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        return value->real > 0.5;
    case VALUE_STRING: {
        const char* text = StringTextOrNull(value);
        if (text == nullptr)
            return false;
        bool parsed = false;
        if (!String_ParseBool(text, &parsed)) {
            ReportRuntimeError("unable to convert string \"%s\" to bool", text);
            return false;
        }
        return parsed;
    }
    case VALUE_ARRAY:
        ReportRuntimeError("bool argument is array");
        return false;
    case VALUE_PTR:
    case VALUE_OBJECT:
        return value->ptr != nullptr;
    case VALUE_INT32:
    case VALUE_REF:
        return value->i32 > 0;
    case VALUE_INT64:
        return value->i64 > 0;
    case VALUE_UNDEFINED:
        return false;
    case VALUE_UNSET:
        ReportRuntimeError("bool argument is unset");
        return false;
    default:
        ReportRuntimeError("bool argument incorrect type %d", static_cast<int>(RValue_GetKind(value)));
        return false;
    }
}

int32_t RValue_ToInt32(const RValue* value)
{
    switch (RValue_GetKind(value)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        return Real_TruncateToInt32(value->real);
    case VALUE_STRING: {
        const char* text = StringTextOrNull(value);
        if (text == nullptr)
            return 0;
        int32_t parsed = 0;
        if (!String_ParseInt32(text, &parsed))
            ReportRuntimeError("unable to convert string \"%s\" to integer", text);
        return parsed;
    }
    case VALUE_ARRAY:
        ReportRuntimeError("I32 argument is array");
        return 0;
    case VALUE_PTR:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_REF:
        return static_cast<int32_t>(static_cast<uint32_t>(value->i64));
    case VALUE_UNDEFINED:
        ReportRuntimeError("I32 argument is undefined");
        return 0;
    case VALUE_OBJECT: {
        const RValue number = ObjectAsNumber(value);
        return RValue_ToInt32(&number);
    }
    case VALUE_UNSET:
        ReportRuntimeError("I32 argument is unset");
        return 0;
    default:
        ReportRuntimeError("I32 argument incorrect type %d", static_cast<int>(RValue_GetKind(value)));
        return 0;
    }
}

int64_t RValue_ToInt64(const RValue* value)
{
    switch (RValue_GetKind(value)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        if (std::isnan(value->real))
            return 0;
        if (std::isinf(value->real))
            return value->real > 0 ? INT64_MAX : INT64_MIN;
        return Real_TruncateToInt64(value->real);
    case VALUE_STRING: {
        const char* text = StringTextOrNull(value);
        if (text == nullptr)
            return 0;
        int64_t parsed = 0;
        if (!String_ParseInt64(text, &parsed))
            ReportRuntimeError("unable to convert string \"%s\" to int64", text);
        return parsed;
    }
    case VALUE_ARRAY:
        ReportRuntimeError("INT64 argument is array");
        return 0;
    case VALUE_PTR:
    case VALUE_INT64:
        return value->i64;
    case VALUE_INT32:
    case VALUE_REF:
        return value->i32;
    case VALUE_UNDEFINED:
        ReportRuntimeError("I64 argument is undefined");
        return 0;
    case VALUE_OBJECT: {
        const RValue number = ObjectAsNumber(value);
        return RValue_ToInt64(&number);
    }
    case VALUE_UNSET:
        ReportRuntimeError("I64 argument is unset");
        return 0;
    default:
        ReportRuntimeError("I64 argument incorrect type %d", static_cast<int>(RValue_GetKind(value)));
        return 0;
    }
}

int64_t RValue_ToPointer(const RValue* value)
{
    switch (RValue_GetKind(value)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        return Real_TruncateToInt64(value->real);
    case VALUE_STRING: {
        const char* text = StringTextOrNull(value);
        return text != nullptr ? static_cast<int64_t>(std::strtoull(text, nullptr, 16)) : 0;
    }
    case VALUE_ARRAY:
    case VALUE_PTR:
    case VALUE_OBJECT:
    case VALUE_INT64:
        return value->i64;
    case VALUE_INT32:
    case VALUE_REF:
        return value->i32;
    case VALUE_UNDEFINED:
        ReportRuntimeError("PTR argument is undefined");
        return 0;
    case VALUE_UNSET:
        ReportRuntimeError("PTR argument is unset");
        return 0;
    default:
        ReportRuntimeError("PTR argument incorrect type %d", static_cast<int>(RValue_GetKind(value)));
        return 0;
    }
}

uint64_t RValue_Hash(const RValue* value)
{
    switch (RValue_GetKind(value)) {
    case VALUE_STRING:
        return value->str != nullptr ? CRC32_ComputeString(value->str->text) : 0;
    case VALUE_UNDEFINED:
        return 1;
    case VALUE_INT32:
        return static_cast<uint64_t>(static_cast<int64_t>(value->i32));
    case VALUE_UNSET:
        ReportRuntimeError("HASH argument is unset");
        return static_cast<uint64_t>(value->i64);
    default:
        return static_cast<uint64_t>(value->i64);
    }
}

uint32_t RValue_Hash32(const RValue* value)
{
    switch (RValue_GetKind(value)) {
    case VALUE_REAL:
        return static_cast<uint32_t>(Real_TruncateToInt32(value->real));
    case VALUE_STRING:
        return value->str != nullptr ? CRC32_ComputeString(value->str->text) : 0;
    case VALUE_ARRAY:
        return value->arr != nullptr ? static_cast<uint32_t>(reinterpret_cast<uintptr_t>(value->arr->items)) : 0;
    case VALUE_UNDEFINED:
        return 1;
    case VALUE_UNSET:
        ReportRuntimeError("HASH argument is unset");
        return static_cast<uint32_t>(value->i64);
    default:
        return static_cast<uint32_t>(value->i64);
    }
}
