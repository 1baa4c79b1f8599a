// The ds_map_* built-ins. Maps are the one kind the engine also builds and
// reads from other threads (async_load, information maps, JSON), so every
// built-in here holds "DsMutex" from before its handle check to its end.
// The four machine-bound save and load built-ins stand here at their least
// until the save-area files exist: they report that and give the result a
// failed save or load gives.
#include <memory>

#include "engine/vm/builtin_arity.h"
#include "engine/ds/ds_builtins.h"
#include "engine/ds/ds_map.h"
#include "engine/ds/ds_proxy.h"
#include "engine/runtime/array_record.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/conversions.h"
#include "engine/runtime/gc_owner.h"
#include "engine/runtime/runtime_error.h"

namespace {
CDS_HashMap* MapArg(const RValue* args, int32_t n)
{
    return DsArg_Container(args, n, kDsTagMap, DsMap_HandleTable());
}

// value with its kind word's top four bits cleared and marker set; the
// payload stays, so a ref handle stays a ref.
RValue MarkedValue(const RValue* value, uint32_t marker)
{
    RValue marked = *value;
    marked.kind = (marked.kind & 0x0FFFFFFFu) | marker;
    return marked;
}

void F_DsMapCreate(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    DsMutexGuard lock;
    const int32_t buckets = argc == 1 && args != nullptr ? KZGI32(args, 0) : CDS_HashMap::kDefaultBuckets;
    const int32_t index = DsMap_NewIndex();
    auto map = std::make_unique<CDS_HashMap>(buckets);
    DsMap_HandleTable().slots[index] = map.release();
    DsHandle_Init(result, kDsTagMap, index);
}

void F_DsMapDestroy(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<1> padded(argc, args);
    DsMutexGuard lock;
    const DsHandleTable<CDS_HashMap>& table = DsMap_HandleTable();
    // No slot test: naming a free slot is no error.
    const int32_t index = Arg_GetHandleIndex(padded.Get(), 0, kDsTagMap, table.count, nullptr, false, false);
    DsMap_Destroy(index);
}

void F_DsMapClear(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<1> padded(argc, args);
    DsMutexGuard lock;
    if (CDS_HashMap* map = MapArg(padded.Get(), 0))
        map->Clear();
}

void F_DsMapCopy(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<2> padded(argc, args);
    DsMutexGuard lock;
    CDS_HashMap* map = MapArg(padded.Get(), 0);
    if (map == nullptr)
        return;
    CDS_HashMap* source = MapArg(padded.Get(), 1);
    // A copy onto itself leaves the map as it is.
    if (source == nullptr || source == map)
        return;
    map->Copy(source);
}

void F_DsMapSize(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<1> padded(argc, args);
    DsMutexGuard lock;
    if (CDS_HashMap* map = MapArg(padded.Get(), 0))
        RValue_InitReal(result, map->Size());
}

void F_DsMapEmpty(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<1> padded(argc, args);
    DsMutexGuard lock;
    if (CDS_HashMap* map = MapArg(padded.Get(), 0))
        RValue_InitReal(result, map->IsEmpty() ? 1.0 : 0.0);
}

void F_DsMapAdd(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<3> padded(argc, args);
    RValue* a = padded.Get();
    DsMutexGuard lock;
    if (CDS_HashMap* map = MapArg(a, 0))
        RValue_InitReal(result, map->Add(&a[1], &a[2]) ? 1.0 : 0.0);
}

void F_DsMapSet(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<3> padded(argc, args);
    RValue* a = padded.Get();
    DsMutexGuard lock;
    if (CDS_HashMap* map = MapArg(a, 0))
        map->Set(&a[1], &a[2]);
}

void F_DsMapSetPre(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<3> padded(argc, args);
    RValue* a = padded.Get();
    DsMutexGuard lock;
    CDS_HashMap* map = MapArg(a, 0);
    if (map == nullptr)
        return;
    DsValue_ReturnCopy(result, &a[2]);
    map->Set(&a[1], &a[2]);
}

void F_DsMapSetPost(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<3> padded(argc, args);
    RValue* a = padded.Get();
    DsMutexGuard lock;
    CDS_HashMap* map = MapArg(a, 0);
    if (map == nullptr)
        return;
    RValue previous;
    previous.i64 = 0;
    previous.flags = 0;
    previous.kind = VALUE_UNDEFINED;
    map->Set(&a[1], &a[2], &previous);
    RValue_Release(result);
    *result = previous;
    result->kind &= kRValueKindMask;
}

// ds_map_add_list / ds_map_add_map: the third argument must be a live
// handle of the nested kind; it is stored with that kind's marker.
template <typename T>
void AddNested(RValue* result, int32_t argc, RValue* args, int32_t tag, const DsHandleTable<T>& nested,
               uint32_t marker)
{
    PaddedArgs<3> padded(argc, args);
    RValue* a = padded.Get();
    DsMutexGuard lock;
    CDS_HashMap* map = MapArg(a, 0);
    if (map == nullptr)
        return;
    if (DsArg_Container(a, 2, tag, nested) == nullptr)
        return;
    const RValue marked = MarkedValue(&a[2], marker);
    RValue_InitReal(result, map->Add(&a[1], &marked) ? 1.0 : 0.0);
}

void F_DsMapAddList(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    AddNested(result, argc, args, kDsTagList, DsList_HandleTable(), kDsMarkerList);
}

void F_DsMapAddMap(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    AddNested(result, argc, args, kDsTagMap, DsMap_HandleTable(), kDsMarkerMap);
}

void F_DsMapReplace(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<3> padded(argc, args);
    RValue* a = padded.Get();
    DsMutexGuard lock;
    if (CDS_HashMap* map = MapArg(a, 0))
        RValue_InitReal(result, map->Replace(&a[1], &a[2]) ? 1.0 : 0.0);
}

void F_DsMapReplaceList(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<3> padded(argc, args);
    RValue* a = padded.Get();
    DsMutexGuard lock;
    CDS_HashMap* map = MapArg(a, 0);
    if (map == nullptr)
        return;
    if (DsList_HandleTable().Get(KZGI32(a, 2)) == nullptr) {
        ReportRuntimeError("Invalid list index for value");
        return;
    }
    const RValue marked = MarkedValue(&a[2], kDsMarkerList);
    RValue_InitReal(result, map->Replace(&a[1], &marked) ? 1.0 : 0.0);
}

void F_DsMapReplaceMap(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<3> padded(argc, args);
    RValue* a = padded.Get();
    DsMutexGuard lock;
    const DsHandleTable<CDS_HashMap>& table = DsMap_HandleTable();
    const int32_t id = Arg_GetHandleIndex(a, 0, kDsTagMap, table.count, table.Raw(), false, false);
    CDS_HashMap* map = table.Get(id);
    if (map == nullptr)
        return;
    const int32_t nested = KZGI32(a, 2);
    if (nested == id) {
        ReportRuntimeError("Unable to use same map for replace");
        return;
    }
    if (table.Get(nested) == nullptr) {
        ReportRuntimeError("Invalid map index for value");
        return;
    }
    const RValue marked = MarkedValue(&a[2], kDsMarkerMap);
    RValue_InitReal(result, map->Replace(&a[1], &marked) ? 1.0 : 0.0);
}

void F_DsMapDelete(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<2> padded(argc, args);
    RValue* a = padded.Get();
    DsMutexGuard lock;
    if (CDS_HashMap* map = MapArg(a, 0))
        map->Delete(&a[1]);
}

void F_DsMapExists(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<2> padded(argc, args);
    RValue* a = padded.Get();
    DsMutexGuard lock;
    if (CDS_HashMap* map = MapArg(a, 0))
        RValue_InitReal(result, map->Exists(&a[1]) ? 1.0 : 0.0);
}

// ds_map_keys_to_array / ds_map_values_to_array: appends after the given
// array's last element, or builds a new array in the result (which stays
// undefined for an empty map without one).
void PairsToArray(RValue* result, int32_t argc, RValue* args, bool keys)
{
    PaddedArgs<1> padded(argc, args);
    DsMutexGuard lock;
    RValue_Release(result);
    result->i64 = 0;
    result->flags = 0;
    result->kind = VALUE_UNDEFINED;
    CDS_HashMap* map = MapArg(padded.Get(), 0);
    if (map == nullptr)
        return;
    int32_t next = 0;
    if (argc >= 2) {
        if (RValue_GetKind(&args[1]) != VALUE_ARRAY) {
            ReportRuntimeError("expected array got %s\n", RValue_KindName(&args[1]));
            return;
        }
        RValue_CopyConstruct(result, &args[1]);
        result->kind &= kRValueKindMask;
        next = result->arr != nullptr ? result->arr->length : 0;
    }
    map->ForEachPair([&](const CDS_MapPair* pair) {
        const RValue* item = keys ? &pair->key : &pair->value;
        RValue* element = RValue_ArrayElementForWrite(result, next);
        if (element != nullptr) {
            RValue_Assign(element, item);
            element->kind &= kRValueKindMask;
        }
        GC_PopOwners(1);
        ++next;
    });
}

void F_DsMapKeysToArray(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    PairsToArray(result, argc, args, true);
}

void F_DsMapValuesToArray(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    PairsToArray(result, argc, args, false);
}

void F_DsMapFindValue(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<2> padded(argc, args);
    RValue* a = padded.Get();
    DsMutexGuard lock;
    CDS_HashMap* map = MapArg(a, 0);
    if (map == nullptr)
        return;
    if (const CDS_MapPair* pair = map->Find(&a[1]))
        DsValue_ReturnCopy(result, &pair->value);
}

void TestMarker(RValue* result, int32_t argc, RValue* args, uint32_t marker)
{
    PaddedArgs<2> padded(argc, args);
    RValue* a = padded.Get();
    DsMutexGuard lock;
    CDS_HashMap* map = MapArg(a, 0);
    if (map == nullptr)
        return;
    if (const CDS_MapPair* pair = map->Find(&a[1]))
        RValue_InitBool(result, (pair->value.kind & marker) != 0);
}

void F_DsMapIsMap(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    TestMarker(result, argc, args, kDsMarkerMap);
}

void F_DsMapIsList(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    TestMarker(result, argc, args, kDsMarkerList);
}

// The find_first/last/next/previous family: the key of the pair the walk
// step picks, undefined when it picks none.
template <typename Step>
void ReturnKey(RValue* result, int32_t argc, RValue* args, Step step)
{
    PaddedArgs<2> padded(argc, args);
    RValue* a = padded.Get();
    DsMutexGuard lock;
    CDS_HashMap* map = MapArg(a, 0);
    if (map == nullptr)
        return;
    if (const CDS_MapPair* pair = step(map, &a[1]))
        DsValue_ReturnCopy(result, &pair->key);
}

void F_DsMapFindFirst(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    ReturnKey(result, argc, args, [](CDS_HashMap* map, const RValue*) { return map->FirstPair(); });
}

void F_DsMapFindLast(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    ReturnKey(result, argc, args, [](CDS_HashMap* map, const RValue*) { return map->LastPair(); });
}

void F_DsMapFindNext(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    ReturnKey(result, argc, args, [](CDS_HashMap* map, const RValue* key) { return map->NextPair(key); });
}

void F_DsMapFindPrevious(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    ReturnKey(result, argc, args, [](CDS_HashMap* map, const RValue* key) { return map->PreviousPair(key); });
}

void F_DsMapWrite(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<1> padded(argc, args);
    DsMutexGuard lock;
    if (CDS_HashMap* map = MapArg(padded.Get(), 0))
        map->WriteText(result);
}

void F_DsMapRead(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<2> padded(argc, args);
    RValue* a = padded.Get();
    DsMutexGuard lock;
    CDS_HashMap* map = MapArg(a, 0);
    if (map == nullptr)
        return;
    const char* text = KZGS(a, 1);
    if (argc >= 3)
        (void)KZGI32(args, 2);  // read for its type check only
    map->ReadText(text);
}

// The machine-bound map files need the save-area file layer; until it
// exists each form reports so and gives its failure result.
void ReportSecureMissing(RValue* result, const char* name, double failure)
{
    RValue_Release(result);
    RValue_InitReal(result, failure);
    ReportRuntimeError("%s :: machine-bound map files are not available", name);
}

// The save forms check their map handle first, as the whole ones do.
void SecureSave(RValue* result, int32_t argc, RValue* args, const char* name)
{
    PaddedArgs<1> padded(argc, args);
    RValue_Release(result);
    RValue_InitReal(result, 0.0);
    {
        DsMutexGuard lock;
        if (MapArg(padded.Get(), 0) == nullptr)
            return;
    }
    ReportSecureMissing(result, name, 0.0);
}

void F_DsMapSecureSave(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    SecureSave(result, argc, args, "ds_map_secure_save");
}

void F_DsMapSecureSaveBuffer(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    SecureSave(result, argc, args, "ds_map_secure_save_buffer");
}

void F_DsMapSecureLoad(RValue* result, CInstance*, CInstance*, int32_t, RValue*)
{
    ReportSecureMissing(result, "ds_map_secure_load", -1.0);
}

void F_DsMapSecureLoadBuffer(RValue* result, CInstance*, CInstance*, int32_t, RValue*)
{
    ReportSecureMissing(result, "ds_map_secure_load_buffer", -1.0);
}

constexpr BuiltinBinding kBindings[] = {
    {"ds_map_create", F_DsMapCreate},
    {"ds_map_destroy", F_DsMapDestroy},
    {"ds_map_clear", F_DsMapClear},
    {"ds_map_copy", F_DsMapCopy},
    {"ds_map_size", F_DsMapSize},
    {"ds_map_empty", F_DsMapEmpty},
    {"ds_map_add", F_DsMapAdd},
    {"ds_map_set", F_DsMapSet},
    {"ds_map_set_pre", F_DsMapSetPre},
    {"ds_map_set_post", F_DsMapSetPost},
    {"ds_map_add_list", F_DsMapAddList},
    {"ds_map_add_map", F_DsMapAddMap},
    {"ds_map_replace", F_DsMapReplace},
    {"ds_map_replace_list", F_DsMapReplaceList},
    {"ds_map_replace_map", F_DsMapReplaceMap},
    {"ds_map_delete", F_DsMapDelete},
    {"ds_map_exists", F_DsMapExists},
    {"ds_map_keys_to_array", F_DsMapKeysToArray},
    {"ds_map_values_to_array", F_DsMapValuesToArray},
    {"ds_map_find_value", F_DsMapFindValue},
    {"ds_map_is_map", F_DsMapIsMap},
    {"ds_map_is_list", F_DsMapIsList},
    {"ds_map_find_previous", F_DsMapFindPrevious},
    {"ds_map_find_next", F_DsMapFindNext},
    {"ds_map_find_first", F_DsMapFindFirst},
    {"ds_map_find_last", F_DsMapFindLast},
    {"ds_map_write", F_DsMapWrite},
    {"ds_map_read", F_DsMapRead},
    {"ds_map_secure_save", F_DsMapSecureSave},
    {"ds_map_secure_load", F_DsMapSecureLoad},
    {"ds_map_secure_load_buffer", F_DsMapSecureLoadBuffer},
    {"ds_map_secure_save_buffer", F_DsMapSecureSaveBuffer},
};
} // namespace

BuiltinBindings DsMap_Bindings() { return kBindings; }
