#include "engine/ds/ds_tables.h"

#include "engine/platform/mutex.h"

namespace {
// Made by the first lock and kept to the end of the process.
Mutex& DsMutex()
{
    static Mutex mutex("DsMutex");
    return mutex;
}

template <typename T>
bool TableHolds(const DsHandleTable<T>& table, int32_t index)
{
    return index >= 0 && index < table.count && table.slots[index] != nullptr;
}
} // namespace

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
    DsMutex_Lock();
    bool exists = false;
    switch (kind) {
    case kDsKindMap: exists = TableHolds(DsMap_HandleTable(), index); break;
    case kDsKindList: exists = TableHolds(DsList_HandleTable(), index); break;
    case kDsKindStack: exists = TableHolds(DsStack_HandleTable(), index); break;
    case kDsKindQueue: exists = TableHolds(DsQueue_HandleTable(), index); break;
    case kDsKindGrid: exists = TableHolds(DsGrid_HandleTable(), index); break;
    case kDsKindPriority: exists = TableHolds(DsPriority_HandleTable(), index); break;
    default: break;
    }
    DsMutex_Unlock();
    return exists;
}
