// The script value routines: construction, copy, assignment and release of
// every kind, the ownership rules of reference kinds, and argument blocks.
#include "engine/runtime/array_owner.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/object_base.h"
#include "engine/runtime/rvalue.h"
#include "engine/runtime/strings.h"
#include "engine/runtime/value_text.h"
#include "engine/runtime/runtime_error.h"
#include "engine/runtime/gc_validate.h"
#include "engine/runtime/method_call.h"
#include "engine/vm/entry_points.h"
#include "gc_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

class ValueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_CopyOnWriteArrays = 1;
        g_ArrayOwnerSelf = nullptr;
        Error_ClearLast();
    }
    void TearDown() override
    {
        g_CopyOnWriteArrays = 1;
        g_ArrayOwnerSelf = nullptr;
    }

    static RValue Garbage(uint32_t flags)
    {
        RValue v;
        std::memset(&v, 0xAB, sizeof v);
        v.flags = flags;
        return v;
    }
    static RValue StringValue(const char* text)
    {
        RValue v = Garbage(0);
        RValue_InitStringCopy(&v, text);
        return v;
    }
    static RValue ArrayValue()
    {
        RValue v = Garbage(0);
        RValue_InitUnset(&v);
        RValue_PrepareArrayWrite(&v, 0);
        return v;
    }
};

// A stand-in for a self object: only its address is used.
KZObjectBase* OwnerToken(int n)
{
    static char tokens[4][16];
    return reinterpret_cast<KZObjectBase*>(&tokens[n][0]);
}

// Every constructor writes the flags word as 0 over whatever the memory
// held: an assign carries the word into a variable slot, where it is read
// as property flags.
TEST_F(ValueTest, ConstructorsWriteKindPayloadAndAZeroFlagsWord)
{
    static char objectToken;
    auto* object = reinterpret_cast<KZObjectBase*>(&objectToken);
    struct Case {
        const char* name;
        void (*init)(RValue*);
        uint32_t kind;
        int64_t payload;  // the payload's 64 bits
    };
    const auto bits = [](double real) {
        int64_t word;
        std::memcpy(&word, &real, sizeof word);
        return word;
    };
    const Case cases[] = {
        {"real", [](RValue* v) { RValue_InitReal(v, 2.5); }, VALUE_REAL, bits(2.5)},
        {"int gives a real", [](RValue* v) { RValue_InitInt(v, 5); }, VALUE_REAL, bits(5.0)},
        {"bool true", [](RValue* v) { RValue_InitBool(v, true); }, VALUE_BOOL, bits(1.0)},
        {"bool false", [](RValue* v) { RValue_InitBool(v, false); }, VALUE_BOOL, bits(0.0)},
        {"int64", [](RValue* v) { RValue_InitInt64(v, -9); }, VALUE_INT64, -9},
        {"unset", [](RValue* v) { RValue_InitUnset(v); }, VALUE_UNSET, 0},
        {"null object", [](RValue* v) { RValue_InitObject(v, nullptr); }, VALUE_OBJECT, 0},
        {"asset ref", [](RValue* v) { RValue_InitAssetRef(v, (1 << 24) | 3); }, VALUE_REF,
         static_cast<int64_t>(0x1000001ull << 32 | 3)},
    };
    for (const Case& c : cases) {
        for (uint32_t garbage : {0x1234u, 0xABABABABu, 7u}) {
            RValue v = Garbage(garbage);
            c.init(&v);
            EXPECT_EQ(v.kind, c.kind) << c.name;
            EXPECT_EQ(v.i64, c.payload) << c.name;
            EXPECT_EQ(v.flags, 0u) << c.name << " over flags " << std::hex << garbage;
        }
    }
    RValue v = Garbage(0xABABABABu);
    RValue_InitObject(&v, object);
    EXPECT_EQ(v.obj, object);
    EXPECT_EQ(v.flags, 0u);
    v = Garbage(0xABABABABu);
    RValue_InitStringCopy(&v, "text");
    EXPECT_EQ(v.flags, 0u);
    RValue_Release(&v);

    // The documented use: a value built on the stack and assigned into a
    // slot leaves the slot no flags it never had.
    RValue slot = Garbage(0);
    RValue_InitUnset(&slot);
    RValue target = Garbage(0xABABABABu);
    RValue_InitReal(&target, 4);
    RValue_Assign(&slot, &target);
    EXPECT_EQ(slot.real, 4.0);
    EXPECT_EQ(slot.flags, 0u);
}

TEST_F(ValueTest, AssetRefPacksTypeIntoTheHighHalf)
{
    struct Case {
        int32_t packed;
        uint32_t high;
        uint32_t low;
    };
    const Case cases[] = {
        {(14 << 24) | 3, 0x4000001, 3},
        {(1 << 24) | 3, 0x1000001, 3},
        {(0 << 24) | 0xFFFFFF, 0x1000000, 0xFFFFFF},
        {(7 << 24) | 12, 0x1000007, 12},
    };
    for (const Case& c : cases) {
        RValue v = Garbage(0);
        RValue_InitAssetRef(&v, c.packed);
        EXPECT_EQ(v.kind, VALUE_REF);
        EXPECT_EQ(static_cast<uint32_t>(static_cast<uint64_t>(v.i64) >> 32), c.high) << std::hex << c.packed;
        EXPECT_EQ(static_cast<uint32_t>(v.i64), c.low) << std::hex << c.packed;
    }
}

TEST_F(ValueTest, CopyAndAssignCarryTheFlagsWord)
{
    RValue src = StringValue("flagged");
    src.flags = 0x5;
    src.kind |= 0x7F000000u;  // the top byte travels with the value

    RValue copy = Garbage(0);
    RValue_CopyConstruct(&copy, &src);
    EXPECT_EQ(copy.flags, 0x5u);
    EXPECT_EQ(copy.kind, src.kind);
    EXPECT_EQ(copy.str, src.str);
    EXPECT_EQ(src.str->count, 2);

    RValue assigned = Garbage(0x99);
    RValue_InitReal(&assigned, 1.0);
    RValue_Assign(&assigned, &src);
    EXPECT_EQ(assigned.flags, 0x5u);
    EXPECT_EQ(src.str->count, 3);

    // The numeric assigns release and keep the target's flags.
    RValue_AssignReal(&assigned, 4.0);
    EXPECT_EQ(src.str->count, 2);
    EXPECT_EQ(assigned.flags, 0x5u);
    EXPECT_EQ(assigned.kind, VALUE_REAL);

    RValue_Release(&copy);
    RValue_Release(&src);
}

TEST_F(ValueTest, NumericAssignsReleaseAndSetTheirKind)
{
    RValue text = StringValue("x");
    StringRecord* record = text.str;
    ++record->count;  // keep the record alive to read its count
    struct Case {
        const char* name;
        void (*assign)(RValue*);
        uint32_t kind;
        double real;
    };
    const Case cases[] = {
        {"real", [](RValue* v) { RValue_AssignReal(v, -1.5); }, VALUE_REAL, -1.5},
        {"float widened", [](RValue* v) { RValue_AssignFloat(v, 0.25f); }, VALUE_REAL, 0.25},
        {"int as real", [](RValue* v) { RValue_AssignInt(v, 7); }, VALUE_REAL, 7.0},
        {"bool", [](RValue* v) { RValue_AssignBool(v, true); }, VALUE_BOOL, 1.0},
    };
    for (const Case& c : cases) {
        RValue v;
        RValue_CopyConstruct(&v, &text);
        ASSERT_EQ(record->count, 3) << c.name;
        c.assign(&v);
        EXPECT_EQ(record->count, 2) << c.name;
        EXPECT_EQ(v.kind, c.kind) << c.name;
        EXPECT_EQ(v.real, c.real) << c.name;
    }
    RValue v;
    RValue_CopyConstruct(&v, &text);
    RValue_AssignInt64(&v, 1LL << 40);
    EXPECT_EQ(v.kind, VALUE_INT64);
    EXPECT_EQ(v.i64, 1LL << 40);
    EXPECT_EQ(record->count, 2);
    RValue_Release(&text);
    StringRecord_Release(record);
}

TEST_F(ValueTest, SelfAssignmentTouchesNothing)
{
    RValue text = StringValue("self");
    RValue_Assign(&text, &text);
    EXPECT_EQ(text.str->count, 1);
    EXPECT_STREQ(RValue_StringText(&text), "self");

    RValue array = ArrayValue();
    ArrayRecord* record = array.arr;
    const int32_t before = record->count;
    RValue_Assign(&array, &array);
    EXPECT_EQ(array.arr, record);
    EXPECT_EQ(record->count, before);
    RValue_Release(&text);
}

TEST_F(ValueTest, AssigningTheSameArrayOverItselfKeepsItsCount)
{
    RValue first = ArrayValue();
    ArrayRecord* record = first.arr;
    RValue second;
    RValue_CopyConstruct(&second, &first);
    ASSERT_EQ(record->count, 2);

    RValue_Assign(&second, &first);
    EXPECT_EQ(second.arr, record);
    EXPECT_EQ(record->count, 2);

    // The source is an element of the array being replaced in dst.
    RValue holder = ArrayValue();
    RValue* element = RValue_PrepareArrayWrite(&holder, 0);
    RValue_Assign(element, &first);
    ASSERT_EQ(record->count, 3);
    RValue_Assign(&holder, element);  // holder's old array goes away, the inner one stays
    EXPECT_EQ(holder.arr, record);
    EXPECT_EQ(record->count, 4);  // first, second, holder, and still the old element
}

TEST_F(ValueTest, ReleaseOfUnsetAndNullRecordsDoesNothing)
{
    RValue text = StringValue("kept");
    StringRecord* record = text.str;

    RValue unset = Garbage(0);
    unset.kind = VALUE_UNSET;
    unset.str = record;  // a stray payload must not be followed
    RValue_Release(&unset);
    EXPECT_EQ(record->count, 1);

    const uint32_t kinds[] = {VALUE_STRING, VALUE_ARRAY, VALUE_OBJECT, VALUE_PTR};
    for (uint32_t kind : kinds) {
        RValue empty = Garbage(kRValueFlagOwnsPointer);
        empty.kind = kind;
        empty.ptr = nullptr;
        RValue_Release(&empty);
        RValue_ReleasePayload(&empty);
        EXPECT_EQ(empty.ptr, nullptr) << kind;
    }
    RValue_Release(&text);
}

TEST_F(ValueTest, ArrayReleaseLowersTheCountOnlyWhileCopyOnWriteIsOn)
{
    RValue first = ArrayValue();
    ArrayRecord* record = first.arr;
    record->owner = nullptr;
    RValue second;
    g_ArrayOwnerSelf = OwnerToken(1);
    RValue_CopyConstruct(&second, &first);
    EXPECT_EQ(record->owner, OwnerToken(1));  // the first taker owns it
    EXPECT_EQ(record->count, 2);

    g_CopyOnWriteArrays = 0;
    RValue_Release(&second);
    EXPECT_EQ(record->count, 2);

    g_CopyOnWriteArrays = 1;
    record->owner = nullptr;
    g_ArrayOwnerSelf = OwnerToken(2);
    RValue_Release(&second);
    EXPECT_EQ(record->count, 1);
    EXPECT_EQ(record->owner, OwnerToken(2));  // a drop also claims an unowned record
    EXPECT_EQ(second.arr, record);            // the payload stays
}

class Probe : public CInstanceBase {
public:
    explicit Probe(int* destroyed) : m_destroyed(destroyed) {}
    ~Probe() override { ++*m_destroyed; }
    RValue* FindOrAddVarRef(int32_t) override { return nullptr; }
    RValue* FindOrAddOwnVarRef(int32_t) override { return nullptr; }

private:
    int* m_destroyed;
};

TEST_F(ValueTest, OwningPointerValueDestroysItsObjectOnce)
{
    int destroyed = 0;
    RValue owning = Garbage(kRValueFlagOwnsPointer);
    owning.kind = VALUE_PTR;
    owning.ptr = std::make_unique<Probe>(&destroyed).release();
    RValue_Release(&owning);  // pointers hold no counted reference
    EXPECT_EQ(destroyed, 0);
    RValue_ReleasePayload(&owning);
    EXPECT_EQ(destroyed, 1);
    RValue_ReleasePayload(&owning);
    EXPECT_EQ(destroyed, 1);

    auto kept = std::make_unique<Probe>(&destroyed);
    RValue borrowed = Garbage(0);
    borrowed.kind = VALUE_PTR;
    borrowed.ptr = kept.get();
    RValue_ReleasePayload(&borrowed);
    EXPECT_EQ(destroyed, 1);
}

TEST_F(ValueTest, RealReadsAndKindNames)
{
    RValue v = Garbage(0);
    RValue_InitReal(&v, 3.5);
    EXPECT_EQ(RValue_AsReal(&v), 3.5);

    struct Case {
        const char* text;
        double expected;
        const char* error;
    };
    const Case cases[] = {
        {"12abc", 12.0, ""},
        {"abc", 0.0, "unable to convert string \"abc\" to number"},
        {"ref 5", 5.0, ""},
        {"0b101", 5.0, ""},
        {"-2.5e1", -25.0, ""},
    };
    for (const Case& c : cases) {
        Error_ClearLast();
        RValue s = StringValue(c.text);
        EXPECT_EQ(RValue_AsReal(&s), c.expected) << c.text;
        EXPECT_STREQ(Error_GetLastText(), c.error) << c.text;
        RValue_Release(&s);
    }

    RValue nullText = Garbage(0);
    RValue_InitStringCopy(&nullText, nullptr);
    Error_ClearLast();
    EXPECT_EQ(RValue_AsReal(&nullText), 0.0);
    EXPECT_STREQ(Error_GetLastText(), "");
    RValue_Release(&nullText);

    RValue_InitUnset(&v);
    EXPECT_EQ(RValue_AsReal(&v), 0.0);
    EXPECT_STREQ(Error_GetLastText(), "REAL argument is unset");
    v.kind = VALUE_UNDEFINED;
    EXPECT_EQ(RValue_AsReal(&v), 0.0);
    EXPECT_STREQ(Error_GetLastText(), "REAL argument incorrect type undefined");
    v.kind = VALUE_REF;
    v.i64 = (int64_t{0x1000001} << 32) | 42;
    EXPECT_EQ(RValue_AsReal(&v), 42.0);
    v.kind = VALUE_INT64;
    v.i64 = -7;
    EXPECT_EQ(RValue_AsReal(&v), -7.0);

    const char* names[] = {"number", "string", "array", "ptr", "vec3", "undefined", "struct", "int32",
                           "vec4", "vec44", "int64", "accessor", "null", "bool", "iterator", "ref"};
    for (uint32_t kind = 0; kind < 16; ++kind) {
        RValue k = Garbage(0);
        k.kind = kind | 0x3000000u;
        k.ptr = nullptr;
        EXPECT_STREQ(RValue_KindName(&k), names[kind]);
    }
    v.kind = VALUE_UNSET;
    EXPECT_STREQ(RValue_KindName(&v), "unknown");
}

TEST_F(ValueTest, StringTextReadsOnlyStrings)
{
    RValue text = StringValue("hi");
    RValue number = Garbage(0);
    RValue_InitReal(&number, 1.0);
    RValue nullRecord = Garbage(0);
    nullRecord.kind = VALUE_STRING;
    nullRecord.str = nullptr;

    EXPECT_STREQ(RValue_StringText(&text), "hi");
    EXPECT_EQ(RValue_StringText(&number), nullptr);
    EXPECT_EQ(RValue_StringText(&nullRecord), nullptr);
    EXPECT_STREQ(RValue_StringTextOrEmpty(&number), "");
    EXPECT_STREQ(RValue_StringTextOrEmpty(&nullRecord), "");
    RValue_Release(&text);
}

TEST_F(ValueTest, VariableReferencesOfNoObjectAreNull)
{
    EXPECT_EQ(VarRef_Get(nullptr, 100000), nullptr);
    EXPECT_EQ(VarRef_GetOwn(nullptr, 100000), nullptr);
}

TEST_F(ValueTest, ArgumentBlockCopiesAndPadsThenReleases)
{
    RValue given[2];
    given[0] = StringValue("arg");
    given[0].flags = 3;
    RValue_InitReal(&given[1], 9.0);
    given[1].flags = 0;

    ArgumentBlock block;
    ArgumentBlock_Init(&block, 2, 4, given);
    ASSERT_EQ(block.count, 4);
    ASSERT_NE(block.args, nullptr);
    EXPECT_EQ(given[0].str->count, 2);
    EXPECT_STREQ(RValue_StringText(block.args[0]), "arg");
    EXPECT_EQ(block.args[0]->flags, 3u);
    EXPECT_EQ(block.args[1]->real, 9.0);
    for (int i = 2; i < 4; ++i) {
        EXPECT_EQ(block.args[i]->kind, VALUE_UNDEFINED);
        EXPECT_EQ(block.args[i]->flags, 0u);
        EXPECT_EQ(block.args[i]->i64, 0);
    }
    // The values sit right behind the pointers, in one allocation.
    EXPECT_EQ(reinterpret_cast<char*>(block.args[0]), reinterpret_cast<char*>(block.args + 4));

    ArgumentBlock_Free(&block);
    EXPECT_EQ(given[0].str->count, 1);
    EXPECT_EQ(block.args, nullptr);
    ArgumentBlock_Free(&block);  // a second free is harmless

    ArgumentBlock more;
    ArgumentBlock_Init(&more, 2, 1, given);
    EXPECT_EQ(more.count, 2);
    ArgumentBlock_Free(&more);
    ArgumentBlock none;
    ArgumentBlock_Init(&none, 0, 0, nullptr);
    EXPECT_EQ(none.count, 0);
    ArgumentBlock_Free(&none);
    RValue_Release(&given[0]);
}

// Method values: the object belongs to the collector, and its maker to the
// layer that knows the scripts, installed here as start-up installs it.
class MethodValueTest : public CollectorTest {
protected:
    void SetUp() override
    {
        CollectorTest::SetUp();
        RValue_SetMethodMaker(&RValue_MakeMethod);
    }
    void TearDown() override
    {
        RValue_SetMethodMaker(nullptr);
        CollectorTest::TearDown();
    }

    static KZObjectBase* s_ranOn;
    static RValue* RecordSelf(CInstance* self, CInstance*, RValue* result, int32_t, RValue**)
    {
        s_ranOn = reinterpret_cast<KZObjectBase*>(self);
        return result;
    }
};
KZObjectBase* MethodValueTest::s_ranOn = nullptr;

TEST_F(MethodValueTest, InitMethodMakesAMethodThatRunsOnItsBoundSelfOrTheCaller)
{
    KZObjectBase* caller = NewStruct();
    KZObjectBase* bound = NewStruct();
    Store(g_GlobalObject, "caller", caller);
    Store(g_GlobalObject, "bound", bound);
    struct Case {
        const char* name;
        KZObjectBase* boundSelf;
        KZObjectBase* runsOn;
    };
    for (const Case& c : {Case{"unbound", nullptr, caller}, Case{"bound", bound, bound}}) {
        RValue method;
        method.flags = 0x1234;
        RValue_InitMethod(&method, &RecordSelf, c.boundSelf);
        ASSERT_EQ(RValue_GetKind(&method), VALUE_OBJECT) << c.name;
        EXPECT_TRUE(method.obj->IsFunction()) << c.name;
        EXPECT_EQ(method.flags, 0u) << c.name << ": a constructor writes a zero flags word";

        s_ranOn = nullptr;
        RValue result;
        RValue_InitUnset(&result);
        EXPECT_EQ(Method_CallValue(caller, caller, &result, &method, 0, nullptr), kMethodCallDone) << c.name;
        EXPECT_EQ(s_ranOn, c.runsOn) << c.name;
    }
}

TEST_F(MethodValueTest, AMethodValueKeepsItsBoundSelfAlive)
{
    KZObjectBase* bound = NewStruct();
    CWeakRef* watch = Watch(bound);
    RValue method;
    method.flags = 0;
    RValue_InitMethod(&method, &RecordSelf, bound);
    KZObjectBase_AddValue(g_GlobalObject, "method", &method, 0);
    for (int32_t depth : {0, 4, 4})
        Collect(depth);
    EXPECT_NE(watch->m_target, nullptr);
    std::string report;
    EXPECT_TRUE(GC_Validate(&report)) << report;

    Store(g_GlobalObject, "method", nullptr);
    Collect(4);
    EXPECT_EQ(watch->m_target, nullptr);
}

} // namespace
