// try/catch/finally of compiled game code, on the engine's native script
// exception: a run-time error raised inside the try block (once the game's
// variable names are loaded) and a value thrown with Throw both arrive as a
// ScriptException carrying one value.
//
//     try {
//         Line(4);
//         Value n = Call(f_real, self[v_text]);
//     } catch (const ScriptException& e) {
//         Value error = Caught(e);          // the exception struct or value
//         Call(f_show_debug_message, Target(error)[v_message]);
//     }
//
//     Finally restore([&] { global[v_busy] = false; });   // runs on every way out
//
// The frames that the exception leaves release their values, unlink their
// call-stack records and restore the array owner and their with-statements'
// self and other on the way, so the catching function finds them as they
// were when it made its call.
// Invariant: a Finally's action must not throw while an exception is
// passing (it would end the process); it runs once.
// May call: the engine's exceptions.
#pragma once

#include <utility>

#include "engine/gamecode/value.h"
#include "engine/vm/exceptions.h"

using ScriptException = KZVSLException;

// The value the exception carries.
inline Value Caught(const ScriptException& exception) { return Value(exception.Value()); }

// Throws the value as a script exception.
[[noreturn]] inline void Throw(const Value& value) { throw ScriptException(*value.Raw()); }

template <typename Action>
class Finally {
public:
    explicit Finally(Action action) : m_action(std::move(action)) {}
    ~Finally() { m_action(); }
    Finally(const Finally&) = delete;
    Finally& operator=(const Finally&) = delete;

private:
    Action m_action;
};
