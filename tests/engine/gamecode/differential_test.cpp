// The game-code layer against the hand-written compiled API: each handler is
// written twice, once with CompiledFrame, RValue temporaries, Var_Get/Var_Set,
// Builtin_Call, Script_Call and WithScope, once with Values, targets and
// Call, and both are run over a table of starting states. They must leave the
// same variables (kind, value and reference count), print the same lines and
// end with the same script exception; the layer must also leave no Value
// alive and the call stack and array owner as it found them.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/engine/gamecode/game_code_fixture.h"

#include "engine/platform/console.h"
#include "engine/runtime/array_record.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/compiled_frame.h"
#include "engine/runtime/global_object.h"
#include "engine/runtime/object_base.h"
#include "engine/runtime/operators.h"
#include "engine/runtime/script_stack.h"
#include "engine/runtime/string_record.h"
#include "engine/runtime/strings.h"
#include "engine/vm/builtin_registry.h"
#include "engine/vm/compiled_api.h"
#include "engine/world/with_scope.h"

namespace {

// What the exception handlers saw: the frame state just before the call
// that fails and inside the catch.
struct FrameState {
    ScriptStackEntry* stackHead = nullptr;
    KZObjectBase* arrayOwner = nullptr;
    GameFrame* innermost = nullptr;
    int32_t liveValues = 0;
    bool operator==(const FrameState&) const = default;
};
void PrintTo(const FrameState& state, std::ostream* out)
{
    *out << "{stack head " << state.stackHead << ", array owner " << state.arrayOwner << ", innermost frame "
         << state.innermost << ", live values " << state.liveValues << "}";
}
struct Probe {
    FrameState beforeCall;
    FrameState inCatch;
    bool caught = false;
};
Probe g_CatchProbe;
FrameState FrameStateNow()
{
    return {g_ScriptStackHead, g_ArrayOwnerSelf, GameFrame::Innermost(), GameCode_LiveValues()};
}

// ---------------------------------------------------------------------------
// The handlers in the game-code layer.
namespace layer_side {

// approach(a, b, amount): a moved towards b by amount, never past it.
GAME_SCRIPT(vsl_Script_approach)
{
    Value a = args[0], b = args[1], amount = args[2];
    if (a < b)
        return Call(f_min, a + amount, b);
    return Call(f_max, a - amount, b);
}

// Friction on both speeds, then the move; facing follows the horizontal speed.
GAME_EVENT(vsl_Object_mover_Step_0)
{
    Value drag = self[v_drag];
    Value h = self[v_hspeed];
    h = Call(vsl_Script_approach, h, 0, drag);
    self[v_hspeed] = h;
    self[v_vspeed] = Call(vsl_Script_approach, self[v_vspeed], 0, drag);
    self[v_x] += self[v_hspeed];
    self[v_y] += self[v_vspeed];
    if (h != 0)
        self[v_facing] = Call(f_sign, h);
}

// A status line, kept, printed and appended to a global.
GAME_EVENT(vsl_Object_talker_Step_0)
{
    Value line = self[v_name] + ": " + Call(f_string, self[v_hp]) + "/" + Call(f_string, self[v_money]);
    self[v_log] = line;
    global[v_label] = global[v_label] + "[" + line + "]";
    Call(f_show_debug_message, line);
    Value shout = Call(f_string_upper, self[v_name]);
    self[v_message] = shout + Call(f_string, self[v_hp] * 2);
}

GAME_SCRIPT(vsl_Script_make_list) { return Array({1, "two", 3}); }

// Self makes a list (self.value says how) and shares it with other.
GAME_EVENT(vsl_Object_sharer_Create_0)
{
    Value source = self[v_value];
    if (source == 0) {
        self[v_list] = Array({1, "two", 3});
    } else if (source == 1) {
        self[v_list] = Call(vsl_Script_make_list);
    } else {
        Value maker = Struct();
        Value make = Method(vsl_Script_make_list, Target(maker));
        self[v_list] = Call(make);
    }
    other[v_list] = self[v_list];
}

// Writes its name at element self.target of the shared list.
GAME_EVENT(vsl_Object_sharer_Step_0)
{
    self[v_list][self[v_target]] = self[v_name];
    self[v_total] = Call(f_array_length, self[v_list]);
}

// A method: self is the struct it is bound to.
GAME_SCRIPT(vsl_Script_greet)
{
    self[v_count] += args[1];
    return args[0] + ", " + self[v_name] + " x" + Call(f_string, self[v_count]);
}

// A struct literal holding a method bound to it, called with arguments.
GAME_EVENT(vsl_Object_host_Step_0)
{
    Value point = Struct({{v_name, self[v_name]}, {v_count, self[v_count]}, {v_x, 3}});
    // Braces: as a statement, `Target(point)[v_greet] = ...` would declare an
    // array named point.
    Target{point}[v_greet] = Method(vsl_Script_greet, Target(point));
    self[v_point] = point;
    self[v_log] = Call(self[v_point][v_greet], self[v_message], self[v_value]);
    self[v_total] = self[v_point][v_count];
    Call(f_show_debug_message, self[v_log]);
}

// Called inside a with-statement: runs on the instance being visited.
GAME_SCRIPT(vsl_Script_tally) { return self[v_hp] * 100 + other[v_hp]; }

// with (target) { other.log += name + ";"; hp -= 1; global.score += 1;
//                 total = tally(); if (name == "stop") break; }
GAME_EVENT(vsl_Object_leader_Step_0)
{
    Value target = self[v_target];
    for (auto [self, other] : With(target)) {
        other[v_log] += self[v_name] + ";";
        self[v_hp] -= 1;
        global[v_score] += 1;
        self[v_total] = Call(vsl_Script_tally);
        if (self[v_name] == "stop")
            break;
    }
    self[v_log] += "|";
    self[v_money] = Call(vsl_Script_tally);
}

// Fails as the instance it runs on says (self.value): 1 reads a variable
// never set, 2 throws a string, 3 throws a struct, 4 hands a built-in a bad
// argument; else answers 42.
GAME_SCRIPT(vsl_Script_fail)
{
    Value how = self[v_value];
    if (how == 1)
        return self[v_never_set];
    if (how == 2)
        Throw("custom");
    if (how == 3)
        Throw(Struct({{v_message, "from a struct"}}));
    if (how == 4)
        return Call(f_real, "abc");
    return 42;
}

// Holds references to self's list and name while a with-statement calls
// fail on each target.
GAME_SCRIPT(vsl_Script_middle)
{
    Value held = self[v_list];
    Value name = self[v_name];
    Value text = Value("held by ") + name;
    Value target = self[v_target];
    for (auto [self, other] : With(target)) {
        self[v_hp] -= 1;
        self[v_total] = Call(vsl_Script_fail);
    }
    return text;
}

// Catches what middle ends with, then goes on with its own self and other.
GAME_EVENT(vsl_Object_catcher_Step_0)
{
    g_CatchProbe.beforeCall = FrameStateNow();
    try {
        self[v_total] = Call(vsl_Script_middle);
        self[v_message] = "no error";
    } catch (const ScriptException& exception) {
        g_CatchProbe.inCatch = FrameStateNow();
        g_CatchProbe.caught = true;
        Value error = Caught(exception);
        if (error.IsObject())
            self[v_message] = Target(error)[v_message];
        else
            self[v_message] = error;
    }
    self[v_money] = Call(vsl_Script_tally);
}

// The with-statement inside the try, in the catching frame itself: the frame
// goes on after the catch, so the statement's self and other must be back.
GAME_EVENT(vsl_Object_catcher_Step_1)
{
    Value target = self[v_target];
    g_CatchProbe.beforeCall = FrameStateNow();
    try {
        for (auto [self, other] : With(target)) {
            self[v_hp] -= 1;
            self[v_total] = Call(vsl_Script_fail);
        }
        self[v_message] = "no error";
    } catch (const ScriptException& exception) {
        g_CatchProbe.inCatch = FrameStateNow();
        g_CatchProbe.caught = true;
        Value error = Caught(exception);
        if (error.IsObject())
            self[v_message] = Target(error)[v_message];
        else
            self[v_message] = error;
    }
    self[v_money] = Call(vsl_Script_tally);
}

// Two calls with side effects in one expression, in the order the source
// reads them.
GAME_SCRIPT(vsl_Script_mark)
{
    self[v_log] += args[0];
    return args[0];
}
GAME_SCRIPT(vsl_Script_pair) { return args[0] + args[1]; }
// C++ leaves the order of + operands and of arguments open, so calls with
// side effects are bound to Values of their own, in the script's order.
GAME_EVENT(vsl_Object_order_Step_0)
{
    const Value a = Call(vsl_Script_mark, "a");
    const Value b = Call(vsl_Script_mark, "b");
    self[v_message] = a + b;
    const Value c = Call(vsl_Script_mark, "c");
    const Value d = Call(vsl_Script_mark, "d");
    self[v_name] = Call(vsl_Script_pair, c, d);
}

} // namespace layer_side

// ---------------------------------------------------------------------------
// The same handlers by hand, on the compiled API.
namespace api_side {

VarId Id(const Variable& variable) { return VarId{variable.Id()}; }

void Text(RValue& value, const char* text)
{
    RValue_Release(&value);
    value.flags = 0;
    RValue_InitStringCopy(&value, text);
}

void Real(RValue& value, double real) { RValue_AssignReal(&value, real); }

// The engine's literal makers, as the loader would bind them.
int32_t NewArray() { return BuiltinFunction_FindIndex("@@NewVSLArray@@"); }
int32_t NewObject() { return BuiltinFunction_FindIndex("@@NewObject@@"); }

bool GetGlobal(const GlobalVariable& variable, RValue& value)
{
    if (!Variable_GetGlobal(variable.Slot(), kNoArrayIndex, &value, false, false) ||
        RValue_GetKind(&value) == VALUE_UNSET) {
        GlobalVariable_ReportNotSet(variable.Slot());
        return false;
    }
    return true;
}
void SetGlobal(const GlobalVariable& variable, const RValue& value)
{
    GlobalVariable_SetElement(variable.Slot(), kNoArrayIndex, &value);
}

RValue* vsl_Script_approach(CInstance* self, CInstance* other, RValue* result, int32_t, RValue** argv)
{
    CompiledFrame frame("vsl_Script_approach", self, result);
    RValue& t0 = frame.Local();
    frame.Line(2);
    if (RValue_Less(argv[0], argv[1])) {
        RValue_Add(&t0, argv[0], argv[2]);
        Builtin_Call(f_min.Index(), self, other, *result, t0, *argv[1]);
    } else {
        RValue_Sub(&t0, argv[0], argv[2]);
        Builtin_Call(f_max.Index(), self, other, *result, t0, *argv[1]);
    }
    return result;
}

void vsl_Object_mover_Step_0(CInstance* self, CInstance* other)
{
    CompiledFrame frame("vsl_Object_mover_Step_0", self);
    RValue& drag = frame.Local();
    RValue& h = frame.Local();
    RValue& zero = frame.Local();
    RValue& t0 = frame.Local();
    RValue& t1 = frame.Local();
    if (!Var_Get(self, Id(v_drag), &drag) || !Var_Get(self, Id(v_hspeed), &h))
        return;
    Real(zero, 0);
    // h = approach(h, 0, drag): the result is also the first argument.
    Script_Call(vsl_Script_approach, self, other, h, h, zero, drag);
    Var_Set(self, Id(v_hspeed), h);
    Var_Get(self, Id(v_vspeed), &t0);
    Script_Call(vsl_Script_approach, self, other, t0, t0, zero, drag);
    Var_Set(self, Id(v_vspeed), t0);
    Var_Get(self, Id(v_x), &t0);
    Var_Get(self, Id(v_hspeed), &t1);
    RValue_AddAssign(&t0, &t1);
    Var_Set(self, Id(v_x), t0);
    Var_Get(self, Id(v_y), &t0);
    Var_Get(self, Id(v_vspeed), &t1);
    RValue_AddAssign(&t0, &t1);
    Var_Set(self, Id(v_y), t0);
    if (RValue_NotEqualReal(&h, 0)) {
        Builtin_Call(f_sign.Index(), self, other, t0, h);
        Var_Set(self, Id(v_facing), t0);
    }
}

void vsl_Object_talker_Step_0(CInstance* self, CInstance* other)
{
    CompiledFrame frame("vsl_Object_talker_Step_0", self);
    RValue& line = frame.Local();
    RValue& t0 = frame.Local();
    RValue& t1 = frame.Local();
    Var_Get(self, Id(v_name), &line);
    Text(t1, ": ");
    RValue_AddAssign(&line, &t1);
    Var_Get(self, Id(v_hp), &t0);
    Builtin_Call(f_string.Index(), self, other, t1, t0);
    RValue_AddAssign(&line, &t1);
    Text(t1, "/");
    RValue_AddAssign(&line, &t1);
    Var_Get(self, Id(v_money), &t0);
    Builtin_Call(f_string.Index(), self, other, t1, t0);
    RValue_AddAssign(&line, &t1);
    Var_Set(self, Id(v_log), line);
    GetGlobal(v_label, t0);
    Text(t1, "[");
    RValue_AddAssign(&t0, &t1);
    RValue_AddAssign(&t0, &line);
    Text(t1, "]");
    RValue_AddAssign(&t0, &t1);
    SetGlobal(v_label, t0);
    Builtin_Call(f_show_debug_message.Index(), self, other, t0, line);
    Var_Get(self, Id(v_name), &t1);
    Builtin_Call(f_string_upper.Index(), self, other, line, t1);
    Var_Get(self, Id(v_hp), &t1);
    RValue_Release(&t0);
    RValue_MulReal(&t0, &t1, 2);
    Builtin_Call(f_string.Index(), self, other, t1, t0);
    RValue_AddAssign(&line, &t1);
    Var_Set(self, Id(v_message), line);
}

RValue* vsl_Script_make_list(CInstance* self, CInstance* other, RValue* result, int32_t, RValue**)
{
    CompiledFrame frame("vsl_Script_make_list", self, result);
    RValue& a = frame.Local();
    RValue& b = frame.Local();
    RValue& c = frame.Local();
    Real(a, 1);
    Text(b, "two");
    Real(c, 3);
    Builtin_Call(NewArray(), self, other, *result, a, b, c);
    return result;
}

void vsl_Object_sharer_Create_0(CInstance* self, CInstance* other)
{
    CompiledFrame frame("vsl_Object_sharer_Create_0", self);
    RValue& source = frame.Local();
    RValue& list = frame.Local();
    RValue& a = frame.Local();
    RValue& b = frame.Local();
    RValue& c = frame.Local();
    RValue& maker = frame.Local();
    RValue& make = frame.Local();
    Var_Get(self, Id(v_value), &source);
    if (RValue_EqualReal(&source, 0)) {
        Real(a, 1);
        Text(b, "two");
        Real(c, 3);
        Builtin_Call(NewArray(), self, other, list, a, b, c);
    } else if (RValue_EqualReal(&source, 1)) {
        Script_Call(vsl_Script_make_list, self, other, list);
    } else {
        Builtin_Call(NewObject(), self, other, maker);
        RValue_MakeMethod(&make, vsl_Script_make_list, maker.obj);
        CallMethodValue(self, other, &list, 0, &make, nullptr);
    }
    Var_Set(self, Id(v_list), list);
    Var_Get(self, Id(v_list), &list);
    Var_Set(other, Id(v_list), list);
}

void vsl_Object_sharer_Step_0(CInstance* self, CInstance* other)
{
    CompiledFrame frame("vsl_Object_sharer_Step_0", self);
    RValue& index = frame.Local();
    RValue& t0 = frame.Local();
    RValue& t1 = frame.Local();
    Var_Get(self, Id(v_target), &index);
    Var_Get(self, Id(v_name), &t0);
    Var_SetElement(self, Id(v_list), static_cast<int32_t>(RValue_AsReal(&index)), t0);
    Var_Get(self, Id(v_list), &t0);
    Builtin_Call(f_array_length.Index(), self, other, t1, t0);
    Var_Set(self, Id(v_total), t1);
}

RValue* vsl_Script_greet(CInstance* self, CInstance* other, RValue* result, int32_t, RValue** argv)
{
    CompiledFrame frame("vsl_Script_greet", self, result);
    RValue& t0 = frame.Local();
    RValue& t1 = frame.Local();
    Var_Get(self, Id(v_count), &t0);
    RValue_AddAssign(&t0, argv[1]);
    Var_Set(self, Id(v_count), t0);
    RValue_Assign(result, argv[0]);
    Text(t1, ", ");
    RValue_AddAssign(result, &t1);
    Var_Get(self, Id(v_name), &t1);
    RValue_AddAssign(result, &t1);
    Text(t1, " x");
    RValue_AddAssign(result, &t1);
    Var_Get(self, Id(v_count), &t0);
    Builtin_Call(f_string.Index(), self, other, t1, t0);
    RValue_AddAssign(result, &t1);
    return result;
}

void vsl_Object_host_Step_0(CInstance* self, CInstance* other)
{
    CompiledFrame frame("vsl_Object_host_Step_0", self);
    RValue& point = frame.Local();
    RValue& nameKey = frame.Local();
    RValue& name = frame.Local();
    RValue& countKey = frame.Local();
    RValue& count = frame.Local();
    RValue& xKey = frame.Local();
    RValue& x = frame.Local();
    RValue& method = frame.Local();
    RValue& greeting = frame.Local();
    RValue& n = frame.Local();
    RValue& t0 = frame.Local();
    Text(nameKey, "name");
    Var_Get(self, Id(v_name), &name);
    Text(countKey, "count");
    Var_Get(self, Id(v_count), &count);
    Text(xKey, "x");
    Real(x, 3);
    Builtin_Call(NewObject(), self, other, point, nameKey, name, countKey, count, xKey, x);
    RValue_MakeMethod(&method, vsl_Script_greet, point.obj);
    Var_Set(point.obj, Id(v_greet), method);
    Var_Set(self, Id(v_point), point);
    Var_Get(self, Id(v_point), &t0);
    Var_Get(t0.obj, Id(v_greet), &method);
    Var_Get(self, Id(v_message), &greeting);
    Var_Get(self, Id(v_value), &n);
    RValue* argv[] = {&greeting, &n, nullptr};
    CallMethodValue(self, other, &t0, 2, &method, argv);
    Var_Set(self, Id(v_log), t0);
    Var_Get(self, Id(v_point), &t0);
    Var_Get(t0.obj, Id(v_count), &n);
    Var_Set(self, Id(v_total), n);
    Var_Get(self, Id(v_log), &t0);
    Builtin_Call(f_show_debug_message.Index(), self, other, n, t0);
}

RValue* vsl_Script_tally(CInstance* self, CInstance* other, RValue* result, int32_t, RValue**)
{
    CompiledFrame frame("vsl_Script_tally", self, result);
    RValue& t0 = frame.Local();
    RValue& t1 = frame.Local();
    Var_Get(self, Id(v_hp), &t0);
    RValue_MulReal(&t1, &t0, 100);
    Var_Get(other, Id(v_hp), &t0);
    RValue_Add(result, &t1, &t0);
    return result;
}

void vsl_Object_leader_Step_0(CInstance* self, CInstance* other)
{
    CompiledFrame frame("vsl_Object_leader_Step_0", self);
    RValue& target = frame.Local();
    RValue& one = frame.Local();
    RValue& t0 = frame.Local();
    RValue& t1 = frame.Local();
    Var_Get(self, Id(v_target), &target);
    Real(one, 1);
    WithScope scope;
    if (WithScope_Begin(&scope, &self, &other, &target) > 0) {
        do {
            Var_Get(self, Id(v_name), &t0);
            Text(t1, ";");
            RValue_AddAssign(&t0, &t1);
            Var_Get(other, Id(v_log), &t1);
            RValue_AddAssign(&t1, &t0);
            Var_Set(other, Id(v_log), t1);
            Var_Get(self, Id(v_hp), &t0);
            RValue_SubAssign(&t0, &one);
            Var_Set(self, Id(v_hp), t0);
            GetGlobal(v_score, t0);
            RValue_AddAssignReal(&t0, 1);
            SetGlobal(v_score, t0);
            Script_Call(vsl_Script_tally, self, other, t0);
            Var_Set(self, Id(v_total), t0);
            Var_Get(self, Id(v_name), &t0);
            Text(t1, "stop");
            if (RValue_Equal(&t0, &t1))
                break;
        } while (WithScope_Next(&scope, &self));
    }
    WithScope_End(&scope, &self, &other);
    Var_Get(self, Id(v_log), &t0);
    Text(t1, "|");
    RValue_AddAssign(&t0, &t1);
    Var_Set(self, Id(v_log), t0);
    Script_Call(vsl_Script_tally, self, other, t0);
    Var_Set(self, Id(v_money), t0);
}

RValue* vsl_Script_fail(CInstance* self, CInstance* other, RValue* result, int32_t, RValue**)
{
    CompiledFrame frame("vsl_Script_fail", self, result);
    RValue& how = frame.Local();
    RValue& t0 = frame.Local();
    RValue& t1 = frame.Local();
    RValue& thrown = frame.Local();
    Var_Get(self, Id(v_value), &how);
    if (RValue_EqualReal(&how, 1)) {
        Var_Get(self, Id(v_never_set), result);
        return result;
    }
    if (RValue_EqualReal(&how, 2)) {
        Text(thrown, "custom");
        throw KZVSLException(thrown);
    }
    if (RValue_EqualReal(&how, 3)) {
        Text(t0, "message");
        Text(t1, "from a struct");
        Builtin_Call(NewObject(), self, other, thrown, t0, t1);
        throw KZVSLException(thrown);
    }
    if (RValue_EqualReal(&how, 4)) {
        Text(t0, "abc");
        Builtin_Call(f_real.Index(), self, other, *result, t0);
        return result;
    }
    Real(*result, 42);
    return result;
}

RValue* vsl_Script_middle(CInstance* self, CInstance* other, RValue* result, int32_t, RValue**)
{
    CompiledFrame frame("vsl_Script_middle", self, result);
    RValue& held = frame.Local();
    RValue& name = frame.Local();
    RValue& text = frame.Local();
    RValue& target = frame.Local();
    RValue& one = frame.Local();
    RValue& t0 = frame.Local();
    Var_Get(self, Id(v_list), &held);
    Var_Get(self, Id(v_name), &name);
    Text(text, "held by ");
    RValue_AddAssign(&text, &name);
    Var_Get(self, Id(v_target), &target);
    Real(one, 1);
    WithScope scope;
    if (WithScope_Begin(&scope, &self, &other, &target) > 0) {
        do {
            Var_Get(self, Id(v_hp), &t0);
            RValue_SubAssign(&t0, &one);
            Var_Set(self, Id(v_hp), t0);
            Script_Call(vsl_Script_fail, self, other, t0);
            Var_Set(self, Id(v_total), t0);
        } while (WithScope_Next(&scope, &self));
    }
    WithScope_End(&scope, &self, &other);
    RValue_Assign(result, &text);
    return result;
}

void vsl_Object_catcher_Step_0(CInstance* self, CInstance* other)
{
    CompiledFrame frame("vsl_Object_catcher_Step_0", self);
    RValue& t0 = frame.Local();
    RValue& t1 = frame.Local();
    g_CatchProbe.beforeCall = FrameStateNow();
    try {
        Script_Call(vsl_Script_middle, self, other, t0);
        Var_Set(self, Id(v_total), t0);
        Text(t1, "no error");
        Var_Set(self, Id(v_message), t1);
    } catch (const KZVSLException& exception) {
        g_CatchProbe.inCatch = FrameStateNow();
        g_CatchProbe.caught = true;
        const RValue& error = exception.Value();
        if (RValue_GetKind(&error) == VALUE_OBJECT)
            Var_Get(error.obj, Id(v_message), &t1);
        else
            RValue_Assign(&t1, &error);
        Var_Set(self, Id(v_message), t1);
    }
    Script_Call(vsl_Script_tally, self, other, t0);
    Var_Set(self, Id(v_money), t0);
}

void vsl_Object_catcher_Step_1(CInstance* self, CInstance* other)
{
    CompiledFrame frame("vsl_Object_catcher_Step_1", self);
    RValue& target = frame.Local();
    RValue& one = frame.Local();
    RValue& t0 = frame.Local();
    RValue& t1 = frame.Local();
    Var_Get(self, Id(v_target), &target);
    Real(one, 1);
    g_CatchProbe.beforeCall = FrameStateNow();
    WithScope scope;
    try {
        if (WithScope_Begin(&scope, &self, &other, &target) > 0) {
            do {
                Var_Get(self, Id(v_hp), &t0);
                RValue_SubAssign(&t0, &one);
                Var_Set(self, Id(v_hp), t0);
                Script_Call(vsl_Script_fail, self, other, t0);
                Var_Set(self, Id(v_total), t0);
            } while (WithScope_Next(&scope, &self));
        }
        WithScope_End(&scope, &self, &other);
        Text(t1, "no error");
        Var_Set(self, Id(v_message), t1);
    } catch (const KZVSLException& exception) {
        // The scope frees its list as the exception passes; self and other
        // come back by hand.
        WithScope_End(&scope, &self, &other);
        g_CatchProbe.inCatch = FrameStateNow();
        g_CatchProbe.caught = true;
        const RValue& error = exception.Value();
        if (RValue_GetKind(&error) == VALUE_OBJECT)
            Var_Get(error.obj, Id(v_message), &t1);
        else
            RValue_Assign(&t1, &error);
        Var_Set(self, Id(v_message), t1);
    }
    Script_Call(vsl_Script_tally, self, other, t0);
    Var_Set(self, Id(v_money), t0);
}

RValue* vsl_Script_mark(CInstance* self, CInstance*, RValue* result, int32_t, RValue** argv)
{
    CompiledFrame frame("vsl_Script_mark", self, result);
    RValue& t0 = frame.Local();
    Var_Get(self, Id(v_log), &t0);
    RValue_AddAssign(&t0, argv[0]);
    Var_Set(self, Id(v_log), t0);
    RValue_Assign(result, argv[0]);
    return result;
}

RValue* vsl_Script_pair(CInstance* self, CInstance*, RValue* result, int32_t, RValue** argv)
{
    CompiledFrame frame("vsl_Script_pair", self, result);
    RValue_Add(result, argv[0], argv[1]);
    return result;
}

void vsl_Object_order_Step_0(CInstance* self, CInstance* other)
{
    CompiledFrame frame("vsl_Object_order_Step_0", self);
    RValue& a = frame.Local();
    RValue& b = frame.Local();
    RValue& t0 = frame.Local();
    RValue& t1 = frame.Local();
    Text(a, "a");
    Script_Call(vsl_Script_mark, self, other, t0, a);
    Text(b, "b");
    Script_Call(vsl_Script_mark, self, other, t1, b);
    RValue_AddAssign(&t0, &t1);
    Var_Set(self, Id(v_message), t0);
    Text(a, "c");
    Script_Call(vsl_Script_mark, self, other, t0, a);
    Text(b, "d");
    Script_Call(vsl_Script_mark, self, other, t1, b);
    Script_Call(vsl_Script_pair, self, other, a, t0, t1);
    Var_Set(self, Id(v_name), a);
}

} // namespace api_side

// ---------------------------------------------------------------------------
// Starting values, and the state a run leaves, as text.

// A starting value: made fresh for each run, so that no run shares a record
// with another (their reference counts are compared).
struct Seed {
    enum Kind : uint8_t { kNone, kReal, kInt32, kInt64, kBool, kText, kUndefined, kPair };
    Kind kind = kNone;
    double number = 0;
    const char* text = nullptr;

    static constexpr Seed Real(double number) { return {kReal, number, nullptr}; }
    static constexpr Seed Int32(int32_t number) { return {kInt32, static_cast<double>(number), nullptr}; }
    static constexpr Seed Int64(int64_t number) { return {kInt64, static_cast<double>(number), nullptr}; }
    static constexpr Seed Bool(bool truth) { return {kBool, truth ? 1.0 : 0.0, nullptr}; }
    static constexpr Seed Text(const char* text) { return {kText, 0, text}; }
    static constexpr Seed Undefined() { return {kUndefined, 0, nullptr}; }
    static constexpr Seed Pair() { return {kPair, 0, nullptr}; }  // a new array [1, 2]
};

RValue MakeSeedValue(const Seed& seed)
{
    RValue value;
    value.flags = 0;
    switch (seed.kind) {
    case Seed::kReal:
        RValue_InitReal(&value, seed.number);
        break;
    case Seed::kInt32:
        RValue_InitInt(&value, static_cast<int32_t>(seed.number));
        break;
    case Seed::kInt64:
        RValue_InitInt64(&value, static_cast<int64_t>(seed.number));
        break;
    case Seed::kBool:
        RValue_InitBool(&value, seed.number != 0);
        break;
    case Seed::kText:
        RValue_InitStringCopy(&value, seed.text);
        break;
    case Seed::kPair:
        value.arr = ArrayRecord_Create();
        value.kind = VALUE_ARRAY;
        for (int32_t i = 1; i >= 0; --i) {
            RValue element;
            element.flags = 0;
            RValue_InitReal(&element, i + 1);
            ArrayRecord_SetGrow(&value, &element, nullptr, i);
        }
        break;
    default:
        value.i64 = 0;
        value.kind = VALUE_UNDEFINED;
        break;
    }
    return value;
}

void Plant(KZObjectBase* object, const Variable& variable, const Seed& seed)
{
    if (seed.kind == Seed::kNone)
        return;
    RValue value = MakeSeedValue(seed);
    Variable_SetOnObject(object, variable.Id(), kNoArrayIndex, &value);
    RValue_Release(&value);
}

void PlantGlobal(const GlobalVariable& variable, const Seed& seed)
{
    RValue value = MakeSeedValue(seed);
    GlobalVariable_SetElement(variable.Slot(), kNoArrayIndex, &value);
    RValue_Release(&value);
}

#define DIFFERENTIAL_VARIABLE_ADDRESS(name) &v_##name,
const Variable* const kAllVariables[] = {TEST_VARIABLES(DIFFERENTIAL_VARIABLE_ADDRESS)};

std::string NumberText(double real)
{
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.17g", real);
    return buffer;
}

std::string Describe(const RValue* value);

// A struct's members among the test's names.
std::string DescribeMembers(KZObjectBase* object)
{
    std::string text;
    for (const Variable* variable : kAllVariables) {
        const RValue* slot = KZObjectBase_FindSlot(object, variable->Id());
        if (slot == nullptr || RValue_GetKind(slot) == VALUE_UNSET)
            continue;
        text += std::string(variable->Name()) + "=" + Describe(slot) + " ";
    }
    return text;
}

// Kind, value and (for strings and arrays) the record's reference count.
std::string Describe(const RValue* value)
{
    switch (RValue_GetKind(value)) {
    case VALUE_REAL:
        return "real " + NumberText(value->real);
    case VALUE_INT32:
        return "int32 " + std::to_string(value->i32);
    case VALUE_INT64:
        return "int64 " + std::to_string(value->i64);
    case VALUE_BOOL:
        return "bool " + NumberText(value->real);
    case VALUE_UNDEFINED:
        return "undefined";
    case VALUE_UNSET:
        return "unset";
    case VALUE_STRING:
        return "string#" + std::to_string(value->str != nullptr ? value->str->count : 0) + " \"" +
               RValue_StringTextOrEmpty(value) + "\"";
    case VALUE_ARRAY: {
        const ArrayRecord* record = value->arr;
        if (record == nullptr)
            return "array(null)";
        std::string text = "array#" + std::to_string(record->count) + "[";
        for (int32_t i = 0; i < record->length; ++i)
            text += (i > 0 ? ", " : "") + Describe(&record->items[i]);
        return text + "]";
    }
    case VALUE_OBJECT:
        if (value->obj == nullptr)
            return "null object";
        if (value->obj->m_kind == OBJECT_KIND_METHOD)
            return "method";
        if (value->obj->m_kind == OBJECT_KIND_INSTANCE)
            return "instance";
        return "struct{" + DescribeMembers(value->obj) + "}";
    default:
        return "kind " + std::to_string(RValue_GetKind(value));
    }
}

// The listed variables of an instance (built-ins through their accessors,
// the others straight from their slots, so that reading takes no reference).
std::string DescribeInstance(CInstance* instance, std::initializer_list<const Variable*> variables)
{
    std::string text;
    for (const Variable* variable : variables) {
        text += std::string(variable->Name()) + "=";
        if (variable->Id() < kBuiltinVariableIdLimit) {
            RValue value;
            value.flags = 0;
            RValue_InitUnset(&value);
            text += Variable_GetFromObject(instance, variable->Id(), kNoArrayIndex, &value, false, false)
                        ? Describe(&value)
                        : "unset";
            RValue_Release(&value);
        } else {
            const RValue* slot = KZObjectBase_FindSlot(instance, variable->Id());
            text += slot != nullptr ? Describe(slot) : "unset";
        }
        text += "; ";
    }
    return text;
}

std::string DescribeGlobal(const GlobalVariable& variable)
{
    return std::string("global.") + variable.Name() + "=" +
           Describe(&g_GlobalObject->m_fixedSlots[variable.Slot()]) + "; ";
}

// ---------------------------------------------------------------------------

enum class Way { CompiledApi, GameCode };

std::vector<std::string> g_PrintedLines;

class GameCodeDifferential : public GameCodeTest {
protected:
    void SetUp() override
    {
        GameCodeTest::SetUp();
        g_PrintedLines.clear();
        Console_SetOutputCallback([](const char* text) { g_PrintedLines.emplace_back(text); });
        g_CatchProbe = {};
    }

    void TearDown() override
    {
        Console_ResetSinks();
        GameCodeTest::TearDown();
    }

    struct Outcome {
        std::string state;
        std::string error;  // the message of the exception the run ended with
        std::vector<std::string> printed;
    };

    // Runs the handlers, then describes what they left. Either way, the call
    // stack and the array owner must be as they were, and no Value alive.
    static Outcome Play(const std::function<void()>& run, const std::function<std::string()>& describe)
    {
        g_PrintedLines.clear();
        const FrameState before = FrameStateNow();
        Outcome outcome;
        outcome.error = RunCatching(run);
        EXPECT_EQ(FrameStateNow(), before) << "the call stack, array owner or live Values changed";
        outcome.state = describe();
        outcome.printed = g_PrintedLines;
        return outcome;
    }

    static void ExpectSame(const Outcome& api, const Outcome& layer)
    {
        EXPECT_EQ(layer.state, api.state);
        EXPECT_EQ(layer.error, api.error);
        EXPECT_EQ(layer.printed, api.printed);
    }

    int32_t NewObjectIndex(int32_t parent = -1)
    {
        const int32_t index = m_nextObject++;
        AddObject(index, parent);
        return index;
    }

    int32_t m_nextObject = 10;
};

// ---------------------------------------------------------------------------

struct MoveCase {
    const char* what;
    Seed hspeed, vspeed, drag;
    int32_t steps;
};

TEST_F(GameCodeDifferential, MovementWithFrictionThroughAScriptWhoseResultIsItsArgument)
{
    const MoveCase cases[] = {
        {"friction slows both speeds", Seed::Real(4), Seed::Real(-3), Seed::Real(0.5), 3},
        {"friction larger than the speed stops it at 0", Seed::Real(0.3), Seed::Real(-0.2), Seed::Real(1), 2},
        {"no friction", Seed::Real(2.25), Seed::Real(1), Seed::Real(0), 2},
        {"integer kinds", Seed::Int32(5), Seed::Int64(-4), Seed::Int32(2), 4},
        {"a bool as friction", Seed::Real(3), Seed::Real(3), Seed::Bool(true), 2},
        {"a numeric string as friction", Seed::Real(3), Seed::Real(1), Seed::Text("1"), 1},
        {"undefined friction", Seed::Real(3), Seed::Real(0), Seed::Undefined(), 1},
    };
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(c.what);
        const auto play = [&](Way way) {
            CInstance* mover = NewInstance(NewObjectIndex(), 10, 20);
            Plant(mover, v_hspeed, c.hspeed);
            Plant(mover, v_vspeed, c.vspeed);
            Plant(mover, v_drag, c.drag);
            return Play(
                [&] {
                    for (int32_t i = 0; i < c.steps; ++i) {
                        if (way == Way::CompiledApi)
                            api_side::vsl_Object_mover_Step_0(mover, mover);
                        else
                            layer_side::vsl_Object_mover_Step_0(mover, mover);
                    }
                },
                [&] { return DescribeInstance(mover, {&v_x, &v_y, &v_hspeed, &v_vspeed, &v_facing}); });
        };
        const Outcome api = play(Way::CompiledApi);
        const Outcome layer = play(Way::GameCode);
        ExpectSame(api, layer);
        if (&c == &cases[0]) {
            // 4 -> 3.5 -> 3 -> 2.5 and -3 -> -2.5 -> -2 -> -1.5, summed into x and y.
            EXPECT_EQ(layer.state, "x=real 19; y=real 14; hspeed=real 2.5; vspeed=real -1.5; facing=real 1; ");
        }
    }
}

struct TalkCase {
    const char* what;
    Seed name, hp, money;
};

TEST_F(GameCodeDifferential, StringBuildingWithStringOfEveryKind)
{
    const TalkCase cases[] = {
        {"reals", Seed::Text("pip"), Seed::Real(3), Seed::Real(12.5)},
        {"integers and a bool", Seed::Text("bob"), Seed::Int32(-7), Seed::Bool(true)},
        {"a 64-bit integer and a tiny real", Seed::Text("ann"), Seed::Int64(1234567890123), Seed::Real(0.1 + 0.2)},
        {"strings and undefined", Seed::Text("zed"), Seed::Text("ten"), Seed::Undefined()},
        {"an empty name", Seed::Text(""), Seed::Real(0), Seed::Real(-0.0)},
        {"a number as the name cannot take a string", Seed::Real(5), Seed::Real(1), Seed::Real(1)},
    };
    for (const TalkCase& c : cases) {
        SCOPED_TRACE(c.what);
        const auto play = [&](Way way) {
            CInstance* talker = NewInstance(NewObjectIndex());
            Plant(talker, v_name, c.name);
            Plant(talker, v_hp, c.hp);
            Plant(talker, v_money, c.money);
            PlantGlobal(v_label, Seed::Text(">"));
            return Play(
                [&] {
                    for (int32_t i = 0; i < 2; ++i) {
                        if (way == Way::CompiledApi)
                            api_side::vsl_Object_talker_Step_0(talker, talker);
                        else
                            layer_side::vsl_Object_talker_Step_0(talker, talker);
                    }
                },
                [&] {
                    return DescribeInstance(talker, {&v_name, &v_hp, &v_log, &v_message}) + DescribeGlobal(v_label);
                });
        };
        const Outcome api = play(Way::CompiledApi);
        const Outcome layer = play(Way::GameCode);
        ExpectSame(api, layer);
    }
}

struct ShareCase {
    const char* what;
    double source;        // 0 a literal in the handler, 1 from a script, 2 from a struct's method
    bool ownerWrites;     // the maker writes (else the instance it shared the list with)
    double index;
    bool otherSeesWrite;  // the instance that did not write sees the element
};

// An array shared by two instances: a write by the one that does not own it
// copies it first; the owner writes in place.
TEST_F(GameCodeDifferential, SharedArraysAreCopiedBeforeAWriteByTheOtherHolder)
{
    const ShareCase cases[] = {
        {"a literal, written by the instance it was given to", 0, false, 1, false},
        {"a literal, written past its end by the instance it was given to", 0, false, 4, false},
        {"a literal, written by its owner", 0, true, 0, true},
        {"from a script, written by the instance it was given to", 1, false, 2, false},
        {"from a script, written by its owner", 1, true, 1, true},
        {"from a struct's method, written by the instance it was given to", 2, false, 0, false},
    };
    for (const ShareCase& c : cases) {
        SCOPED_TRACE(c.what);
        const auto play = [&](Way way) {
            const int32_t object = NewObjectIndex();
            CInstance* maker = NewInstance(object);
            CInstance* taker = NewInstance(object);
            Plant(maker, v_value, Seed::Real(c.source));
            Plant(maker, v_name, Seed::Text("maker"));
            Plant(taker, v_name, Seed::Text("taker"));
            CInstance* writer = c.ownerWrites ? maker : taker;
            Plant(writer, v_target, Seed::Real(c.index));
            return Play(
                [&] {
                    if (way == Way::CompiledApi) {
                        api_side::vsl_Object_sharer_Create_0(maker, taker);
                        api_side::vsl_Object_sharer_Step_0(writer, writer);
                    } else {
                        layer_side::vsl_Object_sharer_Create_0(maker, taker);
                        layer_side::vsl_Object_sharer_Step_0(writer, writer);
                    }
                },
                [&] {
                    return DescribeInstance(maker, {&v_list, &v_total}) + DescribeInstance(taker, {&v_list, &v_total});
                });
        };
        const Outcome api = play(Way::CompiledApi);
        const Outcome layer = play(Way::GameCode);
        ExpectSame(api, layer);
        // Which of the two lists holds the writer's name, seen from the text.
        const size_t takerAt = layer.state.find("list=", layer.state.find("total="));
        const std::string makerList = layer.state.substr(0, takerAt);
        const std::string takerList = layer.state.substr(takerAt);
        const std::string written = c.ownerWrites ? "\"maker\"" : "\"taker\"";
        const std::string& other = c.ownerWrites ? takerList : makerList;
        EXPECT_EQ(other.find(written) != std::string::npos, c.otherSeesWrite) << layer.state;
    }
}

struct GreetCase {
    const char* what;
    Seed name, count, greeting, n;
};

// A struct literal holding a method bound to it, called through the member.
TEST_F(GameCodeDifferential, StructLiteralWithAMethodBoundToIt)
{
    const GreetCase cases[] = {
        {"reals", Seed::Text("pip"), Seed::Real(0), Seed::Text("hi"), Seed::Real(2)},
        {"an integer count and a real step", Seed::Text("bob"), Seed::Int32(5), Seed::Text("yo"), Seed::Real(1.5)},
        {"a 64-bit count", Seed::Text("ann"), Seed::Int64(7), Seed::Text("hey"), Seed::Int32(1)},
        {"a string count cannot take a number", Seed::Text("zed"), Seed::Text("3"), Seed::Text("hi"), Seed::Real(2)},
        {"a number greeting cannot take a string", Seed::Text("kim"), Seed::Real(1), Seed::Real(5), Seed::Real(1)},
    };
    for (const GreetCase& c : cases) {
        SCOPED_TRACE(c.what);
        const auto play = [&](Way way) {
            CInstance* host = NewInstance(NewObjectIndex());
            Plant(host, v_name, c.name);
            Plant(host, v_count, c.count);
            Plant(host, v_message, c.greeting);
            Plant(host, v_value, c.n);
            return Play(
                [&] {
                    if (way == Way::CompiledApi)
                        api_side::vsl_Object_host_Step_0(host, host);
                    else
                        layer_side::vsl_Object_host_Step_0(host, host);
                },
                [&] { return DescribeInstance(host, {&v_name, &v_point, &v_log, &v_total}); });
        };
        const Outcome api = play(Way::CompiledApi);
        const Outcome layer = play(Way::GameCode);
        ExpectSame(api, layer);
    }
}

// The instances a with-statement run sees: a parent object with one
// instance of its own, a child object with three, an object with none, and
// the leader that runs the statement with a bystander as its other.
struct WithWorld {
    int32_t parent = -1, enemy = -1, empty = -1, leader = -1;
};

struct WithCase {
    const char* what;
    enum Aim : uint8_t { kEnemies, kParent, kOneEnemy, kNoone, kEmptyObject, kSelf, kStruct } aim;
    const char* names[3];  // the enemies', in creation order
    const char* visits;    // the leader's log afterwards
};

TEST_F(GameCodeDifferential, WithVisitsInTheEnginesOrderAndRebindsSelfAndOther)
{
    const WithCase cases[] = {
        {"an object's instances, the last made first", WithCase::kEnemies, {"e1", "e2", "e3"}, "e3;e2;e1;|"},
        {"a parent object takes its children's instances", WithCase::kParent, {"e1", "e2", "e3"}, "e3;e2;e1;boss;|"},
        {"one instance by its id", WithCase::kOneEnemy, {"e1", "e2", "e3"}, "e2;|"},
        {"break leaves the statement", WithCase::kEnemies, {"e1", "stop", "e3"}, "e3;stop;|"},
        {"noone runs nothing", WithCase::kNoone, {"e1", "e2", "e3"}, "|"},
        {"an object without instances runs nothing", WithCase::kEmptyObject, {"e1", "e2", "e3"}, "|"},
        {"self runs once with other the same", WithCase::kSelf, {"e1", "e2", "e3"}, "lead;|"},
        {"a struct", WithCase::kStruct, {"e1", "e2", "e3"}, "pt;|"},
    };
    // Objects first: the parents are linked once, before any instance exists.
    WithWorld worlds[std::size(cases)][2];
    for (auto& pair : worlds) {
        for (WithWorld& world : pair) {
            world.parent = NewObjectIndex();
            world.enemy = NewObjectIndex(world.parent);
            world.empty = NewObjectIndex();
            world.leader = NewObjectIndex();
        }
    }
    Prepare();
    for (size_t row = 0; row < std::size(cases); ++row) {
        const WithCase& c = cases[row];
        SCOPED_TRACE(c.what);
        const auto play = [&](Way way) {
            const WithWorld& world = worlds[row][way == Way::GameCode ? 1 : 0];
            CInstance* boss = NewInstance(world.parent);
            Plant(boss, v_name, Seed::Text("boss"));
            Plant(boss, v_hp, Seed::Real(10));
            std::vector<CInstance*> enemies;
            for (int32_t i = 0; i < 3; ++i) {
                CInstance* enemy = NewInstance(world.enemy);
                Plant(enemy, v_name, Seed::Text(c.names[i]));
                Plant(enemy, v_hp, Seed::Real(i + 1));
                enemies.push_back(enemy);
            }
            CInstance* leader = NewInstance(world.leader);
            CInstance* bystander = NewInstance(world.leader);
            Plant(leader, v_name, Seed::Text("lead"));
            Plant(leader, v_hp, Seed::Real(7));
            Plant(leader, v_log, Seed::Text(""));
            Plant(bystander, v_hp, Seed::Real(3));
            PlantGlobal(v_score, Seed::Real(0));
            switch (c.aim) {
            case WithCase::kEnemies:
                Plant(leader, v_target, Seed::Real(world.enemy));
                break;
            case WithCase::kParent:
                Plant(leader, v_target, Seed::Real(world.parent));
                break;
            case WithCase::kOneEnemy:
                Plant(leader, v_target, Seed::Real(enemies[1]->i_id));
                break;
            case WithCase::kNoone:
                Plant(leader, v_target, Seed::Real(kTargetNoone));
                break;
            case WithCase::kEmptyObject:
                Plant(leader, v_target, Seed::Real(world.empty));
                break;
            case WithCase::kSelf:
                Plant(leader, v_target, Seed::Real(kTargetSelf));
                break;
            case WithCase::kStruct: {
                RValue point;
                RValue_NewStruct(&point);
                Plant(point.obj, v_name, Seed::Text("pt"));
                Plant(point.obj, v_hp, Seed::Real(4));
                Variable_SetOnObject(leader, v_target.Id(), kNoArrayIndex, &point);
                break;
            }
            }
            return Play(
                [&] {
                    if (way == Way::CompiledApi)
                        api_side::vsl_Object_leader_Step_0(leader, bystander);
                    else
                        layer_side::vsl_Object_leader_Step_0(leader, bystander);
                },
                [&] {
                    // The target is an object index or id of this run's own, except the struct.
                    std::string state = DescribeInstance(leader, {&v_log, &v_money, &v_total, &v_hp});
                    if (c.aim == WithCase::kStruct)
                        state += DescribeInstance(leader, {&v_target});
                    for (CInstance* instance : {boss, enemies[0], enemies[1], enemies[2], bystander})
                        state += DescribeInstance(instance, {&v_hp, &v_total, &v_log});
                    return state + DescribeGlobal(v_score);
                });
        };
        const Outcome api = play(Way::CompiledApi);
        const Outcome layer = play(Way::GameCode);
        ExpectSame(api, layer);
        EXPECT_NE(layer.state.find(std::string("log=string#1 \"") + c.visits + "\""), std::string::npos)
            << layer.state;
    }
}

// Each case of a table with false, then with true.
template <typename Case, size_t N>
std::vector<std::pair<const Case&, bool>> WithBothFlags(const Case (&cases)[N])
{
    std::vector<std::pair<const Case&, bool>> pairs;
    for (const Case& c : cases) {
        pairs.emplace_back(c, false);
        pairs.emplace_back(c, true);
    }
    return pairs;
}

struct FailCase {
    const char* what;
    double how[3];        // each enemy's value: how fail fails when it runs on it
    bool withEnemies;     // else the with-statement names noone
    const char* message;  // left on the catcher (the start of it)
};

// A run-time error or a thrown value two frames and a with-statement down,
// caught by the handler: the frames between release what they hold, and the
// catcher finds its call stack, array owner, self and other as they were.
// The same with the with-statement inside the catcher's own try.
TEST_F(GameCodeDifferential, AnExceptionThroughAScriptIsCaughtWithTheFramesRestored)
{
    const FailCase cases[] = {
        {"no failure", {0, 0, 0}, true, "no error"},
        {"a variable never set, on the second visit", {0, 1, 0}, true, "Variable "},
        {"a thrown string, on the first visit", {0, 0, 2}, true, "custom"},
        {"a thrown struct, on the last visit", {3, 0, 0}, true, "from a struct"},
        {"a built-in's argument error", {0, 4, 0}, true, "unable to convert"},
        {"nothing visited", {1, 1, 1}, false, "no error"},
    };
    for (const auto& pair : WithBothFlags(cases)) {
        const FailCase& c = pair.first;
        const bool sameFrame = pair.second;
        SCOPED_TRACE(std::string(c.what) + (sameFrame ? ", the with-statement in the catching frame" : ""));
        Probe probes[2];
        const auto play = [&](Way way) {
            const int32_t enemy = NewObjectIndex();
            std::vector<CInstance*> enemies;
            for (int32_t i = 0; i < 3; ++i) {
                CInstance* instance = NewInstance(enemy);
                Plant(instance, v_hp, Seed::Real(i + 1));
                Plant(instance, v_value, Seed::Real(c.how[i]));
                enemies.push_back(instance);
            }
            CInstance* catcher = NewInstance(NewObjectIndex());
            CInstance* bystander = NewInstance(NewObjectIndex());
            Plant(catcher, v_name, Seed::Text("catch"));
            Plant(catcher, v_list, Seed::Pair());
            Plant(catcher, v_hp, Seed::Real(9));
            Plant(catcher, v_target, Seed::Real(c.withEnemies ? enemy : kTargetNoone));
            Plant(bystander, v_hp, Seed::Real(3));
            g_CatchProbe = {};
            Outcome outcome = Play(
                [&] {
                    using Handler = void (*)(CInstance*, CInstance*);
                    const Handler api =
                        sameFrame ? api_side::vsl_Object_catcher_Step_1 : api_side::vsl_Object_catcher_Step_0;
                    const Handler layer =
                        sameFrame ? layer_side::vsl_Object_catcher_Step_1 : layer_side::vsl_Object_catcher_Step_0;
                    (way == Way::CompiledApi ? api : layer)(catcher, bystander);
                },
                [&] {
                    std::string state = DescribeInstance(catcher, {&v_message, &v_total, &v_money, &v_name, &v_list});
                    for (CInstance* instance : enemies)
                        state += DescribeInstance(instance, {&v_hp, &v_total});
                    return state;
                });
            probes[way == Way::GameCode ? 1 : 0] = g_CatchProbe;
            return outcome;
        };
        const Outcome api = play(Way::CompiledApi);
        const Outcome layer = play(Way::GameCode);
        ExpectSame(api, layer);
        EXPECT_EQ(layer.error, "") << "the handler caught it";
        EXPECT_NE(layer.state.find(std::string("\"") + c.message), std::string::npos) << layer.state;
        // self and other are the catcher's again after the catch: 9 * 100 + 3.
        EXPECT_NE(layer.state.find("money=real 903;"), std::string::npos) << layer.state;
        for (const Probe& probe : probes) {
            EXPECT_EQ(probe.caught, std::string(c.message) != "no error");
            if (probe.caught) {
                EXPECT_EQ(probe.inCatch, probe.beforeCall) << "the frames the exception left were not all undone";
            }
        }
    }
}

// After the handlers return, each string and array has as many references
// as there are variables and elements holding it: the layer's temporaries
// are all released, on the normal way out and through an exception.
TEST_F(GameCodeDifferential, TheLayerLeavesNoReferenceBehind)
{
    const auto count = [](KZObjectBase* object, const Variable& variable) {
        const RValue* slot = KZObjectBase_FindSlot(object, variable.Id());
        if (slot == nullptr)
            return -1;
        if (RValue_GetKind(slot) == VALUE_STRING)
            return slot->str->count;
        return RValue_GetKind(slot) == VALUE_ARRAY ? slot->arr->count : -2;
    };
    const int32_t liveBefore = GameCode_LiveValues();

    CInstance* talker = NewInstance(NewObjectIndex());
    Plant(talker, v_name, Seed::Text("pip"));
    Plant(talker, v_hp, Seed::Real(3));
    Plant(talker, v_money, Seed::Real(4));
    PlantGlobal(v_label, Seed::Text(""));
    layer_side::vsl_Object_talker_Step_0(talker, talker);
    layer_side::vsl_Object_talker_Step_0(talker, talker);
    EXPECT_EQ(count(talker, v_name), 1);
    EXPECT_EQ(count(talker, v_log), 1);
    EXPECT_EQ(count(talker, v_message), 1);
    EXPECT_EQ(g_GlobalObject->m_fixedSlots[v_label.Slot()].str->count, 1);

    const int32_t shared = NewObjectIndex();
    CInstance* maker = NewInstance(shared);
    CInstance* taker = NewInstance(shared);
    Plant(maker, v_value, Seed::Real(0));
    Plant(taker, v_name, Seed::Text("taker"));
    Plant(taker, v_target, Seed::Real(1));
    layer_side::vsl_Object_sharer_Create_0(maker, taker);
    EXPECT_EQ(count(maker, v_list), 2);
    EXPECT_EQ(KZObjectBase_FindSlot(maker, v_list.Id())->arr, KZObjectBase_FindSlot(taker, v_list.Id())->arr);
    layer_side::vsl_Object_sharer_Step_0(taker, taker);
    const ArrayRecord* makers = KZObjectBase_FindSlot(maker, v_list.Id())->arr;
    const ArrayRecord* takers = KZObjectBase_FindSlot(taker, v_list.Id())->arr;
    EXPECT_NE(makers, takers);
    EXPECT_EQ(makers->count, 1);
    EXPECT_EQ(takers->count, 1);
    EXPECT_EQ(makers->items[1].str->count, 1) << "the copy took its own reference to the element it replaced";
    EXPECT_EQ(takers->items[1].str->count, 2) << "the taker's name, in its variable and its element";

    CInstance* host = NewInstance(NewObjectIndex());
    Plant(host, v_name, Seed::Text("pip"));
    Plant(host, v_count, Seed::Real(0));
    Plant(host, v_message, Seed::Text("hi"));
    Plant(host, v_value, Seed::Real(2));
    layer_side::vsl_Object_host_Step_0(host, host);
    EXPECT_EQ(count(host, v_name), 2) << "the host's name and the struct's member";
    EXPECT_EQ(count(host, v_log), 1);

    const int32_t enemy = NewObjectIndex();
    CInstance* thrower = NewInstance(enemy);
    Plant(thrower, v_hp, Seed::Real(1));
    Plant(thrower, v_value, Seed::Real(2));
    CInstance* catcher = NewInstance(NewObjectIndex());
    Plant(catcher, v_name, Seed::Text("catch"));
    Plant(catcher, v_list, Seed::Pair());
    Plant(catcher, v_hp, Seed::Real(9));
    Plant(catcher, v_target, Seed::Real(enemy));
    layer_side::vsl_Object_catcher_Step_0(catcher, catcher);
    ASSERT_TRUE(g_CatchProbe.caught);
    EXPECT_EQ(count(catcher, v_message), 1) << "the exception's copy of the thrown string was released";
    EXPECT_EQ(count(catcher, v_name), 1) << "middle's copy of the name was released as the exception passed";
    EXPECT_EQ(count(catcher, v_list), 1) << "middle's copy of the list was released as the exception passed";

    EXPECT_EQ(GameCode_LiveValues(), liveBefore);
}

// The layer's array literal has no owner until its first holder takes it, as
// the engine's literal: an array made inside a method bound to a struct
// belongs to the instance that stores it, and a write by that instance is
// seen by the instance it shared the array with.
TEST_F(GameCodeDifferential, AnArrayMadeByAStructsMethodBelongsToItsFirstHolder)
{
    const auto play = [&](Way way) {
        const int32_t object = NewObjectIndex();
        CInstance* maker = NewInstance(object);
        CInstance* taker = NewInstance(object);
        Plant(maker, v_value, Seed::Real(2));
        Plant(maker, v_name, Seed::Text("maker"));
        Plant(maker, v_target, Seed::Real(0));
        return Play(
            [&] {
                if (way == Way::CompiledApi) {
                    api_side::vsl_Object_sharer_Create_0(maker, taker);
                    api_side::vsl_Object_sharer_Step_0(maker, maker);
                } else {
                    layer_side::vsl_Object_sharer_Create_0(maker, taker);
                    layer_side::vsl_Object_sharer_Step_0(maker, maker);
                }
            },
            [&] { return DescribeInstance(taker, {&v_list}); });
    };
    const Outcome api = play(Way::CompiledApi);
    const Outcome layer = play(Way::GameCode);
    EXPECT_EQ(api.state, "list=array#2[string#2 \"maker\", string#1 \"two\", real 3]; ");
    ExpectSame(api, layer);
}

// The members of the layer's struct literal carry the literal's property
// flags (enumerable, configurable, writable), as the engine's literal gives.
TEST_F(GameCodeDifferential, StructLiteralMembersCarryTheLiteralsPropertyFlags)
{
    CInstance* host = NewInstance(NewObjectIndex());
    Plant(host, v_name, Seed::Text("pip"));
    Plant(host, v_count, Seed::Real(0));
    Plant(host, v_message, Seed::Text("hi"));
    Plant(host, v_value, Seed::Real(2));
    layer_side::vsl_Object_host_Step_0(host, host);
    KZObjectBase* point = KZObjectBase_FindSlot(host, v_point.Id())->obj;
    for (const Variable* member : {&v_name, &v_count, &v_x}) {
        SCOPED_TRACE(member->Name());
        EXPECT_EQ(KZObjectBase_FindSlot(point, member->Id())->flags, 7u);
    }
}

// Calls with side effects run in the script's order when each is bound to a
// Value of its own (C++ leaves the order of + operands and of arguments
// open: docs/GAME_CODE.md asks for the binding).
TEST_F(GameCodeDifferential, CallsInOneExpressionRunLeftToRight)
{
    const auto play = [&](Way way) {
        CInstance* self = NewInstance(NewObjectIndex());
        Plant(self, v_log, Seed::Text(""));
        return Play(
            [&] {
                if (way == Way::CompiledApi)
                    api_side::vsl_Object_order_Step_0(self, self);
                else
                    layer_side::vsl_Object_order_Step_0(self, self);
            },
            [&] { return DescribeInstance(self, {&v_log, &v_message, &v_name}); });
    };
    const Outcome api = play(Way::CompiledApi);
    const Outcome layer = play(Way::GameCode);
    EXPECT_EQ(api.state, "log=string#1 \"abcd\"; message=string#1 \"ab\"; name=string#1 \"cd\"; ");
    ExpectSame(api, layer);
}

} // namespace
