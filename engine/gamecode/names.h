// The names a compiled game uses, bound once when the game loads: its global
// variables (`GlobalVariable`), its instance variables, struct members and
// built-in variables (`Variable`), and the built-in functions it calls
// (`Function`). Each wraps the CompiledNameRef record that the loader binds
// by name (global variables to their global slot, every other variable to
// its one id, functions to their built-in table index), so a handler never
// looks a name up by text.
//
// A game lists its names once, in X-macros, and the layer makes one
// `v_<name>` or `f_<name>` per entry and the reference tables of its
// CompiledGameInfo:
//
//     #define MYGAME_GLOBALS(X) X(score)
//     #define MYGAME_VARIABLES(X) X(hp) X(x)
//     #define MYGAME_FUNCTIONS(X) X(show_debug_message)
//     MYGAME_GLOBALS(GAME_DECLARE_GLOBAL)        // GlobalVariable v_score
//     MYGAME_VARIABLES(GAME_DECLARE_VARIABLE)    // Variable v_hp, Variable v_x
//     MYGAME_FUNCTIONS(GAME_DECLARE_FUNCTION)    // Function f_show_debug_message
//
//     // in one source file:
//     CompiledNameRef* kVariableRefs[] = {MYGAME_GLOBALS(GAME_REF) MYGAME_VARIABLES(GAME_REF) nullptr};
//     CompiledNameRef* kFunctionRefs[] = {MYGAME_FUNCTIONS(GAME_FUNCTION_REF) nullptr};
//
// The globals come first in the variable table (the loader takes its first
// globalCount records as the global variables, in order). A name is either a
// global or an instance variable: listing it in both is a compile error
// (one `v_<name>`), so one name has one id.
// Invariant: ids are valid from the load's binding until the next game is
// loaded; handlers read them each time, never cache them.
// May call: nothing (records only).
#pragma once

#include <cstdint>

#include "engine/vm/compiled_game.h"

// A variable of instances, structs or the built-in table.
class Variable {
public:
    explicit constexpr Variable(const char* name) : m_ref{name, -1} {}
    Variable(const Variable&) = delete;
    Variable& operator=(const Variable&) = delete;
    int32_t Id() const { return m_ref.id; }
    const char* Name() const { return m_ref.name; }
    CompiledNameRef* Ref() { return &m_ref; }

private:
    CompiledNameRef m_ref;
};

// A global variable of the compiled game: its id is its global slot.
class GlobalVariable {
public:
    explicit constexpr GlobalVariable(const char* name) : m_ref{name, -1} {}
    GlobalVariable(const GlobalVariable&) = delete;
    GlobalVariable& operator=(const GlobalVariable&) = delete;
    int32_t Slot() const { return m_ref.id; }
    const char* Name() const { return m_ref.name; }
    CompiledNameRef* Ref() { return &m_ref; }

private:
    CompiledNameRef m_ref;
};

// A built-in function: its id is its index in the built-in table (-1 when
// this runner has no such function; a call is then reported, never made).
class Function {
public:
    explicit constexpr Function(const char* name) : m_ref{name, -1} {}
    Function(const Function&) = delete;
    Function& operator=(const Function&) = delete;
    int32_t Index() const { return m_ref.id; }
    const char* Name() const { return m_ref.name; }
    CompiledNameRef* Ref() { return &m_ref; }

private:
    CompiledNameRef m_ref;
};

#define GAME_DECLARE_GLOBAL(name) inline GlobalVariable v_##name{#name};
#define GAME_DECLARE_VARIABLE(name) inline Variable v_##name{#name};
#define GAME_DECLARE_FUNCTION(name) inline Function f_##name{#name};
#define GAME_REF(name) v_##name.Ref(),
#define GAME_FUNCTION_REF(name) f_##name.Ref(),
#define GAME_COUNT(name) +1
