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
// outlive the step it was made in (nor be kept in a static). Every Value is
// counted while it lives; the runner reports any still alive at the end of
// a step (GameCode_LiveValues).
// May call: the value routines, the operators, the value comparison, the
// argument getters, strings and arrays, the method maker.
#pragma once

#include <cstdint>
#include <string_view>
#include <type_traits>

#include "engine/runtime/rvalue.h"

class Target;
class Var;

// The number of Values alive now (main thread only).
extern int32_t g_LiveValues;
inline int32_t GameCode_LiveValues() { return g_LiveValues; }

// An asset reference (an object, room, sprite ... by index), as scripts see
// `obj_player` or `rm_start`.
struct AssetRef {
    int32_t type;  // the ref type (kRefTypeObject and the like)
    int32_t index;
};

class Value {
public:
    Value() { SetUndefined(); ++g_LiveValues; }
    ~Value()
    {
        RValue_Release(&m_value);
        --g_LiveValues;
    }
    Value(const Value& other)
    {
        RValue_CopyConstruct(&m_value, &other.m_value);
        ++g_LiveValues;
    }
    Value(Value&& other) noexcept : m_value(other.m_value)
    {
        other.SetUndefined();
        ++g_LiveValues;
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
        ++g_LiveValues;
    }
    template <typename Truth>
        requires std::is_same_v<Truth, bool>
    Value(Truth truth)
    {
        m_value.real = truth ? 1.0 : 0.0;
        m_value.flags = 0;
        m_value.kind = VALUE_BOOL;
        ++g_LiveValues;
    }
    Value(const char* text);
    Value(std::string_view text);
    Value(AssetRef asset);
    // A counted copy of a value the engine holds.
    explicit Value(const RValue& value)
    {
        RValue_CopyConstruct(&m_value, &value);
        ++g_LiveValues;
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
    explicit Value(Uninitialised) { ++g_LiveValues; }

private:
    void SetUndefined()
    {
        m_value.i64 = 0;
        m_value.flags = 0;
        m_value.kind = VALUE_UNDEFINED;
    }

    RValue m_value;
};

// Arithmetic and concatenation (a string + a string joins them).
Value operator+(const Value& a, const Value& b);
Value operator-(const Value& a, const Value& b);
Value operator*(const Value& a, const Value& b);
Value operator/(const Value& a, const Value& b);
Value operator%(const Value& a, const Value& b);
Value operator+(const Value& a, double x);
Value operator-(const Value& a, double x);
Value operator*(const Value& a, double x);
Value operator/(const Value& a, double x);
Value operator+(double x, const Value& b);
Value operator-(double x, const Value& b);
Value operator*(double x, const Value& b);
Value operator/(double x, const Value& b);
Value operator-(const Value& a);
inline bool operator!(const Value& a) { return !a.Bool(); }

// Comparisons: one three-way comparison, == and != within the math epsilon;
// a pair without an order is false for every ordering.
bool operator==(const Value& a, const Value& b);
bool operator!=(const Value& a, const Value& b);
bool operator<(const Value& a, const Value& b);
bool operator<=(const Value& a, const Value& b);
bool operator>(const Value& a, const Value& b);
bool operator>=(const Value& a, const Value& b);
bool operator==(const Value& a, double x);
bool operator!=(const Value& a, double x);
bool operator<(const Value& a, double x);
bool operator<=(const Value& a, double x);
bool operator>(const Value& a, double x);
bool operator>=(const Value& a, double x);
inline bool operator==(double x, const Value& b) { return b == x; }
inline bool operator!=(double x, const Value& b) { return b != x; }
bool operator<(double x, const Value& b);
bool operator<=(double x, const Value& b);
bool operator>(double x, const Value& b);
bool operator>=(double x, const Value& b);
