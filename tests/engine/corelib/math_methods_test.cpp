// Methods and weak references, called through the built-in table as
// compiled code calls them: the cache of unbound methods, binding to
// structs and instances, method_call's argument ranges, function indices,
// weak references before and after a collection, the exact error texts,
// and the robin-hood map behind the cache.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/corelib/math_methods.h"
#include "engine/world/objects.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/builtin_variables.h"
#include "engine/world/instance.h"
#include "engine/runtime/object_prototypes.h"
#include "engine/runtime/ref_types.h"
#include "engine/sprites/sprite_table.h"
#include "engine/runtime/runtime_error.h"
#include "engine/corelib/array_access.h"
#include "engine/runner/builtin_variable_order.h"
#include "tests/engine/corelib/corelib_fixture.h"

namespace {

// What the recording script was last called with.
std::vector<double> g_SeenArguments;
KZObjectBase* g_SeenSelf = nullptr;
// When set, the recording script empties this array before reading its
// arguments (a callee that resizes the array method_call took them from).
ArrayRecord* g_EmptyBeforeReading = nullptr;

RValue* RecordArguments(CInstance* self, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    if (g_EmptyBeforeReading != nullptr)
        Array_Resize(g_EmptyBeforeReading, 0);
    g_SeenArguments.clear();
    g_SeenSelf = reinterpret_cast<KZObjectBase*>(self);
    double sum = 0.0;
    for (int32_t i = 0; i < argc; ++i) {
        g_SeenArguments.push_back(RValue_AsReal(args[i]));
        sum += RValue_AsReal(args[i]);
    }
    RValue_InitReal(result, sum);
    return result;
}

class MathMethodsTest : public CorelibTest {
protected:
    void SetUp() override
    {
        CorelibTest::SetUp();
        BuiltinVariable_Init();
        m_instance = CInstance_Create(0.0f, 0.0f, 100001, -1, true);
        GC_AddRoot(m_instance);
        Instance_AddToIdTable(m_instance);
        const int32_t code = AddScriptCode("vsl_Script_record", RecordArguments);
        ASSERT_TRUE(LoadScripts(BuildScripts({{"vsl_Script_record", static_cast<uint32_t>(code)}})));
        ASSERT_TRUE(Script_Prepare());
        g_SeenArguments.clear();
    }
    void TearDown() override
    {
        Method_ForgetCache();
        CorelibTest::TearDown();
        ObjectTable_Free();
        Sprite_ResetTable();
        BuiltinVariable_Reset();
    }

    static RValue Object(KZObjectBase* object)
    {
        RValue v;
        v.flags = 0;
        RValue_InitObject(&v, object);
        return v;
    }
    static RValue Array(std::vector<RValue> elements)
    {
        RValue v;
        v.flags = 0;
        v.kind = VALUE_ARRAY;
        v.arr = ArrayRecord_Create();
        for (size_t i = 0; i < elements.size(); ++i) {
            ArrayRecord_SetGrow(&v, &elements[i], nullptr, static_cast<int32_t>(i));
            RValue_Release(&elements[i]);
        }
        return v;
    }
    static RValue Numbers(std::vector<double> numbers)
    {
        std::vector<RValue> elements;
        for (double n : numbers)
            elements.push_back(Real(n));
        return Array(std::move(elements));
    }
    // The object a call answered (the result owns nothing that needs a release).
    KZObjectBase* CallObject(const char* name, std::vector<RValue> arguments)
    {
        RValue result = Call(name, std::move(arguments));
        EXPECT_EQ(result.kind, static_cast<uint32_t>(VALUE_OBJECT)) << name;
        return result.kind == VALUE_OBJECT ? result.obj : nullptr;
    }
    // Keeps an object alive across collections as a member of self.
    void Keep(const char* name, KZObjectBase* object) { Store(m_self, name, object); }

    static constexpr double kScript = 100000;
    CInstance* m_instance = nullptr;
};

TEST_F(MathMethodsTest, UnboundMethodsOfOneIdAreCachedBoundOnesAreNew)
{
    const double typeofIndex = BuiltinFunction_FindIndex("typeof");
    for (double id : {typeofIndex, kScript}) {
        KZObjectBase* first = CallObject("method", {Undefined(), Real(id)});
        KZObjectBase* second = CallObject("method", {Undefined(), Real(id)});
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first, second) << id;
        EXPECT_TRUE(GC_IsRoot(first)) << "a cached method lives for the run";
        KZObjectBase* boundA = CallObject("method", {Object(m_self), Real(id)});
        KZObjectBase* boundB = CallObject("method", {Object(m_self), Real(id)});
        EXPECT_NE(boundA, boundB) << id;
        EXPECT_NE(boundA, first) << id;
    }
    // The cache survives a collection (its objects are roots).
    KZObjectBase* before = CallObject("method", {Undefined(), Real(kScript)});
    Collect(4);
    EXPECT_EQ(CallObject("method", {Undefined(), Real(kScript)}), before);
}

TEST_F(MathMethodsTest, MethodOfAMethod)
{
    // A built-in's function object is handed back as it is.
    KZObjectBase* builtin = CallObject("method", {Undefined(), Real(BuiltinFunction_FindIndex("typeof"))});
    RValue same = Call("method", {Undefined(), Object(builtin)});
    EXPECT_EQ(same.obj, builtin);
    EXPECT_EQ(same.flags, 1u);
    // A script's method is made again, bound to the new self.
    KZObjectBase* unbound = CallObject("method", {Undefined(), Real(kScript)});
    KZObjectBase* rebound = CallObject("method", {Object(m_self), Object(unbound)});
    EXPECT_NE(rebound, unbound);
    RValue self = Call("method_get_self", {Object(rebound)});
    EXPECT_EQ(self.obj, m_self);
    // A value that is an object but no method gives undefined.
    EXPECT_EQ(Call("method", {Undefined(), Object(NewStruct())}).kind, static_cast<uint32_t>(VALUE_UNDEFINED));
    // A script method has the method prototype and a static object.
    const auto* method = static_cast<const CScriptRef*>(unbound);
    EXPECT_EQ(method->m_prototype, Method_GetPrototype());
    EXPECT_NE(method->m_staticObject, nullptr);
    EXPECT_STREQ(method->m_className, "method");
}

TEST_F(MathMethodsTest, MethodSelves)
{
    // An instance id binds the instance; -16 and undefined leave it unbound.
    KZObjectBase* onInstance = CallObject("method", {Real(100001), Real(kScript)});
    RValue self = Call("method_get_self", {Object(onInstance)});
    EXPECT_EQ(self.kind, static_cast<uint32_t>(VALUE_REAL));
    EXPECT_EQ(self.real, 100001.0) << "an instance is given as its id";
    KZObjectBase* unbound = CallObject("method", {Real(-16), Real(kScript)});
    EXPECT_EQ(Call("method_get_self", {Object(unbound)}).kind, static_cast<uint32_t>(VALUE_UNDEFINED));
    EXPECT_EQ(Call("method_get_self", {Real(3)}).kind, static_cast<uint32_t>(VALUE_UNDEFINED));
    // -1 is the caller's self.
    KZObjectBase* onSelf = CallObject("method", {Real(-1), Real(kScript)});
    EXPECT_EQ(Call("method_get_self", {Object(onSelf)}).obj, m_self);

    RValue missing = Call("method", {Real(123456), Real(kScript)});
    EXPECT_EQ(missing.kind, static_cast<uint32_t>(VALUE_UNDEFINED));
    EXPECT_STREQ(Error_GetLastText(), "Unable to find instance for id 123456");
}

TEST_F(MathMethodsTest, MethodOfIdsThatNameNothing)
{
    EXPECT_EQ(Call("method", {Undefined(), Real(-1)}).kind, static_cast<uint32_t>(VALUE_UNDEFINED));
    EXPECT_EQ(Call("method", {Undefined(), Real(0x1000000 + 5000)}).kind, static_cast<uint32_t>(VALUE_UNDEFINED));
    RValue missingScript = Call("method", {Undefined(), Real(100007)});
    EXPECT_EQ(missingScript.kind, static_cast<uint32_t>(VALUE_OBJECT));
    EXPECT_EQ(missingScript.obj, nullptr) << "an object value holding null";
    EXPECT_EQ(Call("method", {Undefined()}).kind, static_cast<uint32_t>(VALUE_UNDEFINED));
}

TEST_F(MathMethodsTest, FunctionIndices)
{
    KZObjectBase* script = CallObject("method", {Undefined(), Real(kScript)});
    RValue index = Call("method_get_index", {Object(script)});
    ASSERT_EQ(index.kind, static_cast<uint32_t>(VALUE_REF));
    EXPECT_EQ(RefValue_Type(index.i64), kRefTypeScript);
    EXPECT_EQ(RefValue_Index(index.i64), 100000);

    const int32_t typeofIndex = BuiltinFunction_FindIndex("typeof");
    KZObjectBase* builtin = CallObject("method", {Object(m_self), Real(typeofIndex)});
    RValue builtinValue = Object(builtin);
    EXPECT_EQ(Method_GetFunctionIndex(&builtinValue), typeofIndex);

    KZObjectBase* orphan = JS_NewNativeFunction(nullptr, 0, false);
    index = Call("method_get_index", {Object(orphan)});
    EXPECT_EQ(RefValue_Index(index.i64), -1) << "no match gives index 0xFFFFFFFF";

    EXPECT_EQ(Call("method_get_index", {Real(kScript)}).kind, static_cast<uint32_t>(VALUE_UNDEFINED));
    RValue number = Real(kScript);
    EXPECT_EQ(Method_GetFunctionIndex(&number), -1);
}

TEST_F(MathMethodsTest, MethodCallPassesTheRangeOfTheArray)
{
    struct RangeCase {
        std::vector<double> extra;  // offset, count
        std::vector<double> expected;
    };
    const RangeCase cases[] = {
        {{}, {1, 2, 3}},          {{1}, {2, 3}},           {{-1, -2}, {3, 2}},     {{0, 10}, {1, 2, 3}},
        {{-1}, {3}},              {{2, -5}, {3, 2, 1}},    {{1, 1}, {2}},          {{3}, {}},
        {{0, 0}, {}},             {{-10}, {1, 2, 3}},      {{10, -1}, {3}},
    };
    KZObjectBase* method = CallObject("method", {Undefined(), Real(kScript)});
    for (const RangeCase& c : cases) {
        std::vector<RValue> arguments = {Object(method), Numbers({1, 2, 3})};
        for (double n : c.extra)
            arguments.push_back(Real(n));
        g_SeenArguments = {-99};
        RValue result = Call("method_call", std::move(arguments));
        EXPECT_EQ(g_SeenArguments, c.expected) << c.extra.size();
        double sum = 0.0;
        for (double n : c.expected)
            sum += n;
        EXPECT_EQ(RValue_AsReal(&result), sum) << "the call's result is the built-in's";
    }
    // A bound method runs on its self; an unbound one on the caller's.
    KZObjectBase* bound = CallObject("method", {Object(m_instance), Real(kScript)});
    Call("method_call", {Object(bound), Numbers({})});
    EXPECT_EQ(g_SeenSelf, m_instance);
    Call("method_call", {Object(method), Numbers({})});
    EXPECT_EQ(g_SeenSelf, m_self);
    // A plain function id is called too.
    Call("method_call", {Real(kScript), Numbers({4})});
    EXPECT_EQ(g_SeenArguments, std::vector<double>{4});
    EXPECT_STREQ(Error_GetLastText(), "");
}

TEST_F(MathMethodsTest, MethodCallArgumentsSurviveACalleeThatEmptiesTheArray)
{
    KZObjectBase* method = CallObject("method", {Undefined(), Real(kScript)});
    RValue numbers = Numbers({1, 2, 3});
    RValue array;
    RValue_CopyConstruct(&array, &numbers);
    g_EmptyBeforeReading = array.arr;
    RValue result = Call("method_call", {Object(method), std::move(numbers)});
    g_EmptyBeforeReading = nullptr;
    EXPECT_EQ(g_SeenArguments, (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(RValue_AsReal(&result), 6.0);
    EXPECT_EQ(array.arr->length, 0);
    RValue_Release(&array);
}

TEST_F(MathMethodsTest, MethodCallErrors)
{
    g_SeenArguments = {-99};
    EXPECT_EQ(Call("method_call", {Real(kScript)}).kind, static_cast<uint32_t>(VALUE_UNDEFINED));
    EXPECT_STREQ(Error_GetLastText(), "") << "too few arguments is no error";
    Call("method_call", {Real(kScript), Real(5)});
    EXPECT_STREQ(Error_GetLastText(), "method_call : argument 1 must be an array");
    EXPECT_EQ(g_SeenArguments, std::vector<double>{-99}) << "nothing was called";
}

TEST_F(MathMethodsTest, WeakRefsAliveAndDeadAfterACollection)
{
    KZObjectBase* target = NewStruct();
    Keep("target", target);
    KZObjectBase* weak = CallObject("weak_ref_create", {Object(target)});
    ASSERT_NE(weak, nullptr);
    EXPECT_EQ(weak->m_kind, OBJECT_KIND_WEAKREF);
    Keep("weak", weak);
    KZObjectBase* otherTarget = NewStruct();
    Keep("other", otherTarget);
    KZObjectBase* alwaysAlive = CallObject("weak_ref_create", {Object(otherTarget)});
    Keep("always", alwaysAlive);

    EXPECT_EQ(Call("weak_ref_alive", {Object(weak)}).real, 1.0);
    Collect(4);
    EXPECT_EQ(Call("weak_ref_alive", {Object(weak)}).real, 1.0) << "a reachable target survives";

    Keep("target", nullptr);
    Collect(4);
    RValue dead = Call("weak_ref_alive", {Object(weak)});
    EXPECT_EQ(dead.kind, static_cast<uint32_t>(VALUE_BOOL));
    EXPECT_EQ(dead.real, 0.0) << "the weak reference does not keep its target";
    EXPECT_EQ(Call("weak_ref_alive", {Real(5)}).kind, static_cast<uint32_t>(VALUE_UNDEFINED));

    RValue any = Call("weak_ref_any_alive", {Array({Object(weak)})});
    EXPECT_EQ(any.kind, static_cast<uint32_t>(VALUE_BOOL));
    EXPECT_EQ(any.real, 0.0);
    EXPECT_EQ(Call("weak_ref_any_alive", {Array({Object(weak), Object(alwaysAlive)})}).real, 1.0);
    EXPECT_STREQ(Error_GetLastText(), "");
}

TEST_F(MathMethodsTest, WeakRefAnyAliveRanges)
{
    KZObjectBase* target = NewStruct();
    Keep("target", target);
    KZObjectBase* alive = CallObject("weak_ref_create", {Object(target)});
    Keep("alive", alive);
    CWeakRef* dead = CWeakRef_Create();  // never pointed at anything
    Keep("dead", dead);

    struct AnyCase {
        std::vector<double> extra;  // offset, length
        int expected;               // 1 true, 0 false, -1 undefined
    };
    // The array is [dead, alive, dead, 5].
    const AnyCase cases[] = {
        {{0, 3}, 1}, {{0, 1}, 0}, {{2, 1}, 0}, {{}, -1}, {{3}, -1},  {{4}, -1}, {{0, 0}, -1},
        {{-1, 2}, 0}, {{-2, 3}, 0}, {{-1, 3}, 1}, {{2, 10}, -1},
    };
    for (const AnyCase& c : cases) {
        std::vector<RValue> arguments = {Array({Object(dead), Object(alive), Object(dead), Real(5)})};
        for (double n : c.extra)
            arguments.push_back(Real(n));
        RValue result = Call("weak_ref_any_alive", std::move(arguments));
        const int got = result.kind == VALUE_UNDEFINED ? -1 : static_cast<int>(result.real);
        EXPECT_EQ(got, c.expected) << (c.extra.empty() ? -100 : c.extra[0]) << ", "
                                   << (c.extra.size() < 2 ? -100 : c.extra[1]);
    }
    EXPECT_EQ(Call("weak_ref_any_alive", {Array({})}).kind, static_cast<uint32_t>(VALUE_UNDEFINED));
    EXPECT_STREQ(Error_GetLastText(), "");
}

TEST_F(MathMethodsTest, WeakRefErrorTexts)
{
    struct ErrorCase {
        const char* builtin;
        int arguments;  // how many to pass
        const char* message;
    };
    const ErrorCase cases[] = {
        {"weak_ref_create", 0, "incorrect number of arguments to weak_ref_create"},
        {"weak_ref_create", 2, "incorrect number of arguments to weak_ref_create"},
        {"weak_ref_alive", 2, "incorrect number of arguments to weak_ref_alive"},
        {"weak_ref_any_alive", 0, "incorrect number of arguments to weak_ref_any_alive"},
        {"weak_ref_any_alive", 4, "incorrect number of arguments to weak_ref_any_alive"},
    };
    for (const ErrorCase& c : cases) {
        Error_ClearLast();
        std::vector<RValue> arguments;
        for (int i = 0; i < c.arguments; ++i)
            arguments.push_back(Array({}));
        EXPECT_EQ(Call(c.builtin, std::move(arguments)).kind, static_cast<uint32_t>(VALUE_UNDEFINED)) << c.builtin;
        EXPECT_STREQ(Error_GetLastText(), c.message) << c.builtin << " with " << c.arguments;
    }
    Error_ClearLast();
    Call("weak_ref_create", {Real(3)});
    EXPECT_STREQ(Error_GetLastText(), "invalid argument passed to weak_ref_create");
    Error_ClearLast();
    RValue null = Object(nullptr);
    Call("weak_ref_create", {null});
    EXPECT_STREQ(Error_GetLastText(), "invalid argument passed to weak_ref_create");
    Error_ClearLast();
    Call("weak_ref_any_alive", {Real(3)});
    EXPECT_STREQ(Error_GetLastText(), "first argument to weak_ref_any_alive is not an array");
}

TEST(IntPtrHashMap, InsertFindOverwriteAndGrow)
{
    IntPtrHashMap map;
    EXPECT_EQ(map.Find(3), nullptr);
    std::vector<int> storage(200);
    for (int32_t key = 0; key < 200; ++key)
        map.Insert(key * 7 - 300, &storage[static_cast<size_t>(key)]);
    EXPECT_EQ(map.Count(), 200);
    EXPECT_GE(map.Size(), 256) << "grown past 0.6 of its size";
    for (int32_t key = 0; key < 200; ++key)
        EXPECT_EQ(map.Find(key * 7 - 300), &storage[static_cast<size_t>(key)]) << key;
    EXPECT_EQ(map.Find(2), nullptr);
    map.Insert(-300, &storage[5]);
    EXPECT_EQ(map.Count(), 200) << "an equal key is overwritten";
    EXPECT_EQ(map.Find(-300), &storage[5]);
    map.Clear();
    EXPECT_EQ(map.Find(-300), nullptr);
}

} // namespace
