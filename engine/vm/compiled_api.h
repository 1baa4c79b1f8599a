// The typed helpers the game's compiled functions are written with: variable
// ids interned by name, variable reads and writes by id on an object, and
// calls of built-ins and scripts with their arguments listed in place. Each
// is a thin inline layer over variable access (variables.h) and the call
// entries (entry_points.h); use them inside a CompiledFrame.
//
//     void vsl_Object_obj_coin_Collision_0(CInstance* self, CInstance* other)
//     {
//         CompiledFrame frame("vsl_Object_obj_coin_Collision_0", self);
//         const VarId score = Var("score");          // once per call
//         RValue& t0 = frame.Local();
//         frame.Line(2);
//         if (!Var_Get(other, score, &t0))           // not set: reported
//             return;
//         RValue_AssignReal(&t0, RValue_AsReal(&t0) + 10);
//         Var_Set(other, score, t0);
//         frame.Line(3);
//         Builtin_Call(g_FUNC_instance_destroy, self, other, t0);
//     }
//
// A read of a variable that is not set raises the run-time error (which
// throws once a game is loaded); the false answer is for the callers that
// go on, while errors are being caught. A VarId stays valid until the name
// tables are reset (the next game's load); hot code binds its ids through
// the compiled game's variable references instead (`Var(g_VAR_score)`),
// which the loader rebinds to the same ids.
// May call: variable access, slot names, the call entries.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/vm/compiled_game.h"
#include "engine/runtime/object_base.h"
#include "engine/runtime/rvalue.h"
#include "engine/runtime/slot_names.h"
#include "engine/runtime/variables.h"
#include "engine/vm/entry_points.h"

// A variable id: a built-in variable below 10000, a named slot from 100000,
// and a compiled global its position in the global names list (below 10000
// too, meaningful on the global object only).
struct VarId {
    int32_t id;
};

// The id the data file's variable chunk and the reference binder give the
// name, so that a name read here and through its reference record reaches
// one variable.
inline VarId Var(const char* name) { return VarId{Variable_AddLoadedName(name)}; }
inline VarId Var(const CompiledNameRef& ref) { return VarId{ref.id}; }

// A read through the access layer that reports a variable that does not
// exist or holds no value (an index out of range is left to the answer).
inline bool Var_Read(KZObjectBase* object, int32_t id, int32_t index, RValue* result)
{
    if (index == kNoArrayIndex) [[likely]] {
        if (const RValue* slot = Variable_PeekOwn(object, id)) [[likely]] {
            RValue_Release(result);
            RValue_CopyConstruct(result, slot);
            return true;
        }
    }
    Variable_ClearIndexError();
    const bool ok = Variable_GetFromObject(object, id, index, result, false, false);
    if (!ok && g_VarIndexError.set)
        return false;
    if (!ok || RValue_GetKind(result) == VALUE_UNSET) {
        Variable_ReportNotSet(object, id, index);
        return false;
    }
    return true;
}

// The whole variable (no array index) into result; false, after the report,
// when the object has no such variable or it is unset (result is then left
// as the access layer documents).
inline bool Var_Get(KZObjectBase* object, VarId id, RValue* result)
{
    return Var_Read(object, id.id, kNoArrayIndex, result);
}
// The variable's own value, to look at in place (valid until the next write
// to the object), or null when the read needs the full path: then Var_Get.
inline const RValue* Var_Peek(KZObjectBase* object, VarId id) { return Variable_PeekOwn(object, id.id); }
// Inline at every call: the common write is a few loads and a 16-byte copy,
// and a call around it would cost as much again.
[[gnu::always_inline]] inline bool Var_Set(KZObjectBase* object, VarId id, const RValue& value)
{
    return Variable_TrySetOwn(object, id.id, &value) || Variable_SetOnObject(object, id.id, kNoArrayIndex, &value);
}
// Element index; false for an unset variable or element (reported) and for
// an index out of range.
inline bool Var_GetElement(KZObjectBase* object, VarId id, int32_t index, RValue* result)
{
    return Var_Read(object, id.id, index, result);
}
inline bool Var_SetElement(KZObjectBase* object, VarId id, int32_t index, const RValue& value)
{
    return Variable_SetOnObject(object, id.id, index, &value);
}

// Built-in `index` (or the function reference the loader bound) with the
// listed arguments; answers the result.
template <typename... Args>
RValue& Builtin_Call(int32_t index, CInstance* self, CInstance* other, RValue& result, Args&... args)
{
    CallBuiltinByIndexWith(self, other, &result, index, static_cast<const RValue&>(args)...);
    return result;
}
template <typename... Args>
RValue& Builtin_Call(const CompiledNameRef& function, CInstance* self, CInstance* other, RValue& result,
                     Args&... args)
{
    return Builtin_Call(function.id, self, other, result, args...);
}

// The argument list of a script call. A compiled script's frame makes the
// result undefined before the body reads an argument, without releasing
// what the result held: so an argument that is the result itself
// (`h = approach(h, 0, f)`) is passed as a counted copy, released after the
// call, and the result's old value is released before the call.
template <size_t N>
class ScriptCallArguments {
public:
    template <typename... Args>
    explicit ScriptCallArguments(RValue& result, Args&... args) : m_argv{&args..., nullptr}
    {
        m_held.i64 = 0;
        m_held.flags = 0;
        m_held.kind = VALUE_UNDEFINED;
        bool copied = false;
        for (RValue** argument = m_argv; *argument != nullptr; ++argument) {
            if (*argument != &result)
                continue;
            if (!copied) {
                RValue_CopyConstruct(&m_held, &result);
                copied = true;
            }
            *argument = &m_held;
        }
        RValue_Release(&result);
        result.i64 = 0;
        result.flags = 0;
        result.kind = VALUE_UNDEFINED;
    }
    ~ScriptCallArguments() { RValue_Release(&m_held); }
    ScriptCallArguments(const ScriptCallArguments&) = delete;
    ScriptCallArguments& operator=(const ScriptCallArguments&) = delete;

    RValue** Values() { return m_argv; }

private:
    RValue* m_argv[N + 1];
    RValue m_held;
};

// A compiled script with the listed arguments; answers the result. Any of
// the arguments may be the result itself.
template <typename... Args>
RValue& Script_Call(CompiledScriptFunction script, CInstance* self, CInstance* other, RValue& result,
                    Args&... args)
{
    ScriptCallArguments<sizeof...(Args)> arguments(result, args...);
    script(self, other, &result, static_cast<int32_t>(sizeof...(Args)), arguments.Values());
    return result;
}
