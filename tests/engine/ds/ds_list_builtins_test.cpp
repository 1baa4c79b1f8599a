// The ds_list_* built-ins called by name as compiled code calls them.
#include <gtest/gtest.h>

#include <string>

#include "engine/ds/ds_list.h"
#include "engine/ds/ds_map.h"
#include "engine/ds/ds_proxy.h"
#include "engine/runtime/ref_types.h"
#include "tests/engine/ds/ds_fixture.h"

namespace {

class DsListBuiltinTest : public DsBuiltinTest {
protected:
    // A new list's handle (a ref; no reference to release).
    RValue NewList() { return Call("ds_list_create", {}); }
    RValue NewMap() { return Call("ds_map_create", {}); }
    static int32_t IndexOf(const RValue& handle) { return RefValue_Index(handle.i64); }
    std::string Value(const RValue& list, double pos) { return CallShow("ds_list_find_value", {list, Real(pos)}); }
    std::string Stdout(const std::function<void()>& body)
    {
        ::testing::internal::CaptureStdout();
        body();
        return ::testing::internal::GetCapturedStdout();
    }
};

TEST_F(DsListBuiltinTest, CreateReusesTheLowestFreeIndexAndHandlesAreTaggedRefs)
{
    const RValue a = NewList();
    const RValue b = NewList();
    EXPECT_EQ(RValue_GetKind(&a), VALUE_REF);
    EXPECT_EQ(RefValue_Type(a.i64), kDsTagList);
    EXPECT_EQ(IndexOf(a), 0);
    EXPECT_EQ(IndexOf(b), 1);
    Call("ds_list_destroy", {a});
    EXPECT_EQ(IndexOf(NewList()), 0);
    EXPECT_EQ(IndexOf(NewList()), 2);
    // A plain number names the slot too; a real is truncated.
    Call("ds_list_add", {Real(1.9), Real(42)});
    EXPECT_EQ(CallReal("ds_list_size", {b}), 1);
    EXPECT_EQ(LastError(), "");
}

TEST_F(DsListBuiltinTest, DestroyedHandlesAreReportedExactlyButDestroyingAFreeSlotIsSilent)
{
    const RValue list = NewList();
    Call("ds_list_destroy", {list});
    EXPECT_EQ(LastError(), "");
    Call("ds_list_destroy", {list});  // a free slot: no error
    EXPECT_EQ(LastError(), "");

    // Tables keep their high-water count across tests.
    const std::string max = std::to_string(DsList_HandleTable().count);
    const RValue result = Call("ds_list_size", {list});
    EXPECT_EQ(LastError(), "ds_list_size argument 1 invalid reference to (ds_list) - requested " +
                               std::to_string(IndexOf(list)) + " max is " + max);
    EXPECT_EQ(RValue_GetKind(&result), VALUE_UNDEFINED);  // nothing further after the error
    Error_ClearLast();

    Call("ds_list_add", {Real(-5), Real(1)});
    EXPECT_EQ(LastError(), "ds_list_add argument 1 invalid reference to (ds_list) - requested -5 max is " + max);
    Error_ClearLast();
    // Past the table, destroy still checks the range.
    Call("ds_list_destroy", {Real(1000)});
    EXPECT_EQ(LastError(), "ds_list_destroy argument 1 invalid reference to (ds_list) - requested 1000 max is " + max);
    Error_ClearLast();
    // A map handle is not a list handle.
    const RValue map = NewMap();
    Call("ds_list_size", {map});
    EXPECT_NE(LastError().find("ds_list_size argument 1"), std::string::npos);
}

TEST_F(DsListBuiltinTest, AddInsertReplaceDeleteAndFind)
{
    const RValue l = NewList();
    Call("ds_list_add", {l, Real(1), Text("a"), Real(3)});
    EXPECT_EQ(CallReal("ds_list_size", {l}), 3);
    EXPECT_EQ(CallReal("ds_list_empty", {l}), 0);
    EXPECT_EQ(Value(l, 0), "1");
    EXPECT_EQ(Value(l, 1), "'a'");
    EXPECT_EQ(Value(l, 2), "3");
    EXPECT_EQ(Value(l, -1), "undefined");
    EXPECT_EQ(Value(l, 3), "undefined");

    Call("ds_list_insert", {l, Real(3), Text("end")});   // pos == size: appended
    Call("ds_list_insert", {l, Real(9), Text("far")});   // past the end: nothing
    Call("ds_list_insert", {l, Real(-1), Text("neg")});  // negative: nothing
    EXPECT_EQ(CallReal("ds_list_size", {l}), 4);
    EXPECT_EQ(Value(l, 3), "'end'");

    EXPECT_EQ(CallReal("ds_list_find_index", {l, Text("a")}), 1);
    EXPECT_EQ(CallReal("ds_list_find_index", {l, Real(3.000000001)}), 2);  // within the precision
    EXPECT_EQ(CallReal("ds_list_find_index", {l, Text("zz")}), -1);
    Call("ds_set_precision", {Real(-0.25)});
    EXPECT_EQ(CallReal("ds_list_find_index", {l, Real(3.2)}), 2);

    Call("ds_list_replace", {l, Real(0), Text("first")});
    EXPECT_EQ(Value(l, 0), "'first'");
    Call("ds_list_replace", {l, Real(4), Real(0)});
    EXPECT_EQ(LastError(), "ds_list_replace :: Trying to access an out-of-bounds index [| 4]");
    Error_ClearLast();

    Call("ds_list_delete", {l, Real(1)});
    Call("ds_list_delete", {l, Real(10)});  // silent
    EXPECT_EQ(CallReal("ds_list_size", {l}), 3);
    EXPECT_EQ(Value(l, 1), "3");
    Call("ds_list_clear", {l});
    EXPECT_EQ(CallReal("ds_list_empty", {l}), 1);
    EXPECT_EQ(LastError(), "");
}

TEST_F(DsListBuiltinTest, SetFormsAndTheirNegativeIndexMessages)
{
    const RValue l = NewList();
    EXPECT_EQ(CallShow("ds_list_set_post", {l, Real(4), Text("x")}), "0");  // a created slot
    EXPECT_EQ(CallReal("ds_list_size", {l}), 5);
    EXPECT_EQ(Value(l, 2), "0");
    EXPECT_EQ(CallShow("ds_list_set_post", {l, Real(4), Text("y")}), "'x'");
    EXPECT_EQ(CallShow("ds_list_set_pre", {l, Real(1), Real(7)}), "7");
    EXPECT_EQ(Value(l, 1), "7");
    Call("ds_list_set", {l, Real(6), Text("z")});
    EXPECT_EQ(CallReal("ds_list_size", {l}), 7);

    // set prints a line and raises nothing; set_post raises instead.
    const std::string printed = Stdout([&] { Call("ds_list_set", {l, Real(-1), Real(0)}); });
    EXPECT_EQ(printed, "LIST 0 index is negative (-1)\n");
    EXPECT_EQ(LastError(), "");
    const RValue post = Call("ds_list_set_post", {l, Real(-1), Real(0)});
    EXPECT_EQ(LastError(), "DS_LIST index is negative (-1)\n");
    EXPECT_EQ(RValue_GetKind(&post), VALUE_UNDEFINED);
    Error_ClearLast();
    // set_pre answers the value even after the error.
    EXPECT_EQ(CallShow("ds_list_set_pre", {l, Real(-2), Real(9)}), "9");
    EXPECT_EQ(CallReal("ds_list_size", {l}), 7);
}

TEST_F(DsListBuiltinTest, MarkersAreSetAndReadButNeverHandedToScripts)
{
    const RValue l = NewList();
    const RValue m = NewMap();
    Call("ds_list_add", {l, m, Real(0)});
    EXPECT_EQ(CallShow("ds_list_is_map", {l, Real(0)}), "0");
    RValue marked = Call("ds_list_mark_as_map", {l, Real(0)});
    EXPECT_EQ(marked.kind, static_cast<uint32_t>(VALUE_REF));  // whole kind word: no marker
    EXPECT_EQ(marked.i64, m.i64);
    RValue found = Call("ds_list_find_value", {l, Real(0)});
    EXPECT_EQ(found.kind, static_cast<uint32_t>(VALUE_REF));
    EXPECT_EQ(CallShow("ds_list_is_map", {l, Real(0)}), "1");
    EXPECT_EQ(CallShow("ds_list_is_list", {l, Real(0)}), "0");
    RValue isMap = Call("ds_list_is_map", {l, Real(0)});
    EXPECT_EQ(RValue_GetKind(&isMap), VALUE_BOOL);
    EXPECT_EQ(CallShow("ds_list_is_map", {l, Real(2)}), "undefined");  // not false
    EXPECT_EQ(CallShow("ds_list_mark_as_list", {l, Real(5)}), "-1");
    EXPECT_EQ(CallShow("ds_list_is_list", {l, Real(1)}), "0");
    // The stored slot keeps its marker.
    EXPECT_NE(DsList_HandleTable().Get(IndexOf(l))->GetItem(0)->kind & kDsMarkerMap, 0u);
    EXPECT_EQ(LastError(), "");
}

TEST_F(DsListBuiltinTest, NestedListsAndMapsAreFreedWithTheirParent)
{
    // l holds, marked as a map, map m; m holds, marked as a list, list inner,
    // which holds marked map deep. A second marked slot names m again.
    const RValue l = NewList();
    const RValue m = NewMap();
    const RValue inner = NewList();
    const RValue deep = NewMap();
    const RValue survivor = NewMap();
    Call("ds_list_add", {l, m, Real(IndexOf(m)), survivor});
    Call("ds_list_mark_as_map", {l, Real(0)});
    Call("ds_list_mark_as_map", {l, Real(1)});
    EXPECT_EQ(CallReal("ds_map_add_list", {m, Text("in"), inner}), 1);
    Call("ds_list_add", {inner, deep});
    Call("ds_list_mark_as_map", {inner, Real(0)});

    Call("ds_list_destroy", {l});
    EXPECT_EQ(LastError(), "");
    EXPECT_EQ(DsList_HandleTable().Get(IndexOf(l)), nullptr);
    EXPECT_EQ(DsList_HandleTable().Get(IndexOf(inner)), nullptr);
    EXPECT_EQ(DsMap_HandleTable().Get(IndexOf(m)), nullptr);
    EXPECT_EQ(DsMap_HandleTable().Get(IndexOf(deep)), nullptr);
    EXPECT_NE(DsMap_HandleTable().Get(IndexOf(survivor)), nullptr);  // unmarked: kept

    // Clearing destroys nested containers too; a copy carries the markers.
    const RValue a = NewList();
    const RValue b = NewList();
    const RValue shared = NewMap();
    Call("ds_list_add", {a, shared});
    Call("ds_list_mark_as_map", {a, Real(0)});
    Call("ds_list_copy", {b, a});
    EXPECT_EQ(CallShow("ds_list_is_map", {b, Real(0)}), "1");
    Call("ds_list_clear", {b});
    EXPECT_EQ(DsMap_HandleTable().Get(IndexOf(shared)), nullptr);
    EXPECT_EQ(LastError(), "");
}

TEST_F(DsListBuiltinTest, CopySortShuffleAndTextRoundTrip)
{
    const RValue l = NewList();
    Call("ds_list_add", {l, Real(3), Real(1), Real(2)});
    Call("ds_list_copy", {l, l});  // onto itself: unchanged
    EXPECT_EQ(CallReal("ds_list_size", {l}), 3);
    Call("ds_list_sort", {l, Bool(true)});
    EXPECT_EQ(Value(l, 0) + Value(l, 1) + Value(l, 2), "123");
    Call("ds_list_sort", {l, Bool(false)});
    EXPECT_EQ(Value(l, 0) + Value(l, 1) + Value(l, 2), "321");
    Call("ds_list_shuffle", {l});
    EXPECT_EQ(CallReal("ds_list_size", {l}), 3);

    const RValue copy = NewList();
    Call("ds_list_copy", {copy, l});
    EXPECT_EQ(Value(copy, 0) + Value(copy, 1) + Value(copy, 2), Value(l, 0) + Value(l, 1) + Value(l, 2));

    Call("ds_list_add", {l, Text("s")});
    RValue text = Call("ds_list_write", {l});
    ASSERT_EQ(RValue_GetKind(&text), VALUE_STRING);
    const RValue back = NewList();
    Call("ds_list_read", {back, text});  // releases text
    EXPECT_EQ(CallReal("ds_list_size", {back}), 4);
    EXPECT_EQ(Value(back, 3), "'s'");

    // A stack's text leaves the list as it was.
    const RValue stack = Call("ds_stack_create", {});
    Call("ds_stack_push", {stack, Real(1)});
    RValue stackText = Call("ds_stack_write", {stack});
    Call("ds_list_read", {back, stackText});
    EXPECT_EQ(CallReal("ds_list_size", {back}), 4);
    EXPECT_EQ(LastError(), "");
}

TEST_F(DsListBuiltinTest, MissingArgumentsAreReportedNotRead)
{
    const RValue l = NewList();
    Call("ds_list_size", {});
    EXPECT_NE(LastError(), "");
    Error_ClearLast();
    Call("ds_list_add", {l});  // only the handle is checked
    EXPECT_EQ(CallReal("ds_list_size", {l}), 0);
    // Missing arguments read as undefined: the getter reports and gives 0,
    // and the built-in goes on with it.
    Call("ds_list_insert", {l});
    EXPECT_EQ(LastError(), "ds_list_insert argument 2 incorrect type (undefined) expecting a Number (KZGI32)");
    EXPECT_EQ(CallReal("ds_list_size", {l}), 1);
    EXPECT_EQ(Value(l, 0), "undefined");
}

TEST_F(DsListBuiltinTest, ArraysInAListSurviveCollectionsUntilTheListGoes)
{
    const RValue l = NewList();
    CWeakRef* watch = nullptr;
    RValue array;
    array.arr = ArrayRecord_Create();
    array.flags = 0;
    array.kind = VALUE_ARRAY;
    watch = Watch(array.arr->thing);
    Call("ds_list_add", {l, array});  // the call releases our reference
    GC_CollectAll();
    EXPECT_NE(watch->m_target, nullptr);
    Call("ds_list_destroy", {l});
    GC_CollectAll();
    EXPECT_EQ(watch->m_target, nullptr);
}

TEST_F(DsListBuiltinTest, GetCheckedReportsMissingLists)
{
    const RValue l = NewList();
    EXPECT_NE(DsList_GetChecked(IndexOf(l)), nullptr);
    EXPECT_EQ(DsList_GetChecked(5), nullptr);
    EXPECT_EQ(LastError(), "Data structure with index does not exist.");
}

} // namespace
