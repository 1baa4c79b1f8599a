#include "engine/runtime/operators.h"

#include <cmath>

#include "engine/runtime/conversions.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/string_record.h"
#include "engine/runtime/strings.h"
#include "engine/runtime/text_buffer.h"
#include "engine/runtime/value_compare.h"
#include "engine/runtime/value_text.h"
#include "engine/runtime/runtime_error.h"

namespace {

constexpr const char* kAddToString = "unable to add a number to string";
constexpr const char* kDivideByZero = "divide by zero";
constexpr const char* kModByZero = "unable to mod by 0";

double Num(const RValue* b) { return RValue_GetKind(b) == VALUE_REAL ? b->real : RValue_ToReal(b); }

// Kind changes below only ever leave a value that holds no reference, so
// the old payload is released first (a string operand gives up its record).
void SetReal(RValue* a, double value) { RValue_AssignReal(a, value); }

void SetInt32(RValue* a, int32_t value)
{
    RValue_Release(a);
    a->i64 = 0;
    a->i32 = value;
    a->kind = VALUE_INT32;
}

void SetInt64(RValue* a, int64_t value) { RValue_AssignInt64(a, value); }

// Integer arithmetic wraps, as the processor's does.
int32_t Add32(int32_t x, int32_t y) { return static_cast<int32_t>(static_cast<uint32_t>(x) + static_cast<uint32_t>(y)); }
int32_t Sub32(int32_t x, int32_t y) { return static_cast<int32_t>(static_cast<uint32_t>(x) - static_cast<uint32_t>(y)); }
int32_t Mul32(int32_t x, int32_t y) { return static_cast<int32_t>(static_cast<uint32_t>(x) * static_cast<uint32_t>(y)); }
int64_t Add64(int64_t x, int64_t y) { return static_cast<int64_t>(static_cast<uint64_t>(x) + static_cast<uint64_t>(y)); }
int64_t Sub64(int64_t x, int64_t y) { return static_cast<int64_t>(static_cast<uint64_t>(x) - static_cast<uint64_t>(y)); }
int64_t Mul64(int64_t x, int64_t y) { return static_cast<int64_t>(static_cast<uint64_t>(x) * static_cast<uint64_t>(y)); }

// The smallest integer divided by -1 overflows; it wraps to itself (and its
// remainder is 0) instead of trapping.
int32_t Div32(int32_t x, int32_t y) { return y == -1 ? Sub32(0, x) : x / y; }
int32_t Rem32(int32_t x, int32_t y) { return y == -1 ? 0 : x % y; }
int64_t Div64(int64_t x, int64_t y) { return y == -1 ? Sub64(0, x) : x / y; }
int64_t Rem64(int64_t x, int64_t y) { return y == -1 ? 0 : x % y; }

int64_t Int64Operand(const RValue* b) { return RValue_GetKind(b) == VALUE_INT32 ? int64_t{b->i32} : b->i64; }

bool IsNumberLike(uint32_t kind)
{
    return kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL;
}

// A real remainder's divisor, with its zero report.
double ModDivisor(const RValue* b)
{
    const double d = Num(b);
    if (d == 0.0 || std::isnan(d))
        ReportRuntimeErrorText(kModByZero);
    return d;
}

RValue RealTemp(double x)
{
    RValue v;
    v.flags = 0;
    RValue_InitReal(&v, x);
    return v;
}

RValue Int64Temp(int64_t x)
{
    RValue v;
    v.flags = 0;
    RValue_InitInt64(&v, x);
    return v;
}

}  // namespace

void ReportBadOperandTypes(const char* op, const RValue* a, const RValue* b)
{
    TextBuffer left;
    TextBuffer right;
    TextBuffer_AppendValue(&left, a);
    TextBuffer_AppendValue(&right, b);
    ReportRuntimeError("invalid type for %s lhs=%s (type=%d), rhs=%s (type=%d)", op,
                       left.data != nullptr ? left.data : "", static_cast<int>(RValue_GetKind(a)),
                       right.data != nullptr ? right.data : "", static_cast<int>(RValue_GetKind(b)));
    TextBuffer_Free(&left);
    TextBuffer_Free(&right);
}

void RValue_RepeatString(RValue* a, const RValue* b)
{
    const int32_t count = RValue_ToInt32(a);
    const char* text = "";
    if (RValue_GetKind(b) == VALUE_STRING && b->str != nullptr)
        text = b->str->text;
    TextBuffer buffer;
    TextBuffer_Reserve(&buffer, 1);
    if (text != nullptr && text[0] != '\0') {
        for (int32_t i = 0; i < count; ++i) {
            const int32_t before = buffer.length;
            TextBuffer_AppendText(&buffer, text);
            if (buffer.length == before)
                break;  // out of room: keep what fitted
        }
    }
    RValue_SetStringCopy(a, buffer.data != nullptr ? buffer.data : "");
    TextBuffer_Free(&buffer);
}

void RValue_AddAssign(RValue* a, const RValue* b)
{
    const uint32_t bKind = RValue_GetKind(b);
    switch (RValue_GetKind(a)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        a->real += Num(b);
        return;
    case VALUE_STRING: {
        if (bKind != VALUE_STRING) {
            ReportRuntimeErrorText(kAddToString);
            return;
        }
        char* joined = String_Concat(RValue_StringText(a), RValue_StringText(b));
        RValue_SetStringCopy(a, joined);
        Mem_Free(joined);
        return;
    }
    case VALUE_INT32:
        if (bKind == VALUE_REAL)
            SetReal(a, static_cast<double>(a->i32) + b->real);
        else if (bKind == VALUE_INT64)
            SetInt64(a, Add64(a->i32, b->i64));
        else
            SetInt32(a, Add32(a->i32, RValue_ToInt32(b)));
        return;
    case VALUE_INT64:
        if (bKind == VALUE_REAL)
            SetReal(a, static_cast<double>(a->i64) + b->real);
        else
            SetInt64(a, Add64(a->i64, RValue_ToInt64(b)));
        return;
    default:
        ReportBadOperandTypes("+=", a, b);
        return;
    }
}

void RValue_AddAssignReal(RValue* a, double x)
{
    switch (RValue_GetKind(a)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        a->real += x;
        return;
    case VALUE_STRING:
        ReportRuntimeErrorText(kAddToString);
        return;
    case VALUE_INT32:
        SetReal(a, static_cast<double>(a->i32) + x);
        return;
    case VALUE_INT64:
        SetReal(a, static_cast<double>(a->i64) + x);
        return;
    default: {
        const RValue b = RealTemp(x);
        ReportBadOperandTypes("+=", a, &b);
        return;
    }
    }
}

void RValue_AddAssignInt(RValue* a, int32_t n)
{
    switch (RValue_GetKind(a)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        a->real += n;
        return;
    case VALUE_STRING:
        ReportRuntimeErrorText(kAddToString);
        return;
    case VALUE_INT32:
        SetInt32(a, Add32(a->i32, n));
        return;
    case VALUE_INT64:
        SetInt64(a, Add64(a->i64, n));
        return;
    default: {
        const RValue b = RealTemp(n);
        ReportBadOperandTypes("+=", a, &b);
        return;
    }
    }
}

void RValue_SubAssign(RValue* a, const RValue* b)
{
    const uint32_t bKind = RValue_GetKind(b);
    switch (RValue_GetKind(a)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        a->real -= Num(b);
        return;
    case VALUE_STRING: {
        const double value = RValue_ToReal(a) - Num(b);
        SetReal(a, value);
        return;
    }
    case VALUE_INT32:
        if (bKind == VALUE_REAL)
            SetReal(a, static_cast<double>(a->i32) - b->real);
        else if (bKind == VALUE_INT64)
            SetInt64(a, Sub64(a->i32, b->i64));
        else
            SetInt32(a, Sub32(a->i32, RValue_ToInt32(b)));
        return;
    case VALUE_INT64:
        if (bKind == VALUE_REAL)
            SetReal(a, static_cast<double>(a->i64) - b->real);
        else
            SetInt64(a, Sub64(a->i64, RValue_ToInt64(b)));
        return;
    default:
        ReportBadOperandTypes("-=", a, b);
        return;
    }
}

void RValue_MulAssign(RValue* a, const RValue* b)
{
    const uint32_t aKind = RValue_GetKind(a);
    const uint32_t bKind = RValue_GetKind(b);
    if (bKind == VALUE_STRING && IsNumberLike(aKind)) {
        RValue_RepeatString(a, b);
        return;
    }
    switch (aKind) {
    case VALUE_REAL:
    case VALUE_BOOL:
        a->real *= Num(b);
        return;
    case VALUE_INT32:
        if (bKind == VALUE_INT32)
            SetInt32(a, Mul32(a->i32, b->i32));
        else if (bKind == VALUE_INT64)
            SetInt64(a, Mul64(a->i32, b->i64));
        else
            SetReal(a, static_cast<double>(a->i32) * Num(b));
        return;
    case VALUE_INT64:
        if (bKind == VALUE_INT32 || bKind == VALUE_INT64)
            SetInt64(a, Mul64(a->i64, Int64Operand(b)));
        else
            SetReal(a, static_cast<double>(a->i64) * Num(b));
        return;
    default:
        ReportBadOperandTypes("*=", a, b);
        return;
    }
}

void RValue_DivAssign(RValue* a, const RValue* b)
{
    const uint32_t bKind = RValue_GetKind(b);
    switch (RValue_GetKind(a)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        if (bKind == VALUE_PTR)
            ReportBadOperandTypes("/=", a, b);
        else
            a->real /= Num(b);
        return;
    case VALUE_STRING: {
        const double value = RValue_ToReal(a) / Num(b);
        SetReal(a, value);
        return;
    }
    case VALUE_INT32:
        if (bKind == VALUE_INT32 || bKind == VALUE_INT64) {
            const int64_t divisor = Int64Operand(b);
            if (divisor == 0)
                ReportRuntimeErrorText(kDivideByZero);
            else if (bKind == VALUE_INT32)
                SetInt32(a, Div32(a->i32, b->i32));
            else
                SetInt64(a, Div64(a->i32, divisor));
        } else {
            SetReal(a, static_cast<double>(a->i32) / Num(b));
        }
        return;
    case VALUE_INT64:
        if (bKind == VALUE_PTR) {
            ReportBadOperandTypes("/=", a, b);
        } else if (bKind == VALUE_INT32 || bKind == VALUE_INT64) {
            const int64_t divisor = Int64Operand(b);
            if (divisor == 0)
                ReportRuntimeErrorText(kDivideByZero);
            else
                SetInt64(a, Div64(a->i64, divisor));
        } else {
            SetReal(a, static_cast<double>(a->i64) / Num(b));
        }
        return;
    default:
        ReportBadOperandTypes("/=", a, b);
        return;
    }
}

void RValue_ModAssign(RValue* a, const RValue* b)
{
    const uint32_t bKind = RValue_GetKind(b);
    switch (RValue_GetKind(a)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        if (bKind == VALUE_PTR)
            ReportBadOperandTypes("%=", a, b);
        else
            a->real = std::fmod(a->real, ModDivisor(b));
        return;
    case VALUE_STRING: {
        const double value = RValue_ToReal(a);
        SetReal(a, std::fmod(value, ModDivisor(b)));
        return;
    }
    case VALUE_INT32:
        if (bKind == VALUE_PTR) {
            ReportBadOperandTypes("%=", a, b);
        } else if (bKind == VALUE_INT32 || bKind == VALUE_INT64) {
            const int64_t divisor = Int64Operand(b);
            if (divisor == 0)
                ReportRuntimeErrorText(kModByZero);
            else if (bKind == VALUE_INT32)
                SetInt32(a, Rem32(a->i32, b->i32));
            else
                SetInt64(a, Rem64(a->i32, divisor));
        } else {
            SetReal(a, std::fmod(static_cast<double>(a->i32), ModDivisor(b)));
        }
        return;
    case VALUE_INT64:
        if (bKind == VALUE_PTR) {
            ReportBadOperandTypes("%=", a, b);
        } else if (bKind == VALUE_INT32 || bKind == VALUE_INT64) {
            const int64_t divisor = Int64Operand(b);
            if (divisor == 0)
                ReportRuntimeErrorText(kModByZero);
            else
                SetInt64(a, Rem64(a->i64, divisor));
        } else {
            SetReal(a, std::fmod(static_cast<double>(a->i64), ModDivisor(b)));
        }
        return;
    default:
        ReportBadOperandTypes("%=", a, b);
        return;
    }
}

void RValue_Increment(RValue* a)
{
    switch (RValue_GetKind(a)) {
    case VALUE_STRING: {
        const double value = RValue_ToReal(a) + 1.0;
        SetReal(a, value);
        return;
    }
    case VALUE_INT32:
        SetInt32(a, Add32(a->i32, 1));
        return;
    case VALUE_INT64:
        SetInt64(a, Add64(a->i64, 1));
        return;
    case VALUE_BOOL:
    case VALUE_REAL:
        SetReal(a, a->real + 1.0);
        return;
    default:
        ReportBadOperandTypes("++", a, a);
        return;
    }
}

void RValue_Decrement(RValue* a)
{
    switch (RValue_GetKind(a)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        a->real -= 1.0;
        return;
    case VALUE_STRING: {
        const double value = RValue_ToReal(a) - 1.0;
        SetReal(a, value);
        return;
    }
    case VALUE_INT32:
        SetInt32(a, Sub32(a->i32, 1));
        return;
    case VALUE_INT64:
        SetInt64(a, Sub64(a->i64, 1));
        return;
    default:
        ReportBadOperandTypes("--", a, a);
        return;
    }
}

// ---- copying forms ----

namespace {

using InPlace = void (*)(RValue*, const RValue*);

void CopyThen(InPlace op, RValue* result, const RValue* a, const RValue* b)
{
    RValue_CopyConstruct(result, a);
    op(result, b);
}

void CopyThenConstant(InPlace op, RValue* result, const RValue* a, double x)
{
    const RValue b = RealTemp(x);
    CopyThen(op, result, a, &b);
}

void ConstantThen(InPlace op, RValue* result, double x, const RValue* b)
{
    result->flags = 0;
    RValue_InitReal(result, x);
    op(result, b);
}

}  // namespace

void RValue_Add(RValue* result, const RValue* a, const RValue* b) { CopyThen(RValue_AddAssign, result, a, b); }
void RValue_Sub(RValue* result, const RValue* a, const RValue* b) { CopyThen(RValue_SubAssign, result, a, b); }
void RValue_Mul(RValue* result, const RValue* a, const RValue* b) { CopyThen(RValue_MulAssign, result, a, b); }
void RValue_Div(RValue* result, const RValue* a, const RValue* b) { CopyThen(RValue_DivAssign, result, a, b); }
void RValue_Mod(RValue* result, const RValue* a, const RValue* b) { CopyThen(RValue_ModAssign, result, a, b); }

void RValue_AddReal(RValue* result, const RValue* a, double x) { CopyThenConstant(RValue_AddAssign, result, a, x); }
void RValue_AddInt(RValue* result, const RValue* a, int32_t x) { CopyThenConstant(RValue_AddAssign, result, a, x); }
void RValue_AddFloat(RValue* result, const RValue* a, float x) { CopyThenConstant(RValue_AddAssign, result, a, x); }
void RValue_SubReal(RValue* result, const RValue* a, double x) { CopyThenConstant(RValue_SubAssign, result, a, x); }
void RValue_SubInt(RValue* result, const RValue* a, int32_t x) { CopyThenConstant(RValue_SubAssign, result, a, x); }
void RValue_SubFloat(RValue* result, const RValue* a, float x) { CopyThenConstant(RValue_SubAssign, result, a, x); }
void RValue_MulReal(RValue* result, const RValue* a, double x) { CopyThenConstant(RValue_MulAssign, result, a, x); }
void RValue_MulInt(RValue* result, const RValue* a, int32_t x) { CopyThenConstant(RValue_MulAssign, result, a, x); }
void RValue_DivReal(RValue* result, const RValue* a, double x) { CopyThenConstant(RValue_DivAssign, result, a, x); }
void RValue_Mod360(RValue* result, const RValue* a) { CopyThenConstant(RValue_ModAssign, result, a, 360.0); }

void RValue_RealAdd(RValue* result, double x, const RValue* b) { ConstantThen(RValue_AddAssign, result, x, b); }
void RValue_IntAdd(RValue* result, int32_t x, const RValue* b) { ConstantThen(RValue_AddAssign, result, x, b); }
void RValue_FloatAdd(RValue* result, float x, const RValue* b) { ConstantThen(RValue_AddAssign, result, x, b); }
void RValue_RealSub(RValue* result, double x, const RValue* b) { ConstantThen(RValue_SubAssign, result, x, b); }
void RValue_IntSub(RValue* result, int32_t x, const RValue* b) { ConstantThen(RValue_SubAssign, result, x, b); }
void RValue_FloatSub(RValue* result, float x, const RValue* b) { ConstantThen(RValue_SubAssign, result, x, b); }
void RValue_RealMul(RValue* result, double x, const RValue* b) { ConstantThen(RValue_MulAssign, result, x, b); }
void RValue_IntMul(RValue* result, int32_t x, const RValue* b) { ConstantThen(RValue_MulAssign, result, x, b); }
void RValue_RealDiv(RValue* result, double x, const RValue* b) { ConstantThen(RValue_DivAssign, result, x, b); }

// ---- comparisons ----

namespace {

// Equality never reports; ordering reports arrays met with numbers.
int32_t CompareForEquality(const RValue* a, const RValue* b) { return RValue_Compare(a, b, g_MathEpsilon, false); }
int32_t CompareForOrder(const RValue* a, const RValue* b) { return RValue_Compare(a, b, g_MathEpsilon, true); }

bool IsLess(int32_t r) { return r == -1; }
bool IsLessEqual(int32_t r) { return r == -1 || r == 0; }
bool IsGreater(int32_t r) { return r == 1; }
bool IsGreaterEqual(int32_t r) { return r == 0 || r == 1; }

}  // namespace

bool RValue_Equal(const RValue* a, const RValue* b) { return CompareForEquality(a, b) == 0; }
bool RValue_EqualInt(const RValue* a, int32_t x) { const RValue b = RealTemp(x); return CompareForEquality(a, &b) == 0; }
bool RValue_EqualReal(const RValue* a, double x) { const RValue b = RealTemp(x); return CompareForEquality(a, &b) == 0; }
bool RValue_EqualInt64(const RValue* a, int64_t x) { const RValue b = Int64Temp(x); return CompareForEquality(a, &b) == 0; }
bool RValue_NotEqual(const RValue* a, const RValue* b) { return CompareForEquality(a, b) != 0; }
bool RValue_NotEqualInt(const RValue* a, int32_t x) { const RValue b = RealTemp(x); return CompareForEquality(a, &b) != 0; }
bool RValue_NotEqualReal(const RValue* a, double x) { const RValue b = RealTemp(x); return CompareForEquality(a, &b) != 0; }
bool RValue_NotEqualInt64(const RValue* a, int64_t x) { const RValue b = Int64Temp(x); return CompareForEquality(a, &b) != 0; }

bool RValue_Less(const RValue* a, const RValue* b) { return IsLess(CompareForOrder(a, b)); }
bool RValue_LessInt(const RValue* a, int32_t x) { const RValue b = RealTemp(x); return IsLess(CompareForOrder(a, &b)); }
bool RValue_LessReal(const RValue* a, double x) { const RValue b = RealTemp(x); return IsLess(CompareForOrder(a, &b)); }
bool RValue_LessEqual(const RValue* a, const RValue* b) { return IsLessEqual(CompareForOrder(a, b)); }
bool RValue_LessEqualInt(const RValue* a, int32_t x) { const RValue b = RealTemp(x); return IsLessEqual(CompareForOrder(a, &b)); }
bool RValue_LessEqualReal(const RValue* a, double x) { const RValue b = RealTemp(x); return IsLessEqual(CompareForOrder(a, &b)); }
bool RValue_Greater(const RValue* a, const RValue* b) { return IsGreater(CompareForOrder(a, b)); }
bool RValue_GreaterInt(const RValue* a, int32_t x) { const RValue b = RealTemp(x); return IsGreater(CompareForOrder(a, &b)); }
bool RValue_GreaterReal(const RValue* a, double x) { const RValue b = RealTemp(x); return IsGreater(CompareForOrder(a, &b)); }
bool RValue_GreaterEqual(const RValue* a, const RValue* b) { return IsGreaterEqual(CompareForOrder(a, b)); }
bool RValue_GreaterEqualInt(const RValue* a, int32_t x) { const RValue b = RealTemp(x); return IsGreaterEqual(CompareForOrder(a, &b)); }
bool RValue_GreaterEqualReal(const RValue* a, double x) { const RValue b = RealTemp(x); return IsGreaterEqual(CompareForOrder(a, &b)); }
