// Calls from compiled game code: `Call(f_point_distance, x1, y1, x2, y2)` for
// a built-in, `Call(vsl_Script_approach, h, 0, fric)` for a compiled script,
// `Call(method, args...)` for a method value or function id; any number of
// arguments, each a Value, a number, a text, a bool or a variable access
// (read in place). The callee runs on the innermost frame's self and other.
// Also what makes callable and compound values: Method, Struct and Array.
//
//     Value d = Call(f_point_distance, self[v_x], self[v_y], 0, 0);
//     Value p = Struct({{v_x, 3}, {v_y, 4}});
//
// Invariant: the result is a new Value, never one of the arguments, so a
// call whose result replaces an argument (`h = Call(approach, h, 0, 1)`)
// reads the argument before the result is made; argument temporaries live
// until the end of the full expression holding the call.
// May call: the call entries, the built-in table, structs, arrays, methods.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <type_traits>
#include <utility>

#include "engine/gamecode/frame.h"
#include "engine/gamecode/names.h"
#include "engine/gamecode/target.h"
#include "engine/gamecode/value.h"
#include "engine/platform/kavo_assert.h"
#include "engine/vm/entry_points.h"

// The arguments of a compiled script: `args[0]`, `args.Count()`. An
// argument that was not passed reads as undefined.
class Arguments {
public:
    Arguments(int32_t count, RValue** values) : m_count(count > 0 && values != nullptr ? count : 0), m_values(values)
    {
    }
    int32_t Count() const { return m_count; }
    Value operator[](int32_t n) const
    {
        return n >= 0 && n < m_count && m_values[n] != nullptr ? Value(*m_values[n]) : Value();
    }

private:
    int32_t m_count;
    RValue** m_values;
};

namespace gamecode_detail {

// A Value argument is passed where it lies; anything else becomes a
// temporary Value that lives until the end of the call's full expression.
template <typename Arg>
decltype(auto) AsValue(Arg&& argument)
{
    if constexpr (std::is_same_v<std::remove_cvref_t<Arg>, Value>)
        return static_cast<const Value&>(argument);
    else if constexpr (std::is_same_v<std::remove_cvref_t<Arg>, Target>)
        return argument.AsValue();
    else
        return Value(std::forward<Arg>(argument));
}

// Calls are made from compiled functions, each inside its frame.
inline GameFrame& CallingFrame()
{
    GameFrame* frame = GameFrame::Innermost();
    KAVO_ASSERT_MSG(frame != nullptr, "a call from compiled code outside any GameFrame");
    return *frame;
}

template <typename... Values>
Value CallBuiltin(const Function& function, const Values&... values)
{
    GameFrame& frame = CallingFrame();
    Value result;
    CallBuiltinByIndexWith(frame.Self(), frame.Other(), result.Raw(), function.Index(), *values.Raw()...);
    return result;
}

inline Value CallScript(CompiledScriptFunction script, int32_t argc, RValue** argv)
{
    GameFrame& frame = CallingFrame();
    Value result;
    script(frame.Self(), frame.Other(), result.Raw(), argc, argv);
    return result;
}

inline Value CallValue(const Value& callee, int32_t argc, RValue** argv)
{
    GameFrame& frame = CallingFrame();
    Value result;
    CallMethodValue(frame.Self(), frame.Other(), result.Raw(), argc, callee.Raw(), argv);
    return result;
}

template <typename Callee, typename... Values>
Value CallWithValues(const Callee& callee, const Values&... values)
{
    if constexpr (std::is_same_v<Callee, Function>) {
        return CallBuiltin(callee, values...);
    } else {
        RValue* argv[sizeof...(Values) + 1] = {const_cast<RValue*>(values.Raw())..., nullptr};
        constexpr int32_t argc = static_cast<int32_t>(sizeof...(Values));
        if constexpr (std::is_convertible_v<Callee, CompiledScriptFunction>)
            return CallScript(callee, argc, argv);
        else
            return CallValue(callee, argc, argv);
    }
}

} // namespace gamecode_detail

template <typename... Args>
Value Call(const Function& function, Args&&... args)
{
    return gamecode_detail::CallWithValues(function, gamecode_detail::AsValue(std::forward<Args>(args))...);
}
template <typename... Args>
Value Call(CompiledScriptFunction script, Args&&... args)
{
    return gamecode_detail::CallWithValues(script, gamecode_detail::AsValue(std::forward<Args>(args))...);
}
// A method value, or a number naming a built-in or script.
template <typename... Args>
Value Call(const Value& callee, Args&&... args)
{
    return gamecode_detail::CallWithValues(callee, gamecode_detail::AsValue(std::forward<Args>(args))...);
}

// A method value for a compiled script, bound to boundSelf when given.
Value Method(CompiledScriptFunction script, Target boundSelf = Target(static_cast<KZObjectBase*>(nullptr)));

// A struct literal: `Struct({{v_x, 1}, {v_name, "pip"}})`.
struct StructMember {
    const Variable& name;
    Value value;
};
Value Struct(std::initializer_list<StructMember> members = {});

// An array literal: `Array({1, 2, "three"})`.
Value Array(std::initializer_list<Value> elements = {});
