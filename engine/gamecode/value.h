// Value: the script value of the game's compiled code, owning one RValue.
// Copying counts a reference, moving steals it and the destructor releases
// it, so a handler never manages a result or a temporary by hand.
// Arithmetic, concatenation and comparisons go through the engine's operator
// routines and its one value comparison (numbers meet with the math
// epsilon); conversions to C types go through the built-in argument getters,
// so a value of the wrong kind raises the same error a built-in would.
//
//     Value speed = self[v_speed] * 0.5;
//     if (speed > 4 && self[v_name] == "hero") ...
//
// Invariant: the collector does not scan the C++ stack, so no Value may
// outlive the step it was made in (nor be kept in a static). In debug builds
// and in the collector's torture mode every Value is counted while it lives,
// and the runner reports any still alive at the end of a step
// (live_values.h); elsewhere the count costs one test of a flag.
// May call: the value routines, the operators, the value comparison, the
// argument getters, strings and arrays, the method maker.
#pragma once

#include <cstdint>
#include <string_view>
#include <type_traits>

#include "engine/runtime/rvalue.h"
#include "engine/runtime/value_compare.h"

class Target;
class Variable;

// The number of Values alive now (main thread only), while g_CountValues.
extern int32_t g_LiveValues;
extern bool g_CountValues;
inline int32_t GameCode_LiveValues() { return g_LiveValues; }
inline void GameCode_CountValue(int32_t change)
{
    if (g_CountValues)
        g_LiveValues += change;
}

// An asset reference (an object, room, sprite ... by index), as scripts see
// `obj_player` or `rm_start`.
struct AssetRef {
    int32_t type;  // the ref type (kRefTypeObject and the like)
    int32_t index;
};

class Value {
public:
    Value() { SetUndefined(); GameCode_CountValue(1); }
    ~Value()
    {
        RValue_Release(&m_value);
        GameCode_CountValue(-1);
    }
    Value(const Value& other)
    {
        RValue_CopyConstruct(&m_value, &other.m_value);
        GameCode_CountValue(1);
    }
    Value(Value&& other) noexcept : m_value(other.m_value)
    {
        other.SetUndefined();
        GameCode_CountValue(1);
    }
    Value& operator=(const Value& other)
    {
        RValue_Assign(&m_value, &other.m_value);
        return *this;
    }
    Value& operator=(Value&& other) noexcept
    {
        if (this != &other) {
            RValue_Release(&m_value);
            m_value = other.m_value;
            other.SetUndefined();
        }
        return *this;
    }

    // Numbers are reals, as script literals are; Int32 and Int64 make the
    // integer kinds.
    template <typename Number>
        requires(std::is_arithmetic_v<Number> && !std::is_same_v<Number, bool>)
    Value(Number number)
    {
        m_value.real = static_cast<double>(number);
        m_value.flags = 0;
        m_value.kind = VALUE_REAL;
        GameCode_CountValue(1);
    }
    template <typename Truth>
        requires std::is_same_v<Truth, bool>
    Value(Truth truth)
    {
        m_value.real = truth ? 1.0 : 0.0;
        m_value.flags = 0;
        m_value.kind = VALUE_BOOL;
        GameCode_CountValue(1);
    }
    Value(const char* text);
    Value(std::string_view text);
    Value(AssetRef asset);
    // A counted copy of a value the engine holds.
    explicit Value(const RValue& value)
    {
        RValue_CopyConstruct(&m_value, &value);
        GameCode_CountValue(1);
    }
    static Value Int32(int32_t number);
    static Value Int64(int64_t number);
    static Value Undefined() { return Value(); }

    // Conversions through the argument getters (their errors included).
    double Real() const;
    int32_t Int() const;
    int64_t Int64() const;
    bool Bool() const;
    explicit operator bool() const { return Bool(); }
    // A string's text, or the printed text of another kind (valid until the
    // next frame starts).
    const char* Text() const;

    uint32_t Kind() const { return RValue_GetKind(&m_value); }
    bool IsUndefined() const { return Kind() == VALUE_UNDEFINED; }
    bool IsUnset() const { return Kind() == VALUE_UNSET; }
    bool IsString() const { return Kind() == VALUE_STRING; }
    bool IsArray() const { return Kind() == VALUE_ARRAY; }
    bool IsObject() const { return Kind() == VALUE_OBJECT; }

    // An element of the array this value holds (read; errors as the
    // engine's element read reports them).
    Value operator[](int32_t index) const;
    Value operator[](const Value& index) const { return (*this)[index.Int()]; }

    Value& operator+=(const Value& b);
    Value& operator-=(const Value& b);
    Value& operator*=(const Value& b);
    Value& operator/=(const Value& b);
    Value& operator%=(const Value& b);
    Value& operator+=(double x);
    Value& operator-=(double x);
    Value& operator++();
    Value& operator--();

    // The engine's view, for entries that take an RValue.
    const RValue* Raw() const { return &m_value; }
    RValue* Raw() { return &m_value; }
    // Hands the value to an engine slot the caller owns (released already);
    // this Value is left undefined.
    void MoveInto(RValue* destination)
    {
        *destination = m_value;
        SetUndefined();
    }

    // For the operator routines, which construct their result in place.
    struct Uninitialised {};
    explicit Value(Uninitialised) { GameCode_CountValue(1); }

private:
    void SetUndefined()
    {
        m_value.i64 = 0;
        m_value.flags = 0;
        m_value.kind = VALUE_UNDEFINED;
    }

    RValue m_value;
};

// The operator routines for every pair of kinds; the operators below call
// them except for two reals, whose result they compute inline by the same
// rule (a real result; comparisons within the math epsilon).
namespace gamecode_detail {
Value Add(const Value& a, const Value& b);
Value Sub(const Value& a, const Value& b);
Value Mul(const Value& a, const Value& b);
Value Div(const Value& a, const Value& b);
Value AddReal(const Value& a, double x);
Value SubReal(const Value& a, double x);
Value MulReal(const Value& a, double x);
Value DivReal(const Value& a, double x);
Value RealAdd(double x, const Value& b);
Value RealSub(double x, const Value& b);
Value RealMul(double x, const Value& b);
Value RealDiv(double x, const Value& b);
// RValue_Compare's answer for (a, b); equality asks for no reports.
int32_t CompareForEquality(const Value& a, const Value& b);
int32_t CompareForOrder(const Value& a, const Value& b);
int32_t CompareForOrder(double x, const Value& b);
int32_t CompareForOrder(const Value& a, double x);
int32_t CompareForEquality(const Value& a, double x);

inline bool IsReal(const Value& v) { return v.Kind() == VALUE_REAL; }
inline double RealOf(const Value& v) { return v.Raw()->real; }
inline int32_t CompareReals(double a, double b) { return RValue_CompareReals(a, b, g_MathEpsilon); }
} // namespace gamecode_detail

// Arithmetic and concatenation (a string + a string joins them).
#define GAMECODE_BINARY(op, Slow, SlowReal, RealSlow)                                                   \
    inline Value operator op(const Value& a, const Value& b)                                            \
    {                                                                                                    \
        using namespace gamecode_detail;                                                                 \
        return IsReal(a) && IsReal(b) ? Value(RealOf(a) op RealOf(b)) : Slow(a, b);                      \
    }                                                                                                    \
    inline Value operator op(const Value& a, double x)                                                  \
    {                                                                                                    \
        using namespace gamecode_detail;                                                                 \
        return IsReal(a) ? Value(RealOf(a) op x) : SlowReal(a, x);                                       \
    }                                                                                                    \
    inline Value operator op(double x, const Value& b)                                                  \
    {                                                                                                    \
        using namespace gamecode_detail;                                                                 \
        return IsReal(b) ? Value(x op RealOf(b)) : RealSlow(x, b);                                       \
    }
GAMECODE_BINARY(+, Add, AddReal, RealAdd)
GAMECODE_BINARY(-, Sub, SubReal, RealSub)
GAMECODE_BINARY(*, Mul, MulReal, RealMul)
GAMECODE_BINARY(/, Div, DivReal, RealDiv)
#undef GAMECODE_BINARY
Value operator%(const Value& a, const Value& b);
Value operator-(const Value& a);
inline bool operator!(const Value& a) { return !a.Bool(); }

// Comparisons: one three-way comparison, == and != within the math epsilon;
// a pair without an order (-2) is false for every ordering.
#define GAMECODE_COMPARE(op, Test, Compare)                                                             \
    inline bool operator op(const Value& a, const Value& b)                                             \
    {                                                                                                    \
        using namespace gamecode_detail;                                                                 \
        const int32_t r = IsReal(a) && IsReal(b) ? CompareReals(RealOf(a), RealOf(b)) : Compare(a, b);   \
        return Test;                                                                                     \
    }                                                                                                    \
    inline bool operator op(const Value& a, double x)                                                   \
    {                                                                                                    \
        using namespace gamecode_detail;                                                                 \
        const int32_t r = IsReal(a) ? CompareReals(RealOf(a), x) : Compare(a, x);                        \
        return Test;                                                                                     \
    }
GAMECODE_COMPARE(==, r == 0, CompareForEquality)
GAMECODE_COMPARE(!=, r != 0, CompareForEquality)
GAMECODE_COMPARE(<, r == -1, CompareForOrder)
GAMECODE_COMPARE(<=, r == -1 || r == 0, CompareForOrder)
GAMECODE_COMPARE(>, r == 1, CompareForOrder)
GAMECODE_COMPARE(>=, r == 0 || r == 1, CompareForOrder)
#undef GAMECODE_COMPARE
inline bool operator==(double x, const Value& b) { return b == x; }
inline bool operator!=(double x, const Value& b) { return b != x; }
#define GAMECODE_COMPARE_LEFT(op, Test)                                                                 \
    inline bool operator op(double x, const Value& b)                                                   \
    {                                                                                                    \
        using namespace gamecode_detail;                                                                 \
        const int32_t r = IsReal(b) ? CompareReals(x, RealOf(b)) : CompareForOrder(x, b);                \
        return Test;                                                                                     \
    }
GAMECODE_COMPARE_LEFT(<, r == -1)
GAMECODE_COMPARE_LEFT(<=, r == -1 || r == 0)
GAMECODE_COMPARE_LEFT(>, r == 1)
GAMECODE_COMPARE_LEFT(>=, r == 0 || r == 1)
#undef GAMECODE_COMPARE_LEFT
