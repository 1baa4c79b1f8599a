#include "engine/ds/ds_tables.h"

#include <cmath>

#include "engine/platform/mutex.h"
#include "engine/runtime/ref_types.h"
#include "engine/runtime/rvalue.h"
#include "engine/runtime/value_compare.h"
#include "engine/vm/builtin_args.h"

namespace {
// Made at the first lock (a function-local static, so two threads racing to
// the first lock still make it once) and kept to the end of the process.
Mutex& DsMutex()
{
    static Mutex mutex("DsMutex");
    return mutex;
}

template <typename T>
bool TableHolds(const DsHandleTable<T>& table, int32_t index)
{
    return table.Get(index) != nullptr;
}

struct KindEntry {
    int32_t tag;
    const char* name;
};
constexpr KindEntry kKinds[] = {
    {0, "unknown"},
    {kDsTagMap, "ds_map"},
    {kDsTagList, "ds_list"},
    {kDsTagStack, "ds_stack"},
    {kDsTagQueue, "ds_queue"},
    {kDsTagGrid, "ds_grid"},
    {kDsTagPriority, "ds_priority"},
};

bool KindValid(int32_t kind) { return kind >= kDsKindMap && kind <= kDsKindPriority; }

} // namespace

int32_t DsKind_Tag(int32_t kind) { return KindValid(kind) ? kKinds[kind].tag : 0; }

const char* DsKind_Name(int32_t kind) { return KindValid(kind) ? kKinds[kind].name : kKinds[0].name; }

DsHandleTable<CDS_HashMap>& DsMap_HandleTable()
{
    static DsHandleTable<CDS_HashMap> table;
    return table;
}
DsHandleTable<CDS_List>& DsList_HandleTable()
{
    static DsHandleTable<CDS_List> table;
    return table;
}
DsHandleTable<CDS_Stack>& DsStack_HandleTable()
{
    static DsHandleTable<CDS_Stack> table;
    return table;
}
DsHandleTable<CDS_Queue>& DsQueue_HandleTable()
{
    static DsHandleTable<CDS_Queue> table;
    return table;
}
DsHandleTable<CDS_CellGrid>& DsGrid_HandleTable()
{
    static DsHandleTable<CDS_CellGrid> table;
    return table;
}
DsHandleTable<CDS_Priority>& DsPriority_HandleTable()
{
    static DsHandleTable<CDS_Priority> table;
    return table;
}

void DsMutex_Lock() { DsMutex().Lock(); }

void DsMutex_Unlock() { DsMutex().Unlock(); }

bool DsTable_Exists(int32_t kind, int32_t index)
{
    DsMutexGuard lock;
    switch (kind) {
    case kDsKindMap: return TableHolds(DsMap_HandleTable(), index);
    case kDsKindList: return TableHolds(DsList_HandleTable(), index);
    case kDsKindStack: return TableHolds(DsStack_HandleTable(), index);
    case kDsKindQueue: return TableHolds(DsQueue_HandleTable(), index);
    case kDsKindGrid: return TableHolds(DsGrid_HandleTable(), index);
    case kDsKindPriority: return TableHolds(DsPriority_HandleTable(), index);
    default: return false;
    }
}

void DsHandle_Init(RValue* value, int32_t tag, int32_t index)
{
    value->i64 = static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(tag)) << 32) |
                                      static_cast<uint32_t>(index));
    value->flags = 0;
    value->kind = VALUE_REF;
}

// ---------------------------------------------------------------------------
// Services

int32_t DsMap_NewIndex()
{
    DsMutexGuard lock;
    return DsTable_TakeSlot(DsMap_HandleTable());
}

int32_t DsList_NewIndex() { return DsTable_TakeSlot(DsList_HandleTable()); }

CDS_CellGrid** DsGrid_Table(int32_t* count)
{
    *count = DsGrid_HandleTable().count;
    return DsGrid_HandleTable().slots;
}
CDS_Priority** DsPriority_Table(int32_t* count)
{
    *count = DsPriority_HandleTable().count;
    return DsPriority_HandleTable().slots;
}
CDS_Queue** DsQueue_Table(int32_t* count)
{
    *count = DsQueue_HandleTable().count;
    return DsQueue_HandleTable().slots;
}
CDS_Stack** DsStack_Table(int32_t* count)
{
    *count = DsStack_HandleTable().count;
    return DsStack_HandleTable().slots;
}

int32_t DsGrid_CountLive(int32_t* highest, int32_t* size)
{
    return DsTable_CountLive(DsGrid_HandleTable(), highest, size);
}
int32_t DsList_CountLive(int32_t* highest, int32_t* size)
{
    DsMutexGuard lock;
    return DsTable_CountLive(DsList_HandleTable(), highest, size);
}
int32_t DsMap_CountLive(int32_t* highest, int32_t* size)
{
    DsMutexGuard lock;
    return DsTable_CountLive(DsMap_HandleTable(), highest, size);
}
int32_t DsPriority_CountLive(int32_t* highest, int32_t* size)
{
    return DsTable_CountLive(DsPriority_HandleTable(), highest, size);
}
int32_t DsQueue_CountLive(int32_t* highest, int32_t* size)
{
    return DsTable_CountLive(DsQueue_HandleTable(), highest, size);
}
int32_t DsStack_CountLive(int32_t* highest, int32_t* size)
{
    return DsTable_CountLive(DsStack_HandleTable(), highest, size);
}

// ---------------------------------------------------------------------------
// Built-ins

void F_DsExists(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    RValue_InitBool(result, false);
    if (argc < 2)
        return;
    DsMutexGuard lock;
    const int32_t kind = KZGI32(args, 1);
    if (!KindValid(kind))
        return;
    int32_t index = -1;
    if (RValue_GetKind(&args[0]) == VALUE_REF) {
        if (RefValue_Type(args[0].i64) != DsKind_Tag(kind))
            return;
        index = RefValue_Index(args[0].i64);
    } else {
        index = KZGI32(args, 0);
    }
    RValue_InitBool(result, DsTable_Exists(kind, index));
}

void F_DsSetPrecision(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (argc < 1)
        return;
    g_DsPrecision = std::fabs(KZGR(args, 0));
}

namespace {
constexpr BuiltinBinding kBindings[] = {
    {"ds_set_precision", F_DsSetPrecision},
    {"ds_exists", F_DsExists},
};
} // namespace

BuiltinBindings DsTables_Bindings() { return kBindings; }
