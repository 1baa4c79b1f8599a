// The ds_list_* built-ins. Only create and clear take "DsMutex" (clear for
// the nested destruction it runs); the others run unlocked on the main
// thread, as asynchronous work that touches lists holds the lock itself.
#include <memory>

#include "engine/vm/builtin_arity.h"
#include "engine/ds/ds_builtins.h"
#include "engine/ds/ds_list.h"
#include "engine/ds/ds_proxy.h"
#include "engine/platform/console.h"
#include "engine/runtime/runtime_error.h"

void DsValue_ReturnCopy(RValue* result, const RValue* value)
{
    // value may live in what result holds: copy before releasing.
    RValue copy;
    RValue_CopyConstruct(&copy, value);
    RValue_Release(result);
    *result = copy;
    result->kind &= kRValueKindMask;
}

CDS_List* DsList_GetChecked(int32_t index)
{
    CDS_List* list = DsList_HandleTable().Get(index);
    if (list == nullptr)
        ReportRuntimeError("Data structure with index does not exist.");
    return list;
}

namespace {
CDS_List* ListArg(const RValue* args, int32_t n)
{
    return DsArg_Container(args, n, kDsTagList, DsList_HandleTable());
}

void F_DsListCreate(RValue* result, CInstance*, CInstance*, int32_t, RValue*)
{
    DsMutexGuard lock;
    auto list = std::make_unique<CDS_List>();
    const int32_t index = DsTable_Add(DsList_HandleTable(), std::move(list));
    DsHandle_Init(result, kDsTagList, index);
}

void F_DsListDestroy(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<1> padded(argc, args);
    DsHandleTable<CDS_List>& table = DsList_HandleTable();
    // No slot test: naming a free slot is no error.
    const int32_t index = Arg_GetHandleIndex(padded.Get(), 0, kDsTagList, table.count, nullptr, false, false);
    // The slot is emptied before the list is torn down, so that a marker
    // cycle leading back here finds nothing to destroy twice.
    DsTable_Remove(table, index);
}

void F_DsListClear(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<1> padded(argc, args);
    DsMutexGuard lock;
    if (CDS_List* list = ListArg(padded.Get(), 0))
        list->Clear();
}

void F_DsListCopy(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<2> padded(argc, args);
    CDS_List* list = ListArg(padded.Get(), 0);
    if (list == nullptr)
        return;
    CDS_List* source = ListArg(padded.Get(), 1);
    // A copy onto itself leaves the list as it is.
    if (source == nullptr || source == list)
        return;
    list->Copy(source);
}

void F_DsListSize(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<1> padded(argc, args);
    if (CDS_List* list = ListArg(padded.Get(), 0))
        RValue_InitReal(result, list->GetCount());
}

void F_DsListEmpty(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<1> padded(argc, args);
    if (CDS_List* list = ListArg(padded.Get(), 0))
        RValue_InitReal(result, list->IsEmpty() ? 1.0 : 0.0);
}

void F_DsListAdd(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<1> padded(argc, args);
    CDS_List* list = ListArg(padded.Get(), 0);
    if (list == nullptr)
        return;
    for (int32_t i = 1; i < argc; ++i)
        list->Add(&args[i]);
}

void F_DsListInsert(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<3> padded(argc, args);
    RValue* a = padded.Get();
    if (CDS_List* list = ListArg(a, 0))
        list->Insert(KZGI32(a, 1), &a[2]);
}

void F_DsListReplace(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<3> padded(argc, args);
    RValue* a = padded.Get();
    if (CDS_List* list = ListArg(a, 0))
        list->Replace(KZGI32(a, 1), &a[2]);
}

void F_DsListDelete(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<2> padded(argc, args);
    RValue* a = padded.Get();
    if (CDS_List* list = ListArg(a, 0))
        list->Delete(KZGI32(a, 1));
}

void F_DsListFindIndex(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<2> padded(argc, args);
    RValue* a = padded.Get();
    if (CDS_List* list = ListArg(a, 0))
        RValue_InitReal(result, list->FindIndex(&a[1]));
}

void F_DsListFindValue(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<2> padded(argc, args);
    RValue* a = padded.Get();
    CDS_List* list = ListArg(a, 0);
    if (list == nullptr)
        return;
    if (const RValue* item = list->GetItem(KZGI32(a, 1)))
        DsValue_ReturnCopy(result, item);
}

// ds_list_is_map / ds_list_is_list: the marker bit of the slot; undefined
// outside the list.
void TestMarker(RValue* result, int32_t argc, RValue* args, uint32_t marker)
{
    PaddedArgs<2> padded(argc, args);
    RValue* a = padded.Get();
    CDS_List* list = ListArg(a, 0);
    if (list == nullptr)
        return;
    if (const RValue* item = list->GetItem(KZGI32(a, 1)))
        RValue_InitBool(result, (item->kind & marker) != 0);
}

void F_DsListIsMap(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    TestMarker(result, argc, args, kDsMarkerMap);
}

void F_DsListIsList(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    TestMarker(result, argc, args, kDsMarkerList);
}

// ds_list_mark_as_map / ds_list_mark_as_list: ors the marker into the slot
// and answers the plain value; -1 outside the list.
void SetMarker(RValue* result, int32_t argc, RValue* args, uint32_t marker)
{
    PaddedArgs<2> padded(argc, args);
    RValue* a = padded.Get();
    CDS_List* list = ListArg(a, 0);
    if (list == nullptr)
        return;
    RValue_Release(result);
    RValue_InitReal(result, -1.0);
    RValue* item = list->GetItem(KZGI32(a, 1));
    if (item == nullptr)
        return;
    item->kind |= marker;
    DsValue_ReturnCopy(result, item);
}

void F_DsListMarkAsList(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    SetMarker(result, argc, args, kDsMarkerList);
}

void F_DsListMarkAsMap(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    SetMarker(result, argc, args, kDsMarkerMap);
}

void F_DsListSort(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<2> padded(argc, args);
    RValue* a = padded.Get();
    if (CDS_List* list = ListArg(a, 0))
        list->Sort(KZGB(a, 1));
}

void F_DsListShuffle(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<1> padded(argc, args);
    if (CDS_List* list = ListArg(padded.Get(), 0))
        list->Shuffle();
}

void F_DsListWrite(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<1> padded(argc, args);
    if (CDS_List* list = ListArg(padded.Get(), 0))
        list->WriteText(result);
}

void F_DsListRead(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<2> padded(argc, args);
    RValue* a = padded.Get();
    CDS_List* list = ListArg(a, 0);
    if (list == nullptr)
        return;
    const char* text = KZGS(a, 1);
    const bool legacy = argc == 3 && KZGI32(args, 2) > 0;
    list->ReadText(text, legacy);
}

void F_DsListSet(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<3> padded(argc, args);
    RValue* a = padded.Get();
    DsHandleTable<CDS_List>& table = DsList_HandleTable();
    const int32_t index = Arg_GetHandleIndex(a, 0, kDsTagList, table.count, table.Raw(), false, false);
    CDS_List* list = table.Get(index);
    if (list == nullptr)
        return;
    const int32_t pos = KZGI32(a, 1);
    if (pos < 0) {
        RunnerConsole->Output("LIST %d index is negative (%d)\n", index, pos);
        return;
    }
    list->Set(pos, &a[2]);
}

void F_DsListSetPost(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<3> padded(argc, args);
    RValue* a = padded.Get();
    CDS_List* list = ListArg(a, 0);
    if (list == nullptr)
        return;
    const int32_t pos = KZGI32(a, 1);
    if (pos < 0) {
        list->Set(pos, &a[2]);  // raises the negative-index error
        return;
    }
    RValue previous;
    previous.i64 = 0;
    previous.flags = 0;
    previous.kind = VALUE_UNDEFINED;
    list->Set(pos, &a[2], &previous);
    RValue_Release(result);
    *result = previous;
    result->kind &= kRValueKindMask;
}

void F_DsListSetPre(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<3> padded(argc, args);
    RValue* a = padded.Get();
    CDS_List* list = ListArg(a, 0);
    if (list == nullptr)
        return;
    list->Set(KZGI32(a, 1), &a[2]);
    DsValue_ReturnCopy(result, &a[2]);
}

constexpr BuiltinBinding kBindings[] = {
    {"ds_list_create", F_DsListCreate},
    {"ds_list_destroy", F_DsListDestroy},
    {"ds_list_clear", F_DsListClear},
    {"ds_list_copy", F_DsListCopy},
    {"ds_list_size", F_DsListSize},
    {"ds_list_empty", F_DsListEmpty},
    {"ds_list_add", F_DsListAdd},
    {"ds_list_insert", F_DsListInsert},
    {"ds_list_replace", F_DsListReplace},
    {"ds_list_delete", F_DsListDelete},
    {"ds_list_find_index", F_DsListFindIndex},
    {"ds_list_find_value", F_DsListFindValue},
    {"ds_list_is_map", F_DsListIsMap},
    {"ds_list_is_list", F_DsListIsList},
    {"ds_list_mark_as_list", F_DsListMarkAsList},
    {"ds_list_mark_as_map", F_DsListMarkAsMap},
    {"ds_list_sort", F_DsListSort},
    {"ds_list_shuffle", F_DsListShuffle},
    {"ds_list_write", F_DsListWrite},
    {"ds_list_read", F_DsListRead},
    {"ds_list_set", F_DsListSet},
    {"ds_list_set_post", F_DsListSetPost},
    {"ds_list_set_pre", F_DsListSetPre},
};
} // namespace

BuiltinBindings DsList_Bindings() { return kBindings; }
