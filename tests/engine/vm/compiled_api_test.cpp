// The compiled-code example of the architecture notes, run through a code
// object: a with-statement over an object's instances, variables by id on
// self and other, and a built-in through a bound function reference. Then
// the traps of the helpers: script calls whose result is an argument or
// holds a string, one id per variable name however it is bound, and reads
// of variables that are not set.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "engine/datafile/variable_refs.h"
#include "engine/runtime/property_object.h"
#include "engine/runtime/strings.h"
#include "engine/vm/error_report.h"
#include "engine/vm/exceptions.h"
#include "engine/world/objects.h"
#include "engine/runtime/compiled_frame.h"
#include "engine/world/instance.h"
#include "engine/vm/compiled_api.h"
#include "engine/world/with_scope.h"
#include "tests/engine/vm/vm_fixture.h"

namespace {
constexpr int32_t kCoinObject = 4;
CompiledNameRef g_FUNC_instance_destroy = {"instance_destroy", -1};

void Handler_Destroy(RValue*, CInstance* self, CInstance*, int32_t, RValue*)
{
    self->m_Instflags |= kInstFlagMarkedForDestroy;
}

RValue* vsl_Script_add_money(CInstance* self, CInstance*, RValue* result, int argc, RValue** argv)
{
    CompiledFrame frame("vsl_Script_add_money", self, result);
    RValue& total = frame.Local();
    frame.Line(3);
    RValue_AssignReal(&total, argc > 0 ? RValue_AsReal(argv[0]) * 2 : 0);
    RValue_Assign(result, &total);
    return result;
}

// with (obj_coin) if (value > 0) { other.money += value; instance_destroy(); }
void vsl_Object_obj_player_Step_0(CInstance* self, CInstance* other)
{
    CompiledFrame frame("vsl_Object_obj_player_Step_0", self);
    const VarId value = Var("value");
    const VarId money = Var("money");
    RValue& t0 = frame.Local();
    RValue& t1 = frame.Local();
    RValue target;
    target.flags = 0;
    RValue_InitReal(&target, kCoinObject);
    frame.Line(2);
    WithScope scope;
    if (WithScope_Begin(&scope, &self, &other, &target) > 0) {
        do {
            Var_Get(self, value, &t0);
            if (RValue_AsReal(&t0) > 0) {
                Var_Get(other, money, &t1);
                RValue_AssignReal(&t1, RValue_AsReal(&t1) + RValue_AsReal(&t0));
                Var_Set(other, money, t1);
                Builtin_Call(g_FUNC_instance_destroy, self, other, t1);
            }
        } while (WithScope_Next(&scope, &self));
    }
    WithScope_End(&scope, &self, &other);
}
} // namespace

class CompiledApiTest : public VmTest {
protected:
    void TearDown() override
    {
        VmTest::TearDown();
        ObjectTable_Free();
        Instance_ClearIdTable();
        Instance_ForgetPrototype();
    }

    CInstance* NewInstance(int32_t objectIndex, int32_t id)
    {
        CInstance* instance = CInstance_Create(0, 0, id, objectIndex, true);
        GC_AddRoot(instance);
        return instance;
    }
    static void SetReal(CInstance* instance, const char* name, double real)
    {
        RValue value;
        value.flags = 0;
        RValue_InitReal(&value, real);
        ASSERT_TRUE(Var_Set(instance, Var(name), value));
    }
    static double GetReal(CInstance* instance, const char* name)
    {
        RValue value;
        value.flags = 0;
        RValue_InitUnset(&value);
        Var_Get(instance, Var(name), &value);
        const double real = RValue_GetKind(&value) == VALUE_REAL ? value.real : -1;
        RValue_Release(&value);
        return real;
    }
};

TEST_F(CompiledApiTest, EventWithStatementThroughACodeObject)
{
    ObjectTable_Add(std::make_unique<CObject>(kCoinObject).release());
    BuiltinFunction_Register("instance_destroy", &Handler_Destroy, 0);
    ASSERT_TRUE(Function_IdFromName(g_FUNC_instance_destroy.name, &g_FUNC_instance_destroy.id));

    CInstance* player = NewInstance(-1, 100001);
    CInstance* coins[] = {NewInstance(kCoinObject, 100002), NewInstance(kCoinObject, 100003),
                          NewInstance(kCoinObject, 100004)};
    SetReal(player, "money", 1);
    SetReal(coins[0], "value", 10);
    SetReal(coins[1], "value", 0);
    SetReal(coins[2], "value", 100);

    CCode* step = Code_GetByIndex(Code_Add(AddCode("vsl_Object_obj_player_Step_0", &vsl_Object_obj_player_Step_0), 0));
    ASSERT_NE(step, nullptr);
    ScriptStackEntry* const stackBefore = g_ScriptStackHead;
    EXPECT_TRUE(Code_RunAndReport(player, player, step, nullptr, 0));
    EXPECT_EQ(g_ScriptStackHead, stackBefore);
    EXPECT_EQ(GetReal(player, "money"), 111.0);
    EXPECT_TRUE(coins[0]->IsGone());
    EXPECT_FALSE(coins[1]->IsGone());
    EXPECT_TRUE(coins[2]->IsGone());
    // The destroyed coins are no longer with-targets.
    EXPECT_TRUE(Code_RunAndReport(player, player, step, nullptr, 0));
    EXPECT_EQ(GetReal(player, "money"), 111.0);
}

TEST_F(CompiledApiTest, ScriptThroughItsIdAndThroughScriptCall)
{
    const int32_t code = AddScriptCode("vsl_Script_add_money", &vsl_Script_add_money);
    ASSERT_TRUE(LoadScripts(BuildScripts({{"vsl_Script_add_money", static_cast<uint32_t>(code)}})));
    ASSERT_TRUE(Script_Prepare());
    RValue argument = Real(21);
    RValue result = Undefined();
    EXPECT_TRUE(Script_RunById(Script_FindIdByName("add_money"), nullptr, nullptr, 1, &result, &argument));
    EXPECT_EQ(RValue_AsReal(&result), 42.0);
    Script_Call(&vsl_Script_add_money, nullptr, nullptr, result, argument);
    EXPECT_EQ(RValue_AsReal(&result), 42.0);
}

// ---------------------------------------------------------------------------
// Script calls whose result is also an argument, or holds a reference.

namespace {

// approach(value, target, step), as game code writes it; a non-number
// argument is the error a real built-in of that shape would report.
RValue* vsl_Script_approach(CInstance* self, CInstance*, RValue* result, int argc, RValue** argv)
{
    CompiledFrame frame("vsl_Script_approach", self, result);
    frame.Line(1);
    for (int i = 0; i < 3; ++i) {
        if (i >= argc || RValue_GetKind(argv[i]) != VALUE_REAL) {
            ReportRuntimeError("REAL argument incorrect type");
            return result;
        }
    }
    const double value = argv[0]->real;
    const double target = argv[1]->real;
    const double step = argv[2]->real;
    RValue_AssignReal(result, value < target ? std::min(value + step, target) : std::max(value - step, target));
    return result;
}

// The length of the string argument 0 (-1 when it is no string).
RValue* vsl_Script_length_of(CInstance* self, CInstance*, RValue* result, int argc, RValue** argv)
{
    CompiledFrame frame("vsl_Script_length_of", self, result);
    const char* text = argc > 0 ? RValue_StringText(argv[0]) : nullptr;
    RValue_AssignReal(result, text != nullptr ? static_cast<double>(std::strlen(text)) : -1.0);
    return result;
}

} // namespace

TEST_F(CompiledApiTest, ScriptCallPassesACopyOfAnArgumentThatIsTheResult)
{
    struct Case {
        const char* name;
        double (*call)();
        double expected;
    };
    const Case cases[] = {
        {"h = approach(h, 0, 2)",
         [] {
             RValue h = Real(5), target = Real(0), step = Real(2);
             Script_Call(&vsl_Script_approach, nullptr, nullptr, h, h, target, step);
             return RValue_AsReal(&h);
         },
         3.0},
        {"s = approach(5, 0, s)",
         [] {
             RValue value = Real(5), target = Real(0), s = Real(2);
             Script_Call(&vsl_Script_approach, nullptr, nullptr, s, value, target, s);
             return RValue_AsReal(&s);
         },
         3.0},
        {"x = approach(x, 10, x)",
         [] {
             RValue x = Real(2), target = Real(10);
             Script_Call(&vsl_Script_approach, nullptr, nullptr, x, x, target, x);
             return RValue_AsReal(&x);
         },
         4.0},
        {"r = approach(5, 0, 2), no alias",
         [] {
             RValue r = Real(99), value = Real(5), target = Real(0), step = Real(2);
             Script_Call(&vsl_Script_approach, nullptr, nullptr, r, value, target, step);
             return RValue_AsReal(&r);
         },
         3.0},
    };
    for (const Case& c : cases) {
        Error_ClearLast();
        EXPECT_EQ(c.call(), c.expected) << c.name;
        EXPECT_STREQ(Error_GetLastText(), "") << c.name;
    }
}

TEST_F(CompiledApiTest, ScriptCallReleasesTheStringTheResultHeld)
{
    for (const bool resultIsArgument : {false, true}) {
        RValue result = Undefined();
        RValue_InitStringCopy(&result, "old text");
        StringRecord* record = result.str;
        ++record->count;  // the test's own reference, to read the count after
        RValue other = Undefined();
        RValue_InitStringCopy(&other, "abc");
        if (resultIsArgument)
            Script_Call(&vsl_Script_length_of, nullptr, nullptr, result, result);
        else
            Script_Call(&vsl_Script_length_of, nullptr, nullptr, result, other);
        // The callee read the old text through its copy; the copy and the
        // result's own reference are both gone.
        EXPECT_EQ(RValue_AsReal(&result), resultIsArgument ? 8.0 : 3.0) << resultIsArgument;
        EXPECT_EQ(record->count, 1) << resultIsArgument;
        EXPECT_STREQ(record->text, "old text");
        StringRecord_Release(record);
        RValue_Release(&other);
        RValue_Release(&result);
    }
}

// ---------------------------------------------------------------------------
// One name, one id: Var(name) and the compiled game's bound records.

TEST_F(CompiledApiTest, VarByNameAndTheBoundRecordsGiveOneIdAndOneVariable)
{
    CompiledNameRef score{"score_total", -1};      // the game's one global
    CompiledNameRef speed{"speed_x", -1};          // an instance variable left unbound
    CompiledNameRef hp{"hp", kSlotIdBase};         // an id the compiled code fixed
    CompiledNameRef* variables[] = {&score, &speed, &hp, nullptr};
    m_game.globalCount = 1;
    m_game.instanceCount = 4;
    m_game.variableRefs = variables;
    CompiledGame_RegisterGlobals();
    EXPECT_EQ(CompiledGame_BindReferences(), 0);

    EXPECT_EQ(score.id, 0);
    EXPECT_GE(speed.id, kSlotIdBase);
    EXPECT_NE(speed.id, hp.id) << "a new slot id never lands on a fixed one";
    EXPECT_EQ(hp.id, kSlotIdBase);
    for (const CompiledNameRef* record : {&score, &speed, &hp})
        EXPECT_EQ(Var(record->name).id, Var(*record).id) << record->name;

    // The global: written through its record, read by name, and stored in
    // the global object's slot at its position.
    RValue value = Real(1250);
    ASSERT_TRUE(Var_Set(g_GlobalObject, Var(score), value));
    RValue read = Undefined();
    ASSERT_TRUE(Var_Get(g_GlobalObject, Var("score_total"), &read));
    EXPECT_EQ(RValue_AsReal(&read), 1250.0);
    const RValue* slot = KZObjectBase_FindSlot(g_GlobalObject, 0);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(RValue_AsReal(slot), 1250.0);

    // The instance variable: written by name, read through its record.
    CInstance* player = NewInstance(-1, 100001);
    value = Real(-3.5);
    ASSERT_TRUE(Var_Set(player, Var("speed_x"), value));
    ASSERT_TRUE(Var_Get(player, Var(speed), &read));
    EXPECT_EQ(RValue_AsReal(&read), -3.5);
    EXPECT_STREQ(Error_GetLastText(), "");
}

// ---------------------------------------------------------------------------
// Reading a variable that is not set is the run-time error.

TEST_F(CompiledApiTest, ReadingAVariableThatIsNotSetIsReported)
{
    auto* coinObject = new CObject(kCoinObject);
    coinObject->SetName("obj_coin");
    ObjectTable_Add(coinObject);
    CInstance* coin = NewInstance(kCoinObject, 100002);
    const VarId declared = Var("declared");
    RValue_InitUnset(KZObjectBase_GetOrAddSlot(coin, declared.id));  // a slot that holds no value yet
    RValue row = Real(1);
    ASSERT_TRUE(Var_SetElement(coin, Var("row"), 1, row));
    RValue value = Real(7);
    ASSERT_TRUE(Var_Set(coin, Var("value"), value));

    const auto message = [](const char* name, int32_t index) {
        return "Variable obj_coin." + std::string(name) + "(" + std::to_string(Var(name).id) + ", " +
               std::to_string(index) + ") not set before reading it.";
    };
    struct Case {
        const char* name;
        bool (*read)(CInstance* coin, RValue* result);
        bool ok;
        std::string error;
    };
    const Case cases[] = {
        {"a variable never set", [](CInstance* c, RValue* r) { return Var_Get(c, Var("never_set"), r); }, false,
         message("never_set", kNoArrayIndex)},
        {"a slot holding no value", [](CInstance* c, RValue* r) { return Var_Get(c, Var("declared"), r); }, false,
         message("declared", kNoArrayIndex)},
        {"an element of a variable never set",
         [](CInstance* c, RValue* r) { return Var_GetElement(c, Var("never_set"), 3, r); }, false,
         message("never_set", 3)},
        {"an element out of range is not a missing variable",
         [](CInstance* c, RValue* r) { return Var_GetElement(c, Var("row"), 9, r); }, false, ""},
        {"a set variable", [](CInstance* c, RValue* r) { return Var_Get(c, Var("value"), r); }, true, ""},
        {"a set element", [](CInstance* c, RValue* r) { return Var_GetElement(c, Var("row"), 1, r); }, true, ""},
    };
    for (const Case& c : cases) {
        Error_ClearLast();
        RValue result = Undefined();
        EXPECT_EQ(c.read(coin, &result), c.ok) << c.name;
        EXPECT_EQ(Error_GetLastText(), c.error) << c.name;
        RValue_Release(&result);
    }

    // While errors are caught the read answers false and only the flag is set.
    Error_ClearLast();
    Error_SetCatching(true);
    RValue result = Undefined();
    EXPECT_FALSE(Var_Get(coin, Var("never_set"), &result));
    Error_SetCatching(false);
    EXPECT_TRUE(Error_Happened());
    EXPECT_EQ(RValue_GetKind(&result), static_cast<uint32_t>(VALUE_UNSET));

    // Once a game's names are loaded the report is thrown to the caller.
    Error_ClearLast();
    Error_SetVariableNamesLoaded(true);
    testing::internal::CaptureStdout();
    EXPECT_THROW(Var_Get(coin, Var("never_set"), &result), KZVSLException);
    testing::internal::GetCapturedStdout();
    Error_SetVariableNamesLoaded(false);
    Error_ClearLast();
}

// ---------------------------------------------------------------------------
// A read that only looks sees the slot itself, and only where a full read
// would give the same value.

TEST_F(CompiledApiTest, PeekGivesTheSlotOnlyWhereTheFullReadGivesItsValue)
{
    KZObjectBase* holder = KZObjectBase_Allocate(0, kSlotKindUnset, OBJECT_KIND_STRUCT, false);
    GC_AddRoot(holder);
    ASSERT_TRUE(Var_Set(holder, Var("health"), Real(12.5)));
    RValue text;
    text.flags = 0;
    RValue_InitStringCopy(&text, "ship");
    ASSERT_TRUE(Var_Set(holder, Var("name"), text));
    RValue_InitUnset(KZObjectBase_GetOrAddSlot(holder, Var("declared").id));
    RValue* propertySlot = KZObjectBase_GetOrAddSlot(holder, Var("computed").id);
    RValue_InitObject(propertySlot, CreatePropertyObject(holder, nullptr, nullptr));

    struct Case {
        const char* what;
        int32_t id;
        bool inPlace;  // Var_Peek answers the object's own slot
    };
    const Case cases[] = {
        {"a real", Var("health").id, true},
        {"a string", Var("name").id, true},
        {"a slot holding no value", Var("declared").id, false},
        {"a variable never set", Var("never_set").id, false},
        {"a property, read through its getter", Var("computed").id, false},
        {"a built-in variable", 3, false},
    };
    for (const Case& c : cases) {
        const RValue* seen = Var_Peek(holder, VarId{c.id});
        if (!c.inPlace) {
            EXPECT_EQ(seen, nullptr) << c.what;
            continue;
        }
        ASSERT_EQ(seen, KZObjectBase_FindSlot(holder, c.id)) << c.what;
        RValue read = Undefined();
        ASSERT_TRUE(Var_Get(holder, VarId{c.id}, &read)) << c.what;
        EXPECT_EQ(read.kind, seen->kind) << c.what;
        EXPECT_EQ(read.i64, seen->i64) << c.what;
        RValue_Release(&read);
    }
    // Looking takes no reference: the string is held by the slot and by text.
    const int32_t count = KZObjectBase_FindSlot(holder, Var("name").id)->str->count;
    EXPECT_EQ(count, 2);
    EXPECT_NE(Var_Peek(holder, Var("name")), nullptr);
    EXPECT_EQ(KZObjectBase_FindSlot(holder, Var("name").id)->str->count, count);
    EXPECT_EQ(Var_Peek(nullptr, Var("health")), nullptr);
    RValue_Release(&text);
}
