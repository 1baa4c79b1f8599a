#include "engine/runtime/js_to_number.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "engine/runtime/runtime_hooks.h"
#include "engine/runtime/js_conversions.h"
#include "engine/runtime/number_text.h"
#include "engine/runtime/object_base.h"
#include "engine/runtime/rvalue.h"
#include "engine/runtime/string_parse.h"
#include "engine/runtime/string_record.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Skips the script blanks (UTF-8 code points) at p.
const char* SkipBlanks(const char* p)
{
    for (;;) {
        const char* next = p;
        const uint32_t code = JS_NextCodePoint(&next);
        if (code == 0 || !IsScriptBlank(code))
            return p;
        p = next;
    }
}

void SetReal(RValue* result, double value)
{
    result->real = value;
    result->kind = VALUE_REAL;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

void StringToNumber(RValue* result, const char* text, bool keepInt64)
{
    const char* p = SkipBlanks(text != nullptr ? text : "");
    if (*p == '\0') {
        SetReal(result, 0.0);
        return;
    }
    const char* end = p;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        uint64_t bits = 0;
        end = p + 2;
        for (int digit = HexDigit(*end); digit >= 0; digit = HexDigit(*++end))
            bits = (bits << 4) | static_cast<uint64_t>(digit);
        if (end == p + 2) {
            SetReal(result, kNaN);
            return;
        }
        const auto value = static_cast<int64_t>(bits);
        if (keepInt64 || value > INT32_MAX || value < INT32_MIN) {
            result->i64 = value;
            result->kind = VALUE_INT64;
        } else {
            SetReal(result, static_cast<double>(value));
        }
    } else if (std::strncmp(p, "Infinity", 8) == 0 || std::strncmp(p, "+Infinity", 9) == 0) {
        end = p + (p[0] == '+' ? 9 : 8);
        SetReal(result, std::numeric_limits<double>::infinity());
    } else if (std::strncmp(p, "-Infinity", 9) == 0) {
        end = p + 9;
        SetReal(result, -std::numeric_limits<double>::infinity());
    } else if ((*p >= '0' && *p <= '9') || *p == '.' || *p == '+' || *p == '-') {
        const double value = String_ReadReal(p, &end);
        SetReal(result, end != p ? value : kNaN);
    } else {
        SetReal(result, kNaN);
        return;
    }
    if (*SkipBlanks(end) != '\0')
        SetReal(result, kNaN);
}

// Instances convert to their id; other objects through their primitive.
int32_t ObjectToNumber(RValue* result, const RValue* value, bool keepInt64)
{
    KZObjectBase* object = value->obj;
    if (object == nullptr)
        return 1;
    if (object->m_kind == OBJECT_KIND_INSTANCE) {
        SetReal(result, static_cast<double>(g_RuntimeHooks.instanceId(object)));
        return 0;
    }
    RValue primitive;
    RValue_InitUnset(&primitive);
    const int32_t answer = F_JS_ToPrimitive(&primitive, value, VALUE_REAL);
    const int32_t converted = answer == 0 ? JS_ToNumber(result, &primitive, keepInt64) : answer;
    RValue_Release(&primitive);
    return converted;
}

} // namespace

int32_t JS_ToNumber(RValue* result, const RValue* value, bool keepInt64)
{
    switch (RValue_GetKind(value)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        result->real = value->real;
        result->kind = RValue_GetKind(value);
        return 0;
    case VALUE_INT32:
    case VALUE_REF:
        SetReal(result, static_cast<double>(value->i32));
        return 0;
    case VALUE_INT64:
        SetReal(result, static_cast<double>(value->i64));
        return 0;
    case VALUE_NULL:
    case VALUE_UNDEFINED:
        SetReal(result, 0.0);
        return 0;
    case VALUE_STRING:
        StringToNumber(result, value->str != nullptr ? value->str->text : nullptr, keepInt64);
        return 0;
    case VALUE_OBJECT:
        return ObjectToNumber(result, value, keepInt64);
    default:
        return 1;
    }
}
