// GameFrame: the guard that every compiled function of the game declares
// first (the GAME_EVENT and GAME_SCRIPT macros of code_entry.h declare it).
// It holds the function's CompiledFrame (its call-stack record and the saved
// array owner) and the self and other that calls and with-statements of the
// function work on, and it is the innermost frame while it lives.
// Invariant: every Value of the function is released before the guard's
// destructor runs (the function's body is a separate function, or its
// Values are declared after the guard), so the array owner is restored only
// after the releases, on every way out, exceptions included; afterwards
// the innermost frame, the call-stack head and the array owner are what they
// were before the guard was made.
// May call: the compiled frame, the script stack.
#pragma once

#include <cstdint>

#include "engine/runtime/compiled_frame.h"
#include "engine/world/instance.h"

class GameFrame {
public:
    GameFrame(const char* name, CInstance* self, CInstance* other)
        : m_compiled(name, self), m_previous(s_innermost), m_self(self),
          m_other(other)
    {
        s_innermost = this;
    }
    // Script-shaped code: the result starts undefined.
    GameFrame(const char* name, CInstance* self, CInstance* other, RValue* result)
        : m_compiled(name, self, result), m_previous(s_innermost), m_self(self),
          m_other(other)
    {
        s_innermost = this;
    }
    ~GameFrame() { s_innermost = m_previous; }
    GameFrame(const GameFrame&) = delete;
    GameFrame& operator=(const GameFrame&) = delete;

    // The statement being run, for error reports.
    void Line(int32_t line) { m_compiled.Line(line); }

    // What built-ins, scripts and nested with-statements see as self and
    // other; a with-statement rebinds them for each pass.
    CInstance* Self() const { return m_self; }
    CInstance* Other() const { return m_other; }
    CInstance** SelfSlot() { return &m_self; }
    CInstance** OtherSlot() { return &m_other; }

    // The innermost frame; null outside compiled code.
    static GameFrame* Innermost() { return s_innermost; }

private:
    static inline GameFrame* s_innermost = nullptr;

    CompiledFrame m_compiled;
    GameFrame* m_previous;
    CInstance* m_self;
    CInstance* m_other;
};

// The innermost frame's statement line.
inline void Line(int32_t line) { GameFrame::Innermost()->Line(line); }
