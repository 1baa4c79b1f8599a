// variable_clone: depths, shared parts, cycles, method rebinding and the
// kinds that are only shared.
#include <string>
#include <vector>

#include "engine/corelib/value_clone.h"
#include "engine/platform/console.h"
#include "engine/world/instance.h"
#include "engine/runtime/method_call.h"
#include "engine/runtime/object_prototypes.h"
#include "engine/vm/entry_points.h"
#include "tests/engine/corelib/corelib_fixture.h"

namespace {

class ValueCloneTest : public CorelibTest {
protected:
    void TearDown() override
    {
        Console_ResetSinks();
        CorelibTest::TearDown();
        Instance_ClearIdTable();
        Instance_ForgetPrototype();
    }

    static KZObjectBase* NewPlainStruct()
    {
        RValue value;
        JS_NewObject(&value);
        GC_AddRoot(value.obj);
        return value.obj;
    }
    static RValue Obj(KZObjectBase* object)
    {
        RValue value;
        value.flags = 0;
        RValue_InitObject(&value, object);
        return value;
    }
    static RValue Copy(const RValue& value)
    {
        RValue copy;
        copy.flags = 0;
        RValue_CopyConstruct(&copy, &value);
        return copy;
    }
    // The array takes the items over.
    static RValue NewArray(std::vector<RValue> items)
    {
        RValue array;
        array.flags = 0;
        array.arr = ArrayRecord_Create();
        array.kind = VALUE_ARRAY;
        for (int32_t i = static_cast<int32_t>(items.size()) - 1; i >= 0; --i)
            ArrayRecord_SetGrow(&array, &items[i], nullptr, i);
        for (RValue& item : items)
            RValue_Release(&item);
        return array;
    }
    // The member takes the value over.
    static void Set(KZObjectBase* object, const char* name, RValue value)
    {
        KZObjectBase_AddValue(object, name, &value, 0);
        RValue_Release(&value);
    }
    static RValue* Member(KZObjectBase* object, const char* name) { return KZObjectBase_FindMember(object, name); }

    RValue Clone(const RValue& value, int32_t depth = -1)
    {
        RValue copy = Copy(value);
        if (depth < 0)
            return Call("variable_clone", {copy});
        return Call("variable_clone", {copy, Real(depth)});
    }
};

TEST_F(ValueCloneTest, CyclesCloseOnTheCopy)
{
    KZObjectBase* source = NewPlainStruct();
    Set(source, "me", Obj(source));
    Set(source, "n", Real(4));
    RValue list = NewArray({Obj(source)});
    Set(source, "list", Copy(list));  // source.list[0] is source again

    RValue copy = Clone(Obj(source));
    ASSERT_EQ(copy.kind, VALUE_OBJECT);
    KZObjectBase* clone = copy.obj;
    EXPECT_NE(clone, source);
    EXPECT_EQ(Member(clone, "me")->obj, clone);
    EXPECT_EQ(Member(clone, "n")->real, 4.0);
    const RValue* copiedList = Member(clone, "list");
    ASSERT_EQ(copiedList->kind, VALUE_ARRAY);
    EXPECT_NE(copiedList->arr, list.arr);
    EXPECT_EQ(copiedList->arr->items[0].obj, clone);
    EXPECT_EQ(Member(source, "me")->obj, source) << "the source is left alone";
    RValue_Release(&copy);
    RValue_Release(&list);
}

TEST_F(ValueCloneTest, APartReachedTwiceIsCopiedOnce)
{
    KZObjectBase* shared = NewPlainStruct();
    Set(shared, "v", Real(1));
    RValue array = NewArray({Obj(shared), Obj(shared)});
    RValue copy = Clone(array);
    ASSERT_EQ(copy.kind, VALUE_ARRAY);
    ASSERT_EQ(copy.arr->length, 2);
    EXPECT_NE(copy.arr->items[0].obj, shared);
    EXPECT_EQ(copy.arr->items[0].obj, copy.arr->items[1].obj);
    RValue_Release(&copy);
    RValue_Release(&array);
}

TEST_F(ValueCloneTest, DepthLimitsWhatIsCopied)
{
    KZObjectBase* inner = NewPlainStruct();
    RValue nested = NewArray({Real(1), Real(2)});
    Set(inner, "deep", NewArray({Real(3)}));
    RValue outer = NewArray({Copy(nested), Obj(inner), Text("s")});

    struct Case {
        int32_t depth;
        bool outerCopied, nestedCopied, innerCopied, deepCopied;
    };
    const Case cases[] = {
        {0, false, false, false, false},
        {1, true, false, false, false},
        {2, true, true, true, false},
        {-1, true, true, true, true},  // the default depth
    };
    for (const Case& c : cases) {
        RValue copy = Clone(outer, c.depth);
        ASSERT_EQ(copy.kind, VALUE_ARRAY) << c.depth;
        EXPECT_EQ(copy.arr != outer.arr, c.outerCopied) << c.depth;
        EXPECT_EQ(copy.arr->items[0].arr != nested.arr, c.nestedCopied) << c.depth;
        KZObjectBase* copiedInner = copy.arr->items[1].obj;
        EXPECT_EQ(copiedInner != inner, c.innerCopied) << c.depth;
        EXPECT_EQ(Member(copiedInner, "deep")->arr != Member(inner, "deep")->arr, c.deepCopied) << c.depth;
        EXPECT_STREQ(RValue_StringTextOrEmpty(&copy.arr->items[2]), "s");
        EXPECT_EQ(copy.arr->items[0].arr->items[1].real, 2.0);
        RValue_Release(&copy);
    }
    RValue_Release(&outer);
    RValue_Release(&nested);
}

// A chain of nested arrays far deeper than the deepest copy, cloned with the
// largest depth a script can ask: the copy stops at the limit (deeper arrays
// are shared) instead of exhausting the native stack.
TEST_F(ValueCloneTest, AHugeDepthIsCappedNotAStackOverflow)
{
    constexpr int32_t kChain = kCloneMaxDepth + 1000;
    RValue chain = NewArray({Real(7)});
    for (int32_t i = 1; i < kChain; ++i)
        chain = NewArray({std::move(chain)});
    RValue copy = Clone(chain, INT32_MAX);
    ASSERT_EQ(copy.kind, VALUE_ARRAY);
    const RValue* original = &chain;
    const RValue* cloned = &copy;
    int32_t copiedLevels = 0;
    while (cloned->kind == VALUE_ARRAY && cloned->arr != original->arr) {
        ++copiedLevels;
        original = &original->arr->items[0];
        cloned = &cloned->arr->items[0];
    }
    EXPECT_EQ(copiedLevels, kCloneMaxDepth);
    RValue_Release(&copy);
    RValue_Release(&chain);
}

// A method body that counts its calls in self.count.
RValue* Bump(CInstance* self, CInstance*, RValue* result, int32_t, RValue**)
{
    auto* object = reinterpret_cast<KZObjectBase*>(self);
    RValue* count = KZObjectBase_GetOrAddMember(object, "count");
    RValue_AssignReal(count, RValue_GetKind(count) == VALUE_REAL ? count->real + 1.0 : 1.0);
    return result;
}

TEST_F(ValueCloneTest, MethodsBoundToACopiedStructAreRebound)
{
    KZObjectBase* source = NewPlainStruct();
    RValue bound;
    RValue_MakeMethod(&bound, Bump, source);
    Set(source, "bump", Copy(bound));
    RValue unbound;
    RValue_MakeMethod(&unbound, Bump, nullptr);
    Set(source, "plain", Copy(unbound));
    RValue outside;
    RValue_MakeMethod(&outside, Bump, m_self);  // bound to something not copied
    Set(source, "other", Copy(outside));

    RValue copy = Clone(Obj(source));
    KZObjectBase* clone = copy.obj;
    RValue result = Undefined();
    Method_CallValue(nullptr, nullptr, &result, Member(clone, "bump"), 0, nullptr);
    Method_CallValue(nullptr, nullptr, &result, Member(clone, "bump"), 0, nullptr);
    Method_CallValue(nullptr, nullptr, &result, Member(source, "bump"), 0, nullptr);
    EXPECT_EQ(Member(clone, "count")->real, 2.0);
    EXPECT_EQ(Member(source, "count")->real, 1.0);

    auto selfOf = [](const RValue* method) { return static_cast<CScriptRef*>(method->obj)->m_boundSelf.obj; };
    EXPECT_NE(Member(clone, "bump")->obj, bound.obj);
    EXPECT_EQ(selfOf(Member(source, "bump")), source);
    EXPECT_EQ(Member(clone, "plain")->obj, unbound.obj) << "an unbound method is shared";
    EXPECT_EQ(selfOf(Member(clone, "other")), m_self);
    RValue_Release(&copy);
    RValue_Release(&bound);
    RValue_Release(&unbound);
    RValue_Release(&outside);
}

TEST_F(ValueCloneTest, ConstructedStructsKeepClassAndStatics)
{
    KZObjectBase* statics = Method_CreateStaticObject();
    KZObjectBase* source = NewPlainStruct();
    source->m_className = "Point";
    source->m_prototype = statics;
    RValue copy = Clone(Obj(source));
    EXPECT_STREQ(copy.obj->m_className, "Point");
    RValue copied = Call("static_get", {copy});
    EXPECT_EQ(copied.obj, statics);
    RValue_Release(&copied);
}

std::vector<std::string>& Printed()
{
    static std::vector<std::string> printed;
    return printed;
}

TEST_F(ValueCloneTest, InstancesAndSimpleValuesAreShared)
{
    Printed().clear();
    Console_SetOutputCallback([](const char* text) { Printed().emplace_back(text); });
    CInstance* instance = CInstance_Create(0, 0, kFirstInstanceId + 1, -1, false);
    GC_AddRoot(instance);
    RValue copy = Clone(Obj(instance));
    EXPECT_EQ(copy.obj, instance);
    ASSERT_EQ(Printed().size(), 1u);
    EXPECT_EQ(Printed()[0],
              "variable_clone(): Trying to clone unsupported object type - object will only be shallow copied\n");

    EXPECT_EQ(CallReal("variable_clone", {Real(2.5)}), 2.5);
    EXPECT_EQ(CallText("variable_clone", {Text("text")}), "text");
    RValue unset;
    unset.flags = 0;
    RValue_InitUnset(&unset);
    RValue none = Call("variable_clone", {unset});
    EXPECT_EQ(none.kind, VALUE_UNDEFINED);
    EXPECT_STREQ(Error_GetLastText(), "STRING argument is unset");
}

} // namespace
