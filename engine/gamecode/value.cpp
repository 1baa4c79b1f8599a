#include "engine/gamecode/value.h"

#include <string>

#include "engine/runtime/arrays.h"
#include "engine/runtime/operators.h"
#include "engine/runtime/ref_types.h"
#include "engine/runtime/strings.h"
#include "engine/vm/builtin_args.h"

int32_t g_LiveValues = 0;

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
    ++g_LiveValues;
}

Value::Value(std::string_view text)
{
    m_value.flags = 0;
    RValue_InitStringCopy(&m_value, std::string(text).c_str());
    ++g_LiveValues;
}

Value::Value(AssetRef asset)
{
    m_value.i64 = RefValue_Make(asset.type, asset.index);
    m_value.flags = 0;
    m_value.kind = VALUE_REF;
    ++g_LiveValues;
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

Value operator+(const Value& a, const Value& b) { return Apply(RValue_Add, a.Raw(), b.Raw()); }
Value operator-(const Value& a, const Value& b) { return Apply(RValue_Sub, a.Raw(), b.Raw()); }
Value operator*(const Value& a, const Value& b) { return Apply(RValue_Mul, a.Raw(), b.Raw()); }
Value operator/(const Value& a, const Value& b) { return Apply(RValue_Div, a.Raw(), b.Raw()); }
Value operator%(const Value& a, const Value& b) { return Apply(RValue_Mod, a.Raw(), b.Raw()); }

Value operator+(const Value& a, double x)
{
    Value result{Value::Uninitialised{}};
    RValue_AddReal(result.Raw(), a.Raw(), x);
    return result;
}
Value operator-(const Value& a, double x)
{
    Value result{Value::Uninitialised{}};
    RValue_SubReal(result.Raw(), a.Raw(), x);
    return result;
}
Value operator*(const Value& a, double x)
{
    Value result{Value::Uninitialised{}};
    RValue_MulReal(result.Raw(), a.Raw(), x);
    return result;
}
Value operator/(const Value& a, double x)
{
    Value result{Value::Uninitialised{}};
    RValue_DivReal(result.Raw(), a.Raw(), x);
    return result;
}
Value operator+(double x, const Value& b)
{
    Value result{Value::Uninitialised{}};
    RValue_RealAdd(result.Raw(), x, b.Raw());
    return result;
}
Value operator-(double x, const Value& b)
{
    Value result{Value::Uninitialised{}};
    RValue_RealSub(result.Raw(), x, b.Raw());
    return result;
}
Value operator*(double x, const Value& b)
{
    Value result{Value::Uninitialised{}};
    RValue_RealMul(result.Raw(), x, b.Raw());
    return result;
}
Value operator/(double x, const Value& b)
{
    Value result{Value::Uninitialised{}};
    RValue_RealDiv(result.Raw(), x, b.Raw());
    return result;
}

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

bool operator==(const Value& a, const Value& b) { return RValue_Equal(a.Raw(), b.Raw()); }
bool operator!=(const Value& a, const Value& b) { return RValue_NotEqual(a.Raw(), b.Raw()); }
bool operator<(const Value& a, const Value& b) { return RValue_Less(a.Raw(), b.Raw()); }
bool operator<=(const Value& a, const Value& b) { return RValue_LessEqual(a.Raw(), b.Raw()); }
bool operator>(const Value& a, const Value& b) { return RValue_Greater(a.Raw(), b.Raw()); }
bool operator>=(const Value& a, const Value& b) { return RValue_GreaterEqual(a.Raw(), b.Raw()); }
bool operator==(const Value& a, double x) { return RValue_EqualReal(a.Raw(), x); }
bool operator!=(const Value& a, double x) { return RValue_NotEqualReal(a.Raw(), x); }
bool operator<(const Value& a, double x) { return RValue_LessReal(a.Raw(), x); }
bool operator<=(const Value& a, double x) { return RValue_LessEqualReal(a.Raw(), x); }
bool operator>(const Value& a, double x) { return RValue_GreaterReal(a.Raw(), x); }
bool operator>=(const Value& a, double x) { return RValue_GreaterEqualReal(a.Raw(), x); }

// A constant on the left is compared in its own place, so that a pair the
// comparison treats asymmetrically keeps its answer.
bool operator<(double x, const Value& b)
{
    const RValue a = RealOperand(x);
    return RValue_Less(&a, b.Raw());
}
bool operator<=(double x, const Value& b)
{
    const RValue a = RealOperand(x);
    return RValue_LessEqual(&a, b.Raw());
}
bool operator>(double x, const Value& b)
{
    const RValue a = RealOperand(x);
    return RValue_Greater(&a, b.Raw());
}
bool operator>=(double x, const Value& b)
{
    const RValue a = RealOperand(x);
    return RValue_GreaterEqual(&a, b.Raw());
}
