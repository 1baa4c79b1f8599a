// The heads of the game's compiled functions, and the game's code table.
//
//     GAME_EVENT(vsl_Object_objPlayer_Step_0)        // handler(self, other)
//     {
//         Line(2);
//         self[v_x] += self[v_hspeed];
//     }
//
//     GAME_SCRIPT(vsl_Script_approach)               // fn(self, other, result, argc, argv)
//     {
//         Value a = args[0], b = args[1], step = args[2];
//         return a < b ? Call(f_min, a + step, b) : Call(f_max, a - step, b);
//     }
//
// Each macro defines the engine-shaped function of that name, which makes
// the GameFrame guard and then runs the body below the macro as its own
// function, with `self` and `other` (Targets) and, for scripts, `args`; a
// script's body returns its result (`return {};` for undefined). Since the
// body's Values all live in the inner function, each is released before the
// guard restores the array owner, whichever way the body ends. Event-shaped
// code (object events, timeline moments, room creation code) uses
// GAME_EVENT; scripts and script-file bodies use GAME_SCRIPT.
//
// The code table lists every entry in code-index order, in one X-macro:
//
//     #define MYGAME_CODE(X) X(SCRIPT, vsl_GlobalScript_start) X(EVENT, vsl_Object_objPlayer_Step_0)
//     MYGAME_CODE(GAME_DECLARE_CODE)                          // declarations
//     const CompiledCodeEntry kCode[] = {MYGAME_CODE(GAME_CODE_ENTRY)};
//
// May call: the frame.
#pragma once

#include <cstdint>

#include "engine/gamecode/call.h"
#include "engine/gamecode/frame.h"
#include "engine/gamecode/target.h"
#include "engine/gamecode/value.h"
#include "engine/vm/code.h"
#include "engine/vm/compiled_game.h"

#define GAME_EVENT(name)                                                                                   \
    static void name##_Body(Target self, Target other);                                                    \
    void name(CInstance* selfInstance, CInstance* otherInstance)                                           \
    {                                                                                                      \
        GameFrame frame(#name, selfInstance, otherInstance);                                               \
        name##_Body(Target(selfInstance), Target(otherInstance));                                          \
    }                                                                                                      \
    static void name##_Body([[maybe_unused]] Target self, [[maybe_unused]] Target other)

#define GAME_SCRIPT(name)                                                                                  \
    static Value name##_Body(Target self, Target other, Arguments args);                                   \
    RValue* name(CInstance* selfInstance, CInstance* otherInstance, RValue* result, int32_t argc,           \
                 RValue** argv)                                                                            \
    {                                                                                                      \
        GameFrame frame(#name, selfInstance, otherInstance, result);                                       \
        Value answer = name##_Body(Target(selfInstance), Target(otherInstance), Arguments(argc, argv));     \
        if (result != nullptr)                                                                             \
            answer.MoveInto(result);                                                                       \
        return result;                                                                                     \
    }                                                                                                      \
    static Value name##_Body([[maybe_unused]] Target self, [[maybe_unused]] Target other,                  \
                             [[maybe_unused]] Arguments args)

// Code-table X-macro helpers: X(EVENT, name) or X(SCRIPT, name).
#define GAME_DECLARE_CODE_EVENT(name) void name(CInstance* self, CInstance* other);
#define GAME_DECLARE_CODE_SCRIPT(name) \
    RValue* name(CInstance* self, CInstance* other, RValue* result, int32_t argc, RValue** argv);
#define GAME_DECLARE_CODE(shape, name) GAME_DECLARE_CODE_##shape(name)
#define GAME_CODE_FUNCTION_EVENT(name) name
#define GAME_CODE_FUNCTION_SCRIPT(name) CompiledEntry_FromScript(name)
#define GAME_CODE_ENTRY(shape, name) CompiledCodeEntry{#name, GAME_CODE_FUNCTION_##shape(name), nullptr},

// The descriptor the executable hands to the runner, from the game's lists:
// the code table, the variable references (the globalCount globals first,
// null-terminated) and the function references (null-terminated).
CompiledGameInfo GameCode_Describe(const CompiledCodeEntry* code, int32_t codeCount, CompiledNameRef** variableRefs,
                                   int32_t globalCount, CompiledNameRef** functionRefs);
