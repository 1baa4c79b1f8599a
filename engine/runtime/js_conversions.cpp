#include "engine/runtime/js_conversions.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "engine/runtime/conversions.h"
#include "engine/runtime/js_to_number.h"
#include "engine/runtime/method_call.h"
#include "engine/runtime/number_text.h"
#include "engine/runtime/object_base.h"
#include "engine/runtime/object_prototypes.h"
#include "engine/runtime/rvalue.h"
#include "engine/runtime/string_record.h"
#include "engine/runtime/strings.h"
#include "engine/runtime/runtime_error.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kTwoTo32 = 4294967296.0;
constexpr double kTwoTo31 = 2147483648.0;

// A value released when the scope ends, also while a script exception passes.
struct LocalValue {
    LocalValue() { RValue_InitUnset(&value); }
    ~LocalValue() { RValue_Release(&value); }
    LocalValue(const LocalValue&) = delete;
    LocalValue& operator=(const LocalValue&) = delete;
    void Reset()
    {
        RValue_Release(&value);
        RValue_InitUnset(&value);
    }
    RValue value;
};

void SetReal(RValue* result, double value)
{
    result->real = value;
    result->kind = VALUE_REAL;
}

bool IsIntegerKind(uint32_t kind) { return kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_REF; }

double IntegerAsReal(const RValue* value)
{
    return RValue_GetKind(value) == VALUE_INT64 ? static_cast<double>(value->i64) : static_cast<double>(value->i32);
}

// The number a successful JS_ToNumber left: a real, a bool's payload, or an
// int64 from hexadecimal text.
double NumberOf(const RValue* number)
{
    return RValue_GetKind(number) == VALUE_INT64 ? static_cast<double>(number->i64) : number->real;
}

bool IsNumberHint(int32_t hint) { return hint == VALUE_REAL || hint == VALUE_INT32 || hint == VALUE_INT64; }

const char* TextOf(const RValue* value)
{
    return value->str != nullptr && value->str->text != nullptr ? value->str->text : "";
}

// Reads the named method for JS_DefaultValue and calls it when callable.
// 0 a primitive is in result; 1 none came of this name; 2 unwinding;
// 3 the property was of a kind no method can have.
int32_t TryDefaultMethod(KZObjectBase* object, RValue* result, const char* name)
{
    LocalValue method;
    method.Reset();
    JS_GetPropertyValue(object, &method.value, name);
    const uint32_t kind = RValue_GetKind(&method.value);
    if (kind != VALUE_OBJECT && kind != VALUE_UNSET && !JS_IsPrimitiveKind(kind)) {
        ReportRuntimeError("unhandled type for JS_IsCallable %d", static_cast<int>(kind));
        return 3;
    }
    if (kind != VALUE_OBJECT || method.value.obj == nullptr || !method.value.obj->IsFunction())
        return 1;
    LocalValue returned;
    const int32_t answer = Method_Invoke(object, object, &returned.value, method.value.obj, 0, nullptr);
    if (answer == 2)
        return 2;
    if (answer != 0 || !JS_IsPrimitiveKind(RValue_GetKind(&returned.value)))
        return 1;
    RValue_CopyConstruct(result, &returned.value);
    return 0;
}

// Truncated toward zero and taken modulo 2^32, in [0, 2^32).
double ModuloTwoTo32(double value)
{
    double m = std::fmod(std::trunc(value), kTwoTo32);
    if (m < 0)
        m += kTwoTo32;
    return m;
}

// JS_ToNumber of value, as a double; the answer of the conversion.
int32_t ToDouble(const RValue* value, double* out)
{
    RValue number;
    SetReal(&number, kNaN);
    const int32_t answer = JS_ToNumber(&number, value, false);
    if (answer == 0)
        *out = NumberOf(&number);
    return answer;
}

// Strings ordered for "<": a prefix is smaller, else the first differing
// code point decides.
bool StringLess(const char* left, const char* right)
{
    const size_t leftLength = std::strlen(left);
    const size_t rightLength = std::strlen(right);
    if (leftLength >= rightLength && std::memcmp(left, right, rightLength) == 0)
        return false;
    if (leftLength < rightLength && std::memcmp(left, right, leftLength) == 0)
        return true;
    for (;;) {
        const uint32_t a = JS_NextCodePoint(&left);
        const uint32_t b = JS_NextCodePoint(&right);
        if (a != b)
            return a < b;
    }
}

// One side of "==" turned into a primitive (hint number); the left side is
// tried a second time before its failure is reported.
int32_t EqualsToPrimitive(RValue* out, const RValue* value, bool isLeft)
{
    int32_t answer = F_JS_ToPrimitive(out, value, VALUE_REAL);
    if (answer == 1 && isLeft) {
        RValue_Release(out);
        RValue_InitUnset(out);
        answer = F_JS_ToPrimitive(out, value, VALUE_REAL);
    }
    if (answer == 1)
        ReportRuntimeError(isLeft ? "Failed to convert left-hand-side of == to a primitive."
                                  : "Failed to convert right-hand-side of == to a primitive.");
    return answer;
}

int32_t EqualsToNumber(RValue* out, const RValue* value, bool isLeft)
{
    SetReal(out, kNaN);
    const int32_t answer = JS_ToNumber(out, value, false);
    if (answer == 1)
        ReportRuntimeError(isLeft ? "Failed to convert left-hand-side of == to a number."
                                  : "Failed to convert right-hand-side of == to a number.");
    // A bool comes back as a bool: compare it as the real it holds.
    if (answer == 0)
        SetReal(out, NumberOf(out));
    return answer;
}

} // namespace

bool JS_IsPrimitiveKind(uint32_t kind)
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

uint32_t JS_NextCodePoint(const char** text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(*text);
    const uint32_t lead = p[0];
    if (lead == 0)
        return 0;
    int32_t extra = 0;
    uint32_t code = lead;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        code = lead & 0x07;
    }
    for (int32_t i = 1; i <= extra; ++i) {
        if ((p[i] & 0xC0) != 0x80) {
            *text += 1;
            return lead;
        }
        code = (code << 6) | (p[i] & 0x3F);
    }
    *text += 1 + extra;
    return code;
}

int32_t JS_DefaultValue(KZObjectBase* object, RValue* result, int32_t hint)
{
    const bool stringOrder = hint == VALUE_STRING ||
                             (!IsNumberHint(hint) && object->m_className != nullptr &&
                              std::strcmp(object->m_className, "Date") == 0);
    if (!stringOrder) {
        const int32_t answer = TryDefaultMethod(object, result, "valueOf");
        if (answer == 0 || answer == 2)
            return answer;
        SetReal(result, kNaN);
        return 0;
    }
    for (const char* name : {"toString", "valueOf"}) {
        const int32_t answer = TryDefaultMethod(object, result, name);
        if (answer == 0 || answer == 2)
            return answer;
    }
    return 1;
}

int32_t F_JS_ToPrimitive(RValue* result, const RValue* value, int32_t hint)
{
    const uint32_t kind = RValue_GetKind(value);
    if (JS_IsPrimitiveKind(kind)) {
        RValue_CopyConstruct(result, value);
        return 0;
    }
    if (kind == VALUE_OBJECT && value->obj != nullptr)
        return JS_DefaultValue(value->obj, result, hint);
    ReportRuntimeError("unhandled type for F_JS_ToPrimitive (%d)", static_cast<int>(kind));
    return 1;
}

int32_t JS_ToInt32(RValue* result, const RValue* value)
{
    double number = 0;
    if (const int32_t answer = ToDouble(value, &number); answer != 0)
        return answer;
    if (std::isnan(number) || std::isinf(number) || number == 0) {
        SetReal(result, 0.0);
        return 0;
    }
    double m = ModuloTwoTo32(number);
    if (m > kTwoTo31)
        m -= kTwoTo32;
    SetReal(result, m);
    return 0;
}

int32_t JS_ToUint32(RValue* result, const RValue* value)
{
    double number = 0;
    if (const int32_t answer = ToDouble(value, &number); answer != 0)
        return answer;
    SetReal(result, std::isnan(number) || std::isinf(number) || number == 0 ? 0.0 : ModuloTwoTo32(number));
    return 0;
}

int32_t JS_ToString(RValue* result, const RValue* value)
{
    RValue_InitUnset(result);
    const uint32_t kind = RValue_GetKind(value);
    switch (kind) {
    case VALUE_REAL:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_REF: {
        const double number = kind == VALUE_REAL ? value->real : IntegerAsReal(value);
        if (std::isnan(number)) {
            RValue_InitStringCopy(result, "NaN");
        } else if (std::isinf(number)) {
            RValue_InitStringCopy(result, number > 0 ? "Infinity" : "-Infinity");
        } else if (number == 0) {
            RValue_InitStringCopy(result, "0");
        } else {
            char buffer[256];
            if (Number_ToShortestText(buffer, &number, 0, sizeof buffer) == nullptr)
                buffer[0] = '\0';
            RValue_InitStringCopy(result, buffer);
        }
        return 0;
    }
    case VALUE_STRING:
        RValue_CopyConstruct(result, value);
        return 0;
    case VALUE_UNDEFINED:
        RValue_InitStringCopy(result, "undefined");
        return 0;
    case VALUE_NULL:
        RValue_InitStringCopy(result, "null");
        return 0;
    case VALUE_BOOL:
        RValue_InitStringCopy(result, value->real != 0 ? "true" : "false");
        return 0;
    case VALUE_OBJECT: {
        LocalValue primitive;
        if (const int32_t answer = F_JS_ToPrimitive(&primitive.value, value, VALUE_STRING); answer != 0)
            return answer;
        return JS_ToString(result, &primitive.value);
    }
    default:
        RValue_InitStringCopy(result, "[[unknown]]");
        return 0;
    }
}

bool JS_ToBoolean(const RValue* value)
{
    const uint32_t kind = RValue_GetKind(value);
    switch (kind) {
    case VALUE_REAL:
        return !std::isnan(value->real) && value->real != 0;
    case VALUE_INT32:
    case VALUE_REF:
        return value->i32 != 0;
    case VALUE_INT64:
        return value->i64 != 0;
    case VALUE_OBJECT:
        return true;
    case VALUE_STRING:
        return TextOf(value)[0] != '\0';
    case VALUE_BOOL:
        return value->real != 0;
    case VALUE_UNDEFINED:
    case VALUE_NULL:
        return false;
    default:
        ReportRuntimeError("unhandled type (%d) for JS_ToBoolean", static_cast<int>(kind));
        return false;
    }
}

bool JS_IsCallable(const RValue* value)
{
    const uint32_t kind = RValue_GetKind(value);
    if (kind == VALUE_OBJECT)
        return value->obj != nullptr && value->obj->IsFunction();
    if (kind == VALUE_UNSET || JS_IsPrimitiveKind(kind))
        return false;
    ReportRuntimeError("unhandled type for JS_IsCallable %d", static_cast<int>(kind));
    return false;
}

int32_t JS_AbstractEquals(double* out, const RValue* left, const RValue* right)
{
    *out = 0.0;
    // Converted operands live here while the comparison is repeated on them.
    LocalValue leftHeld;
    LocalValue rightHeld;
    for (;;) {
        if (IsIntegerKind(RValue_GetKind(left))) {
            const double real = IntegerAsReal(left);
            leftHeld.Reset();
            SetReal(&leftHeld.value, real);
            left = &leftHeld.value;
        }
        if (IsIntegerKind(RValue_GetKind(right))) {
            const double real = IntegerAsReal(right);
            rightHeld.Reset();
            SetReal(&rightHeld.value, real);
            right = &rightHeld.value;
        }
        const uint32_t lk = RValue_GetKind(left);
        const uint32_t rk = RValue_GetKind(right);
        if (lk == rk) {
            bool equal = false;
            switch (lk) {
            case VALUE_REAL:
            case VALUE_BOOL:
                equal = left->real == right->real;  // false for NaN; +0 == -0
                break;
            case VALUE_STRING:
                equal = std::strcmp(TextOf(left), TextOf(right)) == 0;
                break;
            case VALUE_UNDEFINED:
            case VALUE_NULL:
                equal = true;
                break;
            case VALUE_OBJECT:
                equal = left->obj == right->obj;
                break;
            default:
                break;
            }
            *out = equal ? 1.0 : 0.0;
            return 0;
        }
        if ((lk == VALUE_UNDEFINED && rk == VALUE_NULL) || (lk == VALUE_NULL && rk == VALUE_UNDEFINED)) {
            *out = 1.0;
            return 0;
        }
        LocalValue converted;
        int32_t answer = 0;
        bool convertedLeft = false;
        if ((lk == VALUE_REAL && rk == VALUE_STRING) || rk == VALUE_BOOL) {
            answer = EqualsToNumber(&converted.value, right, false);
        } else if (lk == VALUE_BOOL || (lk == VALUE_STRING && rk == VALUE_REAL)) {
            answer = EqualsToNumber(&converted.value, left, true);
            convertedLeft = true;
        } else if ((lk == VALUE_REAL || lk == VALUE_STRING) && rk == VALUE_OBJECT) {
            answer = EqualsToPrimitive(&converted.value, right, false);
        } else if (lk == VALUE_OBJECT && (rk == VALUE_REAL || rk == VALUE_STRING)) {
            answer = EqualsToPrimitive(&converted.value, left, true);
            convertedLeft = true;
        } else {
            return 0;
        }
        if (answer != 0)
            return answer;
        LocalValue& held = convertedLeft ? leftHeld : rightHeld;
        // The new operand may have come from the held one: swap, don't alias.
        RValue swap = held.value;
        held.value = converted.value;
        converted.value = swap;
        (convertedLeft ? left : right) = &held.value;
    }
}

bool JS_StrictEquals(const RValue* left, const RValue* right)
{
    const uint32_t lk = RValue_GetKind(left);
    const uint32_t rk = RValue_GetKind(right);
    const auto numeric = [](uint32_t kind) { return kind == VALUE_REAL || kind == VALUE_BOOL || IsIntegerKind(kind); };
    if (lk != rk && !(numeric(lk) && numeric(rk)))
        return false;
    if (lk == VALUE_REAL || IsIntegerKind(lk)) {
        const double a = lk == VALUE_REAL ? left->real : IntegerAsReal(left);
        const double b = RValue_ToReal(right);
        return a == b;  // false for NaN; +0 == -0
    }
    switch (lk) {
    case VALUE_BOOL:
        return left->real == RValue_ToReal(right);
    case VALUE_UNDEFINED:
    case VALUE_NULL:
        return true;
    case VALUE_STRING:
        return std::strcmp(TextOf(left), TextOf(right)) == 0;
    case VALUE_OBJECT:
        return left->obj == right->obj;
    default:
        return false;
    }
}

int32_t JS_LessThan(RValue* result, const RValue* left, const RValue* right, bool leftFirst)
{
    LocalValue a;
    LocalValue b;
    const RValue* first = leftFirst ? left : right;
    const RValue* second = leftFirst ? right : left;
    RValue* firstOut = leftFirst ? &a.value : &b.value;
    RValue* secondOut = leftFirst ? &b.value : &a.value;
    int32_t answer = F_JS_ToPrimitive(firstOut, first, VALUE_REAL);
    if (answer == 0)
        answer = F_JS_ToPrimitive(secondOut, second, VALUE_REAL);
    if (answer == 2)
        return 2;
    if (answer != 0) {
        ReportRuntimeError("Comparison failed to convert left argument to primitive value.");
        return 1;
    }
    if (RValue_GetKind(&a.value) == VALUE_STRING && RValue_GetKind(&b.value) == VALUE_STRING) {
        SetReal(result, StringLess(TextOf(&a.value), TextOf(&b.value)) ? 1.0 : 0.0);
        return 0;
    }
    double x = 0;
    double y = 0;
    if (answer = ToDouble(&a.value, &x); answer != 0)
        return answer;
    if (answer = ToDouble(&b.value, &y); answer != 0)
        return answer;
    if (std::isnan(x) || std::isnan(y)) {
        result->real = 0;
        result->kind = VALUE_UNDEFINED;
        return 0;
    }
    // Ordered comparison of doubles already places the infinities and
    // treats +0 and -0 as equal.
    SetReal(result, x < y ? 1.0 : 0.0);
    return 0;
}
