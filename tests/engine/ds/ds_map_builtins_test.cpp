// The ds_map_* built-ins called by name as compiled code calls them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ds/ds_list.h"
#include "engine/ds/ds_map.h"
#include "engine/ds/ds_proxy.h"
#include "engine/runtime/array_record.h"
#include "engine/runtime/ref_types.h"
#include "tests/engine/ds/ds_fixture.h"

namespace {

class DsMapBuiltinTest : public DsBuiltinTest {
protected:
    RValue NewMap() { return Call("ds_map_create", {}); }
    RValue NewList() { return Call("ds_list_create", {}); }
    static int32_t IndexOf(const RValue& handle) { return RefValue_Index(handle.i64); }
    std::string Find(const RValue& map, RValue key) { return CallShow("ds_map_find_value", {map, key}); }

    // The keys met walking forwards with find_first/find_next (or backwards
    // with find_last/find_previous), as shown text.
    std::vector<std::string> Walk(const RValue& map, bool forwards)
    {
        std::vector<std::string> keys;
        RValue key = Call(forwards ? "ds_map_find_first" : "ds_map_find_last", {map});
        while (RValue_GetKind(&key) != VALUE_UNDEFINED && keys.size() < 100) {
            keys.push_back(Show(&key));
            RValue next = Call(forwards ? "ds_map_find_next" : "ds_map_find_previous", {map, key});  // releases key
            key = next;
        }
        return keys;
    }
    // An array result's items as shown text; the result is released.
    static std::vector<std::string> Items(RValue array)
    {
        std::vector<std::string> items;
        if (RValue_GetKind(&array) == VALUE_ARRAY && array.arr != nullptr) {
            for (int32_t i = 0; i < array.arr->length; ++i) {
                items.push_back(Show(&array.arr->items[i]));
                EXPECT_EQ(array.arr->items[i].kind & ~kRValueKindMask, 0u) << "a marker reached a script";
            }
        }
        RValue_Release(&array);
        return items;
    }
};

TEST_F(DsMapBuiltinTest, AddReplaceSetAndTheirResults)
{
    const RValue m = NewMap();
    EXPECT_EQ(RefValue_Type(m.i64), kDsTagMap);
    EXPECT_EQ(CallReal("ds_map_add", {m, Text("a"), Real(1)}), 1);
    EXPECT_EQ(CallReal("ds_map_add", {m, Text("a"), Real(9)}), 0);
    EXPECT_EQ(Find(m, Text("a")), "1");
    EXPECT_EQ(CallReal("ds_map_replace", {m, Text("a"), Real(2)}), 1);
    EXPECT_EQ(CallReal("ds_map_replace", {m, Text("b"), Real(3)}), 0);
    EXPECT_EQ(Find(m, Text("b")), "3");
    EXPECT_EQ(CallReal("ds_map_size", {m}), 2);

    EXPECT_EQ(CallShow("ds_map_set_post", {m, Text("k"), Real(5)}), "5");  // absent: the new value
    EXPECT_EQ(CallShow("ds_map_set_post", {m, Text("k"), Real(6)}), "5");
    EXPECT_EQ(CallShow("ds_map_set_pre", {m, Text("k"), Text("v")}), "'v'");
    Call("ds_map_set", {m, Real(7), Text("seven")});
    EXPECT_EQ(Find(m, Real(7)), "'seven'");
    EXPECT_EQ(Find(m, Text("none")), "undefined");
    EXPECT_EQ(CallReal("ds_map_exists", {m, Text("k")}), 1);
    Call("ds_map_delete", {m, Text("k")});
    EXPECT_EQ(CallReal("ds_map_exists", {m, Text("k")}), 0);
    EXPECT_EQ(CallReal("ds_map_empty", {m}), 0);
    Call("ds_map_clear", {m});
    EXPECT_EQ(CallReal("ds_map_empty", {m}), 1);
    EXPECT_EQ(LastError(), "");

    // Sixteen buckets behave as the default.
    const RValue small = Call("ds_map_create", {Real(16)});
    EXPECT_EQ(DsMap_HandleTable().Get(IndexOf(small))->BucketCount(), 16);
    for (int i = 0; i < 40; ++i)
        Call("ds_map_add", {small, Real(i), Real(i * 2)});
    EXPECT_EQ(CallReal("ds_map_size", {small}), 40);
    EXPECT_EQ(Find(small, Real(33)), "66");
    EXPECT_EQ(DsMap_HandleTable().Get(IndexOf(NewMap()))->BucketCount(), 256);
}

TEST_F(DsMapBuiltinTest, DestroyReusesSlotsAndIsSilentOnAFreeSlot)
{
    const RValue a = NewMap();
    const RValue b = NewMap();
    Call("ds_map_destroy", {a});
    Call("ds_map_destroy", {a});
    EXPECT_EQ(LastError(), "");
    EXPECT_EQ(IndexOf(NewMap()), IndexOf(a));
    Call("ds_map_destroy", {b});
    const std::string max = std::to_string(DsMap_HandleTable().count);
    Call("ds_map_size", {b});
    EXPECT_EQ(LastError(), "ds_map_size argument 1 invalid reference to (ds_map) - requested " +
                               std::to_string(IndexOf(b)) + " max is " + max);
}

TEST_F(DsMapBuiltinTest, NestedMarkersAreStoredStrippedOnReadAndFreedWithTheParent)
{
    const RValue m = NewMap();
    const RValue child = NewMap();
    const RValue list = NewList();
    const RValue grandchild = NewMap();
    EXPECT_EQ(CallReal("ds_map_add_map", {m, Text("map"), child}), 1);
    EXPECT_EQ(CallReal("ds_map_add_list", {m, Text("list"), list}), 1);
    EXPECT_EQ(CallReal("ds_map_add_map", {child, Text("deep"), grandchild}), 1);

    RValue found = Call("ds_map_find_value", {m, Text("map")});
    EXPECT_EQ(found.kind, static_cast<uint32_t>(VALUE_REF));  // whole kind word: no marker
    EXPECT_EQ(found.i64, child.i64);
    EXPECT_EQ(CallShow("ds_map_is_map", {m, Text("map")}), "1");
    EXPECT_EQ(CallShow("ds_map_is_list", {m, Text("map")}), "0");
    EXPECT_EQ(CallShow("ds_map_is_list", {m, Text("list")}), "1");
    EXPECT_EQ(CallShow("ds_map_is_map", {m, Text("nothing")}), "undefined");
    EXPECT_EQ(Items(Call("ds_map_values_to_array", {m})).size(), 2u);  // checks no marker escapes

    // A dead nested handle is refused with the handle error.
    Call("ds_map_add_list", {m, Text("bad"), Real(999)});
    EXPECT_NE(LastError().find("ds_map_add_list argument 3 invalid reference to (ds_list)"), std::string::npos);
    EXPECT_EQ(CallReal("ds_map_exists", {m, Text("bad")}), 0);
    Error_ClearLast();

    Call("ds_map_destroy", {m});
    EXPECT_EQ(LastError(), "");
    EXPECT_EQ(DsMap_HandleTable().Get(IndexOf(child)), nullptr);
    EXPECT_EQ(DsMap_HandleTable().Get(IndexOf(grandchild)), nullptr);
    EXPECT_EQ(DsList_HandleTable().Get(IndexOf(list)), nullptr);
}

TEST_F(DsMapBuiltinTest, ReplaceListAndReplaceMapCheckTheirNumbers)
{
    const RValue m = NewMap();
    const RValue other = NewMap();
    const RValue list = NewList();
    struct Case {
        const char* name;
        RValue nested;
        const char* error;
    };
    const Case cases[] = {
        {"ds_map_replace_list", Real(-1), "Invalid list index for value"},
        {"ds_map_replace_list", Real(500), "Invalid list index for value"},
        {"ds_map_replace_map", m, "Unable to use same map for replace"},
        {"ds_map_replace_map", Real(IndexOf(m)), "Unable to use same map for replace"},
        {"ds_map_replace_map", Real(500), "Invalid map index for value"},
    };
    for (const Case& c : cases) {
        Error_ClearLast();
        EXPECT_EQ(CallShow(c.name, {m, Text("k"), c.nested}), "undefined") << c.name;
        EXPECT_EQ(LastError(), c.error) << c.name;
        EXPECT_EQ(CallReal("ds_map_size", {m}), 0) << c.name;
    }
    Error_ClearLast();
    EXPECT_EQ(CallReal("ds_map_replace_list", {m, Text("l"), list}), 0);  // added
    EXPECT_EQ(CallReal("ds_map_replace_map", {m, Text("l"), other}), 1);  // replaced
    EXPECT_EQ(CallShow("ds_map_is_map", {m, Text("l")}), "1");
    EXPECT_EQ(CallShow("ds_map_is_list", {m, Text("l")}), "0");  // one marker at a time
    EXPECT_EQ(LastError(), "");
}

TEST_F(DsMapBuiltinTest, FindFirstNextPreviousLastWalkEveryKeyOnceAfterDeletions)
{
    const RValue empty = NewMap();
    EXPECT_EQ(CallShow("ds_map_find_first", {empty}), "undefined");
    EXPECT_EQ(CallShow("ds_map_find_last", {empty}), "undefined");

    // One bucket keeps iteration in insertion order.
    const RValue m = Call("ds_map_create", {Real(1)});
    for (const char* key : {"a", "b", "c", "d", "e"})
        Call("ds_map_add", {m, Text(key), Real(1)});
    EXPECT_EQ(Walk(m, true), (std::vector<std::string>{"'a'", "'b'", "'c'", "'d'", "'e'"}));
    Call("ds_map_delete", {m, Text("a")});
    Call("ds_map_delete", {m, Text("c")});
    Call("ds_map_delete", {m, Text("e")});
    EXPECT_EQ(Walk(m, true), (std::vector<std::string>{"'b'", "'d'"}));
    EXPECT_EQ(Walk(m, false), (std::vector<std::string>{"'d'", "'b'"}));
    EXPECT_EQ(CallShow("ds_map_find_next", {m, Text("c")}), "undefined");  // a deleted key
    EXPECT_EQ(CallShow("ds_map_find_previous", {m, Text("b")}), "undefined");

    // Many buckets: every key is met once either way.
    const RValue big = NewMap();
    for (int i = 0; i < 50; ++i)
        Call("ds_map_add", {big, Real(i), Real(i)});
    for (int i = 0; i < 50; i += 3)
        Call("ds_map_delete", {big, Real(i)});
    std::vector<std::string> forwards = Walk(big, true);
    std::vector<std::string> backwards = Walk(big, false);
    EXPECT_EQ(forwards.size(), 33u);
    std::reverse(backwards.begin(), backwards.end());
    EXPECT_EQ(forwards, backwards);
    std::sort(forwards.begin(), forwards.end());
    EXPECT_EQ(std::unique(forwards.begin(), forwards.end()), forwards.end());
}

TEST_F(DsMapBuiltinTest, KeysAndValuesToArray)
{
    const RValue m = Call("ds_map_create", {Real(1)});
    EXPECT_EQ(CallShow("ds_map_keys_to_array", {m}), "undefined");  // empty, no array: undefined
    Call("ds_map_add", {m, Text("x"), Real(10)});
    Call("ds_map_add", {m, Text("y"), Real(20)});
    Call("ds_map_add", {m, Text("z"), Text("thirty")});
    EXPECT_EQ(Items(Call("ds_map_keys_to_array", {m})), (std::vector<std::string>{"'x'", "'y'", "'z'"}));
    EXPECT_EQ(Items(Call("ds_map_values_to_array", {m})), (std::vector<std::string>{"10", "20", "'thirty'"}));

    // A given array is extended after its last element.
    RValue given;
    given.flags = 0;
    given.kind = VALUE_ARRAY;
    given.arr = ArrayRecord_Create();
    for (int i = 0; i < 2; ++i) {
        RValue* element = RValue_ArrayElementForWrite(&given, i);
        RValue_InitReal(element, 100 + i);
        GC_PopOwners(1);
    }
    EXPECT_EQ(Items(Call("ds_map_keys_to_array", {m, given})),
              (std::vector<std::string>{"100", "101", "'x'", "'y'", "'z'"}));

    EXPECT_EQ(CallShow("ds_map_keys_to_array", {m, Real(7)}), "undefined");
    EXPECT_EQ(LastError(), "expected array got number\n");
}

TEST_F(DsMapBuiltinTest, TextRoundTripAndMachineBoundFilesAreReportedMissing)
{
    const RValue m = NewMap();
    Call("ds_map_add", {m, Text("name"), Text("kavo")});
    Call("ds_map_add", {m, Real(3), Real(4.5)});
    RValue text = Call("ds_map_write", {m});
    ASSERT_EQ(RValue_GetKind(&text), VALUE_STRING);
    const RValue back = NewMap();
    Call("ds_map_read", {back, text, Real(1)});
    EXPECT_EQ(CallReal("ds_map_size", {back}), 2);
    EXPECT_EQ(Find(back, Text("name")), "'kavo'");
    EXPECT_EQ(Find(back, Real(3)), "4.5");
    EXPECT_EQ(LastError(), "");

    struct Case {
        const char* name;
        std::vector<RValue> arguments;
        const char* result;
    };
    const Case cases[] = {
        {"ds_map_secure_save", {m, Text("f.dat")}, "0"},
        {"ds_map_secure_save_buffer", {m, Real(0)}, "0"},
        {"ds_map_secure_load", {Text("f.dat")}, "-1"},
        {"ds_map_secure_load_buffer", {Real(0)}, "-1"},
    };
    for (const Case& c : cases) {
        Error_ClearLast();
        std::vector<RValue> arguments;
        for (const RValue& argument : c.arguments) {
            RValue copy;
            RValue_CopyConstruct(&copy, &argument);
            arguments.push_back(copy);
        }
        EXPECT_EQ(CallShow(c.name, arguments), c.result) << c.name;
        EXPECT_EQ(LastError(), std::string(c.name) + " :: machine-bound map files are not available");
    }
    for (const Case& c : cases) {
        for (const RValue& argument : c.arguments) {
            RValue owned = argument;
            RValue_Release(&owned);
        }
    }
}

TEST_F(DsMapBuiltinTest, CollectableKeysAndValuesLiveAsLongAsTheMap)
{
    const RValue m = NewMap();
    CWeakRef* watch = nullptr;
    KZObjectBase* object = NewStruct();
    watch = Watch(object);
    RValue value;
    value.flags = 0;
    RValue_InitObject(&value, object);
    Call("ds_map_add", {m, Text("s"), value});
    GC_CollectAll();
    EXPECT_NE(watch->m_target, nullptr);
    RValue found = Call("ds_map_find_value", {m, Text("s")});
    EXPECT_EQ(found.obj, object);
    Call("ds_map_destroy", {m});
    GC_CollectAll();
    EXPECT_EQ(watch->m_target, nullptr);
}

} // namespace
