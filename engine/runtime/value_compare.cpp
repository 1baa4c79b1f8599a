#include "engine/runtime/value_compare.h"

#include <array>
#include <cmath>
#include <cstring>

#include "engine/runtime/array_record.h"
#include "engine/runtime/conversions.h"
#include "engine/runtime/string_parse.h"
#include "engine/runtime/string_record.h"
#include "engine/runtime/runtime_error.h"

double g_MathEpsilon = 0.00001;
double g_DsPrecision = 0.00000001;

namespace {

enum class Rule : uint8_t {
    Other,  // -1 when the first value is a real, else 1
    Numbers,
    RealInt64,
    Int64Real,
    RealFloat,
    FloatReal,
    Int32Int32,
    Low32Int64,
    Int64Low32,
    Whole64,
    BoolLow32,
    Low32Bool,
    BoolInt64,
    Int64Bool,
    Strings,
    StringNumber,
    NumberString,
    ArrayArray,
    ArrayUndefined,
    UndefinedArray,
    IllegalArray,
    UndefinedUndefined,
    UndefinedNumber,
    NumberUndefined,
    Addresses,
};

constexpr int32_t Key(uint32_t first, uint32_t second) { return static_cast<int32_t>(first * 16 + second); }

constexpr std::array<Rule, 256> BuildRules()
{
    std::array<Rule, 256> rules{};
    auto set = [&rules](uint32_t first, uint32_t second, Rule rule) { rules[Key(first, second)] = rule; };

    for (uint32_t a : {VALUE_REAL, VALUE_BOOL})
        for (uint32_t b : {VALUE_REAL, VALUE_BOOL})
            set(a, b, Rule::Numbers);
    set(VALUE_REAL, VALUE_INT64, Rule::RealInt64);
    set(VALUE_INT64, VALUE_REAL, Rule::Int64Real);
    for (uint32_t k : {VALUE_INT32, VALUE_REF}) {
        set(VALUE_REAL, k, Rule::RealFloat);
        set(k, VALUE_REAL, Rule::FloatReal);
        set(k, VALUE_INT64, Rule::Low32Int64);
        set(VALUE_INT64, k, Rule::Int64Low32);
        set(VALUE_BOOL, k, Rule::BoolLow32);
        set(k, VALUE_BOOL, Rule::Low32Bool);
    }
    set(VALUE_INT32, VALUE_INT32, Rule::Int32Int32);
    set(VALUE_INT64, VALUE_INT64, Rule::Whole64);
    set(VALUE_REF, VALUE_REF, Rule::Whole64);
    set(VALUE_BOOL, VALUE_INT64, Rule::BoolInt64);
    set(VALUE_INT64, VALUE_BOOL, Rule::Int64Bool);

    set(VALUE_STRING, VALUE_STRING, Rule::Strings);
    for (uint32_t k : {VALUE_REAL, VALUE_INT32, VALUE_REF, VALUE_INT64, VALUE_BOOL}) {
        set(VALUE_STRING, k, Rule::StringNumber);
        set(k, VALUE_STRING, Rule::NumberString);
    }

    set(VALUE_ARRAY, VALUE_ARRAY, Rule::ArrayArray);
    set(VALUE_ARRAY, VALUE_UNDEFINED, Rule::ArrayUndefined);
    set(VALUE_UNDEFINED, VALUE_ARRAY, Rule::UndefinedArray);
    set(VALUE_UNDEFINED, VALUE_UNDEFINED, Rule::UndefinedUndefined);
    for (uint32_t k : {VALUE_REAL, VALUE_INT32, VALUE_INT64, VALUE_BOOL, VALUE_REF, VALUE_OBJECT}) {
        set(VALUE_ARRAY, k, Rule::IllegalArray);
        set(k, VALUE_ARRAY, Rule::IllegalArray);
        set(VALUE_UNDEFINED, k, Rule::UndefinedNumber);
        set(k, VALUE_UNDEFINED, Rule::NumberUndefined);
    }
    set(VALUE_PTR, VALUE_PTR, Rule::Addresses);
    set(VALUE_OBJECT, VALUE_OBJECT, Rule::Addresses);
    return rules;
}

constexpr std::array<Rule, 256> kRules = BuildRules();

// The kinds that an unset value may not meet (in either order).
bool MeetsUnsetWithError(uint32_t kind)
{
    switch (kind) {
    case VALUE_REAL:
    case VALUE_ARRAY:
    case VALUE_OBJECT:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL:
    case VALUE_REF:
    case VALUE_UNSET:
        return true;
    default:
        return false;
    }
}

template <typename T>
int32_t SignOf(T d)
{
    return d < 0 ? -1 : (d > 0 ? 1 : 0);
}

int32_t WithinEpsilon(double d, double epsilon) { return RValue_CompareDifference(d, epsilon); }

int32_t Diff32(int32_t a, int32_t b)
{
    return SignOf(static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)));
}

int32_t Diff64(int64_t a, int64_t b)
{
    return SignOf(static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b)));
}

int32_t Low32(const RValue* v) { return static_cast<int32_t>(static_cast<uint32_t>(v->i64)); }

int32_t CompareNumbers(double a, double b, double epsilon) { return RValue_CompareReals(a, b, epsilon); }

int32_t CompareAsFloats(float a, float b, double epsilon)
{
    const float d = a - b;
    if (std::fabs(static_cast<double>(d)) <= epsilon)
        return 0;
    return d < 0 ? -1 : 1;
}

// A value with no text, or a record without text, reads as the empty text.
const char* TextOf(const RValue* v)
{
    return v->str != nullptr && v->str->text != nullptr ? v->str->text : nullptr;
}

int32_t CompareStrings(const RValue* first, const RValue* second)
{
    const char* a = TextOf(first);
    const char* b = TextOf(second);
    if (a == nullptr || b == nullptr) {
        const char* present = a != nullptr ? a : b;
        return present == nullptr || present[0] == '\0' ? 0 : 1;
    }
    return SignOf(std::strcmp(a, b));  // strcmp orders bytes as unsigned
}

// The string readers of the comparison: they tell failure apart and report
// it only when asked.
double TextToReal(const char* text, bool report, bool* failed)
{
    double out = 0.0;
    *failed = !String_ParseNumber(text, &out);
    if (*failed && report)
        ReportRuntimeError("unable to convert string \"%s\" to float", text);
    return out;
}

int64_t TextToInt64(const char* text, bool report, bool* failed)
{
    int64_t out = 0;
    *failed = !String_ParseInt64(text, &out);
    if (*failed && report)
        ReportRuntimeError("unable to convert string \"%s\" to int64", text);
    return out;
}

bool TextToBool(const char* text, bool report, bool* failed)
{
    bool out = false;
    *failed = !String_ParseBool(text, &out);
    if (*failed && report)
        ReportRuntimeError("unable to convert string \"%s\" to bool", text);
    return *failed ? false : out;
}

// text stands on the first side when textFirst, else on the second.
int32_t CompareTextWithNumber(const RValue* text, const RValue* number, bool textFirst, double epsilon,
                              bool report)
{
    const char* chars = TextOf(text);
    if (chars == nullptr)
        chars = "";
    bool failed = false;
    switch (RValue_GetKind(number)) {
    case VALUE_REAL: {
        const double value = TextToReal(chars, report, &failed);
        if (failed)
            return 1;
        const double a = textFirst ? value : number->real;
        const double b = textFirst ? number->real : value;
        double d = a - b;
        if (std::isnan(d)) {
            if (!(std::isinf(a) && std::isinf(b)))
                return 1;
            d = 0.0;
        }
        return WithinEpsilon(d, epsilon);
    }
    case VALUE_INT32:
    case VALUE_REF: {
        const int32_t value = static_cast<int32_t>(static_cast<uint64_t>(TextToInt64(chars, report, &failed)));
        if (failed)
            return 1;
        return textFirst ? Diff32(value, Low32(number)) : Diff32(Low32(number), value);
    }
    case VALUE_INT64: {
        const int64_t value = TextToInt64(chars, report, &failed);
        if (failed)
            return 1;
        return textFirst ? Diff64(value, number->i64) : Diff64(number->i64, value);
    }
    default: {  // a bool
        const int32_t value = TextToBool(chars, report, &failed) ? 1 : 0;
        if (failed)
            return 1;
        const int32_t other = Real_TruncateToInt32(number->real);
        return textFirst ? Diff32(value, other) : Diff32(other, value);
    }
    }
}

int32_t CompareAddresses(const void* a, const void* b)
{
    const auto x = reinterpret_cast<uintptr_t>(a);
    const auto y = reinterpret_cast<uintptr_t>(b);
    if (x == y)
        return 0;
    return x < y ? 1 : -1;
}

}  // namespace

int32_t RValue_Compare(const RValue* first, const RValue* second, double epsilon, bool report)
{
    const uint32_t a = RValue_GetKind(first);
    const uint32_t b = RValue_GetKind(second);
    const int32_t fallback = a == VALUE_REAL ? -1 : 1;
    if (a >= 16 || b >= 16) {
        const bool unsetPair = (a == VALUE_UNSET && MeetsUnsetWithError(b)) || (b == VALUE_UNSET && MeetsUnsetWithError(a));
        if (!unsetPair)
            return fallback;
        ReportRuntimeError("Cannot compare unset variables");
        return 0;
    }

    switch (kRules[Key(a, b)]) {
    case Rule::Other:
        return fallback;
    case Rule::Numbers:
        return CompareNumbers(first->real, second->real, epsilon);
    case Rule::RealInt64:
        return WithinEpsilon(first->real - static_cast<double>(second->i64), epsilon);
    case Rule::Int64Real:
        return WithinEpsilon(static_cast<double>(first->i64) - second->real, epsilon);
    case Rule::RealFloat:
        return CompareAsFloats(static_cast<float>(first->real), static_cast<float>(Low32(second)), epsilon);
    case Rule::FloatReal:
        return CompareAsFloats(static_cast<float>(Low32(first)), static_cast<float>(second->real), epsilon);
    case Rule::Int32Int32:
        return Diff32(Low32(first), Low32(second));
    case Rule::Low32Int64:
        return Diff64(Low32(first), second->i64);
    case Rule::Int64Low32:
        return Diff64(first->i64, Low32(second));
    case Rule::Whole64:
        return Diff64(first->i64, second->i64);
    case Rule::BoolLow32:
        return Diff32(Real_TruncateToInt32(first->real), Low32(second));
    case Rule::Low32Bool:
        return Diff32(Low32(first), Real_TruncateToInt32(second->real));
    case Rule::BoolInt64:
        return Diff64(Real_TruncateToInt64(first->real), second->i64);
    case Rule::Int64Bool:
        return Diff64(first->i64, Real_TruncateToInt64(second->real));
    case Rule::Strings:
        return CompareStrings(first, second);
    case Rule::StringNumber:
        return CompareTextWithNumber(first, second, true, epsilon, report);
    case Rule::NumberString:
        return CompareTextWithNumber(second, first, false, epsilon, report);
    case Rule::ArrayArray:
        return first->arr != nullptr && first->arr == second->arr ? 0 : 1;
    case Rule::ArrayUndefined:
        return first->arr == nullptr ? 0 : 1;
    case Rule::UndefinedArray:
        return second->arr == nullptr ? 0 : 1;
    case Rule::IllegalArray:
        if (report)
            ReportRuntimeError("Illegal array use");
        return 1;
    case Rule::UndefinedUndefined:
        return 0;
    case Rule::UndefinedNumber:
    case Rule::NumberUndefined:
        return -2;
    case Rule::Addresses:
        return CompareAddresses(first->ptr, second->ptr);
    }
    return fallback;
}
