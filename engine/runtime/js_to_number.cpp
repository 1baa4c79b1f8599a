#include "engine/runtime/js_to_number.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "engine/runtime/instance.h"
#include "engine/runtime/method_call.h"
#include "engine/runtime/object_base.h"
#include "engine/runtime/property_object.h"
#include "engine/runtime/rvalue.h"
#include "engine/runtime/slot_names.h"
#include "engine/runtime/string_record.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// UTF-8 forms of the Unicode blanks that script text commonly carries.
constexpr const char* kUnicodeBlanks[] = {
    "\xC2\xA0",      // no-break space
    "\xE2\x80\xA8",  // line separator
    "\xE2\x80\xA9",  // paragraph separator
    "\xE2\x80\x8B",  // zero-width space
    "\xE3\x80\x80",  // ideographic space
    "\xEF\xBB\xBF",  // byte-order mark
};

// Length of the blank at p, 0 when p is not at a blank.
size_t BlankLength(const char* p)
{
    if (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        return 1;
    for (const char* blank : kUnicodeBlanks) {
        const size_t n = std::strlen(blank);
        if (std::strncmp(p, blank, n) == 0)
            return n;
    }
    return 0;
}

const char* SkipBlanks(const char* p)
{
    for (size_t n = BlankLength(p); n != 0; n = BlankLength(p))
        p += n;
    return p;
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
        char* stop = nullptr;
        const double value = std::strtod(p, &stop);
        end = stop;
        SetReal(result, end != p ? value : kNaN);
    } else {
        SetReal(result, kNaN);
        return;
    }
    if (*SkipBlanks(end) != '\0')
        SetReal(result, kNaN);
}

// The "valueOf" member of the object or its prototype chain; null when none.
RValue* FindValueOf(KZObjectBase* object)
{
    const int32_t id = Variable_FindSlotId("valueOf");
    if (id < 0)
        return nullptr;
    for (KZObjectBase* o = object; o != nullptr; o = o->m_prototype) {
        if (o->varMap == nullptr)
            continue;
        if (RValue* member = SlotHashMap_Find(o->varMap, id); member != nullptr)
            return member;
    }
    return nullptr;
}

bool IsPrimitiveKind(uint32_t kind)
{
    switch (kind) {
    case VALUE_REAL:
    case VALUE_STRING:
    case VALUE_UNDEFINED:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_NULL:
    case VALUE_BOOL:
    case VALUE_REF:
        return true;
    default:
        return false;
    }
}

// A value released when the scope ends, also while a script exception passes.
struct LocalValue {
    LocalValue() { RValue_InitUnset(&value); }
    ~LocalValue() { RValue_Release(&value); }
    LocalValue(const LocalValue&) = delete;
    LocalValue& operator=(const LocalValue&) = delete;
    RValue value;
};

// Number order of the default value: "valueOf" alone; no primitive gives NaN.
int32_t ObjectToNumber(RValue* result, KZObjectBase* object, bool keepInt64)
{
    if (object == nullptr)
        return 1;
    if (object->m_kind == OBJECT_KIND_INSTANCE) {
        SetReal(result, static_cast<double>(static_cast<CInstance*>(object)->i_id));
        return 0;
    }
    LocalValue method;
    if (RValue* member = FindValueOf(object); member != nullptr) {
        if (RValue_GetKind(member) == VALUE_OBJECT && member->obj != nullptr &&
            member->obj->m_kind == OBJECT_KIND_PROPERTY)
            Property_Read(&method.value, member->obj, object, kNoArrayIndex);
        else
            RValue_CopyConstruct(&method.value, member);
    }
    SetReal(result, kNaN);
    const RValue& callee = method.value;
    if (RValue_GetKind(&callee) != VALUE_OBJECT || callee.obj == nullptr || !callee.obj->IsFunction())
        return 0;
    LocalValue primitive;
    const int32_t answer = Method_Invoke(object, object, &primitive.value, callee.obj, 0, nullptr);
    if (answer != 0)
        return answer;
    return IsPrimitiveKind(RValue_GetKind(&primitive.value)) ? JS_ToNumber(result, &primitive.value, keepInt64) : 0;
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
        return ObjectToNumber(result, value->obj, keepInt64);
    default:
        return 1;
    }
}
