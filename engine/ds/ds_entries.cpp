#include "engine/ds/ds_entries.h"

#include <initializer_list>

#include "engine/ds/ds_builtins.h"
#include "engine/ds/ds_grid.h"
#include "engine/ds/ds_grid_builtins.h"
#include "engine/ds/ds_list.h"
#include "engine/ds/ds_map.h"
#include "engine/ds/ds_tables.h"
#include "engine/runtime/ref_types.h"
#include "engine/runtime/strings.h"
#include "engine/runtime/runtime_error.h"

namespace {

RValue MakeUndefined()
{
    RValue v;
    v.i64 = 0;
    v.flags = 0;
    v.kind = VALUE_UNDEFINED;
    return v;
}

RValue MakeReal(double d)
{
    RValue v = MakeUndefined();
    RValue_InitReal(&v, d);
    return v;
}

void SetUndefined(RValue* result)
{
    RValue_Release(result);
    *result = MakeUndefined();
}

// Runs the built-in bound to name in bindings with args as compiled code
// would (result undefined first); the arguments stay the caller's.
RValue RunBuiltin(const char* name, BuiltinBindings bindings, std::initializer_list<RValue> args)
{
    RValue result = MakeUndefined();
    BuiltinHandler handler = BuiltinFamily_Find(name, {bindings});
    if (handler != nullptr) {
        RValue copies[4];
        int32_t argc = 0;
        for (const RValue& arg : args)
            copies[argc++] = arg;
        handler(&result, nullptr, nullptr, argc, argc > 0 ? copies : nullptr);
    }
    return result;
}

// The checked entries' index test.
CDS_CellGrid* GridChecked(int32_t gridIndex)
{
    CDS_CellGrid* grid = DsGrid_HandleTable().Get(gridIndex);
    if (grid == nullptr)
        ReportRuntimeError("Data structure with index does not exist.");
    return grid;
}

// The map entries' handle check: index read as a real handle, with the
// table's invalid-handle error.
template <typename T>
T* HandleChecked(int32_t index, int32_t tag, const DsHandleTable<T>& table)
{
    const RValue arg = MakeReal(index);
    return DsArg_Container(&arg, 0, tag, table);
}

// A key string value for the extension adders (release after use).
RValue KeyValue(const char* key)
{
    RValue v = MakeUndefined();
    RValue_InitStringCopy(&v, key);
    return v;
}

} // namespace

RValue* DsGrid_Create(RValue* result, int32_t width, int32_t height)
{
    const int32_t index = DsGrid_New(width, height);
    RValue_Release(result);
    DsHandle_Init(result, kDsTagGrid, index);
    return result;
}

RValue* DsGrid_Get(RValue* result, int32_t gridIndex, int32_t x, int32_t y)
{
    SetUndefined(result);
    if (g_CheckedMode) {
        CDS_CellGrid* grid = GridChecked(gridIndex);
        if (grid == nullptr)
            return result;
        if (const RValue* cell = DsGrid_CellForRead(grid, gridIndex, x, y))
            DsValue_ReturnCopy(result, cell);
        return result;
    }
    // Unchecked: no error and no line, but a free slot or a position outside
    // still gives undefined rather than a read outside the grid.
    if (const CDS_CellGrid* grid = DsGrid_HandleTable().Get(gridIndex)) {
        if (const RValue* cell = grid->Cell(x, y))
            DsValue_ReturnCopy(result, cell);
    }
    return result;
}

void DsGrid_Set(int32_t gridIndex, int32_t x, int32_t y, const RValue* value)
{
    if (value == nullptr)
        return;
    if (g_CheckedMode) {
        if (CDS_CellGrid* grid = GridChecked(gridIndex))
            DsGrid_StoreChecked(grid, gridIndex, x, y, value, nullptr);
        return;
    }
    if (CDS_CellGrid* grid = DsGrid_HandleTable().Get(gridIndex))
        grid->SetCell(x, y, value);
}

bool DsMap_Add(int32_t mapIndex, const RValue* key, const RValue* value)
{
    DsMutexGuard lock;
    CDS_HashMap* map = DsMap_HandleTable().Get(mapIndex);
    if (map == nullptr || key == nullptr || value == nullptr) {
        if (map == nullptr)
            ReportRuntimeError("Data structure with index %d, does not exist", mapIndex);
        return false;
    }
    return map->Add(key, value);
}

bool DsMap_AddRealLocked(int32_t mapIndex, const char* key, double value)
{
    if (key == nullptr)
        return false;
    DsMutexGuard lock;
    CDS_HashMap* map = DsMap_HandleTable().Get(mapIndex);
    return map != nullptr && map->AddCString(key, value, nullptr);
}

bool DsMap_AddStringLocked(int32_t mapIndex, const char* key, const char* value)
{
    if (key == nullptr)
        return false;
    DsMutexGuard lock;
    CDS_HashMap* map = DsMap_HandleTable().Get(mapIndex);
    return map != nullptr && map->AddCString(key, 0.0, value != nullptr ? value : "");
}

bool DsMap_AddInt64Locked(int32_t mapIndex, const char* key, int64_t value)
{
    if (key == nullptr)
        return false;
    DsMutexGuard lock;
    CDS_HashMap* map = DsMap_HandleTable().Get(mapIndex);
    if (map == nullptr)
        return false;
    RValue keyValue = KeyValue(key);
    RValue number = MakeUndefined();
    RValue_InitInt64(&number, value);
    const bool added = map->Add(&keyValue, &number);
    RValue_Release(&keyValue);
    return added;
}

void DsMap_AddValueLocked(int32_t mapIndex, const char* key, const RValue* value)
{
    if (key == nullptr || value == nullptr)
        return;
    RValue copy;
    RValue_CopyConstruct(&copy, value);
    RValue keyValue = KeyValue(key);
    {
        DsMutexGuard lock;
        if (CDS_HashMap* map = HandleChecked(mapIndex, kDsTagMap, DsMap_HandleTable()))
            map->Add(&keyValue, &copy);
    }
    RValue_Release(&keyValue);
    RValue_Release(&copy);
}

void DsMap_AddList(int32_t mapIndex, const char* key, int32_t listIndex)
{
    if (key == nullptr)
        return;
    RValue keyValue = KeyValue(key);
    RValue result = RunBuiltin("ds_map_add_list", DsMap_Bindings(), {MakeReal(mapIndex), keyValue, MakeReal(listIndex)});
    RValue_Release(&result);
    RValue_Release(&keyValue);
}

void DsMap_ClearLocked(int32_t mapIndex)
{
    DsMutexGuard lock;
    if (CDS_HashMap* map = HandleChecked(mapIndex, kDsTagMap, DsMap_HandleTable()))
        map->Clear();
}

int32_t DsList_CreateIndex()
{
    RValue handle = RunBuiltin("ds_list_create", DsList_Bindings(), {});
    const int32_t index = RValue_GetKind(&handle) == VALUE_REF ? RefValue_Index(handle.i64) : -1;
    RValue_Release(&handle);
    return index;
}

void DsList_AddInt64(int32_t listIndex, int64_t value)
{
    CDS_List* list = HandleChecked(listIndex, kDsTagList, DsList_HandleTable());
    if (list == nullptr)
        return;
    RValue number = MakeUndefined();
    RValue_InitInt64(&number, value);
    list->Add(&number);
}

void DsList_AddMap(int32_t listIndex, int32_t mapIndex)
{
    DsMutexGuard lock;
    CDS_List* list = HandleChecked(listIndex, kDsTagList, DsList_HandleTable());
    if (list == nullptr)
        return;
    const RValue index = MakeReal(mapIndex);
    list->Add(&index);
    RValue result =
        RunBuiltin("ds_list_mark_as_map", DsList_Bindings(), {MakeReal(listIndex), MakeReal(list->GetCount() - 1)});
    RValue_Release(&result);
}

void DsList_ClearLocked(int32_t listIndex)
{
    DsMutexGuard lock;
    if (CDS_List* list = HandleChecked(listIndex, kDsTagList, DsList_HandleTable()))
        list->Clear();
}
