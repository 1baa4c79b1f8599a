// The entry points through which the game's compiled functions reach the
// engine besides the value routines: calls of built-ins by table index, of
// extension functions and of method or function values; the making of
// structs and method values; the static objects of scripts and code; the
// decoding of interpreter operands. With-statements are with_scope.h; the
// typed helpers that compiled code is written with are compiled_api.h.
// Invariant: g_CurrentBuiltin names the innermost built-in being run and is
// restored on every way out of a call; a call through a bad index or id is
// reported and never reaches a handler.
// May call: the built-in table, the script table, the code objects, the
// object model, method calls, conversions, the run-time error report, the
// consoles.
#pragma once

#include <cstdint>
#include <type_traits>

#include "engine/runtime/object_base.h"
#include "engine/runtime/rvalue.h"
#include "engine/vm/builtin_registry.h"
#include "engine/vm/current_builtin.h"

class CInstance;
class CScriptRef;

// The whole path of CallBuiltinByIndex: any index, any number of arguments,
// an argument that is also the result.
RValue* CallBuiltinByIndexSlow(CInstance* self, CInstance* other, RValue* result, int32_t argc, int32_t index,
                               RValue** args);
namespace builtin_call_detail {

// Up to this many arguments are copied inline; more go the whole path.
constexpr int32_t kInlineCallArguments = 8;

// The entry that a common call may run: an index inside the table whose
// entry has a handler. Null otherwise (then the whole path reports it).
inline const BuiltinFunction* CallableEntry(int32_t index)
{
    if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(g_Builtins.count)) [[unlikely]]
        return nullptr;
    const BuiltinFunction& entry = g_Builtins.entries[index];
    return entry.handler != nullptr ? &entry : nullptr;
}

// Runs the entry's handler on `values` (bitwise copies that the caller's
// arguments keep alive; none of them is the result) with the result made
// undefined first and g_CurrentBuiltin naming the entry meanwhile.
inline void RunHandler(const BuiltinFunction* entry, CInstance* self, CInstance* other, RValue* result,
                       int32_t count, RValue* values)
{
    RValue_Release(result);
    result->i64 = 0;
    result->flags = 0;
    result->kind = VALUE_UNDEFINED;
    struct CurrentBuiltin {
        const BuiltinFunction* saved;
        explicit CurrentBuiltin(const BuiltinFunction* entry) : saved(g_CurrentBuiltin) { g_CurrentBuiltin = entry; }
        ~CurrentBuiltin() { g_CurrentBuiltin = saved; }
    } current(entry);
    entry->handler(result, self, other, count, values);
}

} // namespace builtin_call_detail

// Runs built-in `index` of the table on bitwise copies of the argument values
// (no references taken; the built-in must not keep them) with the result
// made undefined first. An index outside the table (-1: a reference that was
// never bound) is reported and leaves the result undefined. The common call
// (a bound index, a few arguments, none of them the result) is inline: one
// indirect call to the handler plus the checks.
inline RValue* CallBuiltinByIndex(CInstance* self, CInstance* other, RValue* result, int32_t argc, int32_t index,
                                  RValue** args)
{
    using namespace builtin_call_detail;
    const BuiltinFunction* entry = CallableEntry(index);
    const int32_t count = args != nullptr && argc > 0 ? argc : 0;
    if (entry == nullptr || count > kInlineCallArguments) [[unlikely]]
        return CallBuiltinByIndexSlow(self, other, result, argc, index, args);
    RValue values[kInlineCallArguments];
    bool aliased = false;
    for (int32_t i = 0; i < count; ++i) {
        values[i] = *args[i];
        aliased |= args[i] == result;
    }
    if (aliased) [[unlikely]]
        return CallBuiltinByIndexSlow(self, other, result, argc, index, args);
    RunHandler(entry, self, other, result, count, count > 0 ? values : nullptr);
    return result;
}
// CallBuiltinByIndex with the arguments listed where the call is written:
// the same checks and behaviour; the common call copies them straight into
// the handler's array, and only the whole path builds a pointer array.
template <typename... Values>
inline RValue* CallBuiltinByIndexWith(CInstance* self, CInstance* other, RValue* result, int32_t index,
                                      const Values&... args)
{
    static_assert((std::is_same_v<Values, RValue> && ...), "built-in arguments are values");
    using namespace builtin_call_detail;
    constexpr int32_t count = static_cast<int32_t>(sizeof...(Values));
    const BuiltinFunction* entry = CallableEntry(index);
    if (entry == nullptr || count > kInlineCallArguments || ((&args == result) || ...)) [[unlikely]] {
        RValue* argv[count + 1] = {const_cast<RValue*>(&args)..., nullptr};
        return CallBuiltinByIndexSlow(self, other, result, count, index, argv);
    }
    if constexpr (count == 0) {
        RunHandler(entry, self, other, result, 0, nullptr);
    } else {
        RValue values[count] = {args...};
        RunHandler(entry, self, other, result, count, values);
    }
    return result;
}
// Calls extension function id (500000 and up). No extension package exists
// in this build: every id is reported as unknown and the result is left as
// it was.
RValue* CallExtensionFunction(CInstance* self, CInstance* other, RValue* result, int32_t argc, int32_t id,
                              RValue** args);
// Calls what the callee names: a method object, a function id (a number or
// a script ref). A callee that names nothing callable is reported and the
// result is left as it was.
RValue* CallMethodValue(CInstance* self, CInstance* other, RValue* result, int32_t argc, const RValue* callee,
                        RValue** args);

// value (uninitialised) becomes a new empty struct.
void RValue_NewStruct(RValue* value);
// value (uninitialised) becomes a new empty method object.
void RValue_NewMethodObject(RValue* value);
// value (uninitialised) becomes a method value for fn, bound to boundSelf
// when it is not null; a script's method refers to the script's static
// object, and a constructor's method is marked constructible.
void RValue_MakeMethod(RValue* value, CompiledScriptFunction fn, KZObjectBase* boundSelf);

// The static object of a script or code (ids from 100000); null below.
KZObjectBase* Method_StaticObjectOf(int32_t id);
// A new "[[Method]]" struct under the root prototype, kept as a root.
KZObjectBase* Method_CreateStaticObject();
// Forgets the cached static objects (with the scripts, at game end).
void Method_ForgetStaticObjects();

// The "toString" of method values: "function" and, when the function has
// a name, a blank and the name.
void Function_ToStringNative(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);

// Operand types of the interpreter's stack.
enum VMOperandType : int32_t {
    VM_OPERAND_DOUBLE = 0,
    VM_OPERAND_FLOAT = 1,
    VM_OPERAND_INT32 = 2,
    VM_OPERAND_INT64 = 3,
    VM_OPERAND_BOOL = 4,
    VM_OPERAND_VALUE = 5,
    VM_OPERAND_STRING = 6,
    VM_OPERAND_UNDEFINED = 9,
};
// Reads one operand at position into value and answers the position after
// it; an unknown type leaves both as they were.
const uint8_t* VM_DecodeOperand(RValue* value, int32_t type, const uint8_t* position);

// Formats into 1,024 bytes (longer text is cut) and writes to StartupConsole.
void SilentConsole_Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
