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
//         Var_Get(other, score, &t0);
//         RValue_AssignReal(&t0, RValue_AsReal(&t0) + 10);
//         Var_Set(other, score, t0);
//         frame.Line(3);
//         Builtin_Call(g_FUNC_instance_destroy, self, other, t0);
//     }
//
// A VarId stays valid until the name tables are reset (the next game's
// load); hot code binds its ids through the compiled game's variable
// references instead (`Var(g_VAR_score)`), which the loader rebinds.
// May call: variable access, slot names, the call entries.
#pragma once

#include <cstdint>

#include "engine/vm/compiled_game.h"
#include "engine/runtime/object_base.h"
#include "engine/runtime/rvalue.h"
#include "engine/runtime/slot_names.h"
#include "engine/runtime/variables.h"
#include "engine/vm/entry_points.h"

// A variable id (a built-in variable below 10000, a named slot from 100000).
struct VarId {
    int32_t id;
};

inline VarId Var(const char* name) { return VarId{Variable_IdForBuiltinOrSlot(name)}; }
inline VarId Var(const CompiledNameRef& ref) { return VarId{ref.id}; }

// The whole variable (no array index) into result; false when the object
// has no such variable (result is then left as the access layer documents).
inline bool Var_Get(KZObjectBase* object, VarId id, RValue* result)
{
    return Variable_GetFromObject(object, id.id, kNoArrayIndex, result, false, false);
}
inline bool Var_Set(KZObjectBase* object, VarId id, const RValue& value)
{
    return Variable_SetOnObject(object, id.id, kNoArrayIndex, &value);
}
inline bool Var_GetElement(KZObjectBase* object, VarId id, int32_t index, RValue* result)
{
    return Variable_GetFromObject(object, id.id, index, result, false, false);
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
    RValue* argv[sizeof...(Args) + 1] = {&args..., nullptr};
    CallBuiltinByIndex(self, other, &result, static_cast<int32_t>(sizeof...(Args)), index, argv);
    return result;
}
template <typename... Args>
RValue& Builtin_Call(const CompiledNameRef& function, CInstance* self, CInstance* other, RValue& result,
                     Args&... args)
{
    return Builtin_Call(function.id, self, other, result, args...);
}

// A compiled script with the listed arguments; answers the result.
template <typename... Args>
RValue& Script_Call(CompiledScriptFunction script, CInstance* self, CInstance* other, RValue& result,
                    Args&... args)
{
    RValue* argv[sizeof...(Args) + 1] = {&args..., nullptr};
    script(self, other, &result, static_cast<int32_t>(sizeof...(Args)), argv);
    return result;
}
