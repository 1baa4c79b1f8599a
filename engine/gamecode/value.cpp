#include "engine/gamecode/value.h"

#include <string>

#include "engine/runtime/arrays.h"
#include "engine/runtime/operators.h"
#include "engine/runtime/ref_types.h"
#include "engine/runtime/strings.h"
#include "engine/runtime/value_compare.h"
#include "engine/vm/builtin_args.h"


namespace {
RValue RealOperand(double x)
{
    RValue value;
    value.real = x;
    value.flags = 0;
    value.kind = VALUE_REAL;
    return value;
}

using CopyingRoutine = void (*)(RValue*, const RValue*, const RValue*);

Value Apply(CopyingRoutine routine, const RValue* a, const RValue* b)
{
    Value result{Value::Uninitialised{}};
    routine(result.Raw(), a, b);
    return result;
}
} // namespace

Value::Value(const char* text)
{
    m_value.flags = 0;
    RValue_InitStringCopy(&m_value, text != nullptr ? text : "");
    GameCode_CountValue(1);
}

Value::Value(std::string_view text)
{
    m_value.flags = 0;
    RValue_InitStringCopy(&m_value, std::string(text).c_str());
    GameCode_CountValue(1);
}

Value::Value(AssetRef asset)
{
    m_value.i64 = RefValue_Make(asset.type, asset.index);
    m_value.flags = 0;
    m_value.kind = VALUE_REF;
    GameCode_CountValue(1);
}

Value Value::Int32(int32_t number)
{
    Value value;
    value.m_value.i64 = 0;
    value.m_value.i32 = number;
    value.m_value.kind = VALUE_INT32;
    return value;
}

Value Value::Int64(int64_t number)
{
    Value value;
    value.m_value.i64 = number;
    value.m_value.kind = VALUE_INT64;
    return value;
}

double Value::Real() const { return KZGR(&m_value, 0); }
int32_t Value::Int() const { return KZGI32(&m_value, 0); }
int64_t Value::Int64() const { return Arg_GetInt64(&m_value, 0); }
bool Value::Bool() const { return KZGB(&m_value, 0); }
const char* Value::Text() const { return KZGS(&m_value, 0); }

Value Value::operator[](int32_t index) const
{
    // The element read takes the array's ownership for the running self,
    // which is a change to the record, not to this value.
    RValue* element = RValue_ArrayElementForRead(const_cast<RValue*>(&m_value), index);
    if (element == nullptr || element == &m_value)
        return Value();
    return Value(*element);
}

Value& Value::operator+=(const Value& b)
{
    RValue_AddAssign(&m_value, &b.m_value);
    return *this;
}
Value& Value::operator-=(const Value& b)
{
    RValue_SubAssign(&m_value, &b.m_value);
    return *this;
}
Value& Value::operator*=(const Value& b)
{
    RValue_MulAssign(&m_value, &b.m_value);
    return *this;
}
Value& Value::operator/=(const Value& b)
{
    RValue_DivAssign(&m_value, &b.m_value);
    return *this;
}
Value& Value::operator%=(const Value& b)
{
    RValue_ModAssign(&m_value, &b.m_value);
    return *this;
}
Value& Value::operator+=(double x)
{
    RValue_AddAssignReal(&m_value, x);
    return *this;
}
Value& Value::operator-=(double x)
{
    const RValue operand = RealOperand(x);
    RValue_SubAssign(&m_value, &operand);
    return *this;
}
Value& Value::operator++()
{
    RValue_Increment(&m_value);
    return *this;
}
Value& Value::operator--()
{
    RValue_Decrement(&m_value);
    return *this;
}

namespace gamecode_detail {

Value Add(const Value& a, const Value& b) { return Apply(RValue_Add, a.Raw(), b.Raw()); }
Value Sub(const Value& a, const Value& b) { return Apply(RValue_Sub, a.Raw(), b.Raw()); }
Value Mul(const Value& a, const Value& b) { return Apply(RValue_Mul, a.Raw(), b.Raw()); }
Value Div(const Value& a, const Value& b) { return Apply(RValue_Div, a.Raw(), b.Raw()); }

#define GAMECODE_WITH_CONSTANT(Name, Routine, Left, Right)   \
    Value Name(Left, Right)                                  \
    {                                                        \
        Value result{Value::Uninitialised{}};                \
        Routine;                                             \
        return result;                                       \
    }
GAMECODE_WITH_CONSTANT(AddReal, RValue_AddReal(result.Raw(), a.Raw(), x), const Value& a, double x)
GAMECODE_WITH_CONSTANT(SubReal, RValue_SubReal(result.Raw(), a.Raw(), x), const Value& a, double x)
GAMECODE_WITH_CONSTANT(MulReal, RValue_MulReal(result.Raw(), a.Raw(), x), const Value& a, double x)
GAMECODE_WITH_CONSTANT(DivReal, RValue_DivReal(result.Raw(), a.Raw(), x), const Value& a, double x)
GAMECODE_WITH_CONSTANT(RealAdd, RValue_RealAdd(result.Raw(), x, b.Raw()), double x, const Value& b)
GAMECODE_WITH_CONSTANT(RealSub, RValue_RealSub(result.Raw(), x, b.Raw()), double x, const Value& b)
GAMECODE_WITH_CONSTANT(RealMul, RValue_RealMul(result.Raw(), x, b.Raw()), double x, const Value& b)
GAMECODE_WITH_CONSTANT(RealDiv, RValue_RealDiv(result.Raw(), x, b.Raw()), double x, const Value& b)
#undef GAMECODE_WITH_CONSTANT

int32_t CompareForEquality(const Value& a, const Value& b) { return RValue_Compare(a.Raw(), b.Raw(), g_MathEpsilon, false); }
int32_t CompareForOrder(const Value& a, const Value& b) { return RValue_Compare(a.Raw(), b.Raw(), g_MathEpsilon, true); }
int32_t CompareForEquality(const Value& a, double x)
{
    const RValue b = RealOperand(x);
    return RValue_Compare(a.Raw(), &b, g_MathEpsilon, false);
}
int32_t CompareForOrder(const Value& a, double x)
{
    const RValue b = RealOperand(x);
    return RValue_Compare(a.Raw(), &b, g_MathEpsilon, true);
}
// A constant on the left is compared in its own place, so that a pair the
// comparison treats asymmetrically keeps its answer.
int32_t CompareForOrder(double x, const Value& b)
{
    const RValue a = RealOperand(x);
    return RValue_Compare(&a, b.Raw(), g_MathEpsilon, true);
}

} // namespace gamecode_detail

Value operator%(const Value& a, const Value& b) { return Apply(RValue_Mod, a.Raw(), b.Raw()); }

// Negation keeps the integer kinds; every other kind is read as a number.
Value operator-(const Value& a)
{
    switch (a.Kind()) {
    case VALUE_INT32:
        return Value::Int32(static_cast<int32_t>(0u - static_cast<uint32_t>(a.Raw()->i32)));
    case VALUE_INT64:
        return Value::Int64(static_cast<int64_t>(0ull - static_cast<uint64_t>(a.Raw()->i64)));
    case VALUE_REAL:
        return Value(-a.Raw()->real);
    default:
        return Value(-a.Real());
    }
}
