#include "engine/ds/ds_destroy_all.h"

#include "engine/ds/ds_grid.h"
#include "engine/ds/ds_list.h"
#include "engine/ds/ds_map.h"
#include "engine/ds/ds_priority.h"
#include "engine/ds/ds_stack_queue.h"
#include "engine/ds/ds_tables.h"


namespace {
// Takes every container out of a table, runs destroy on it and frees it;
// the count is re-read each time, since nested destruction empties slots of
// the map and list tables.
template <typename T, typename F>
void DestroyTable(DsHandleTable<T>& table, F destroy)
{
    for (int32_t i = 0; i < table.count; ++i) {
        std::unique_ptr<T> container = DsTable_Remove(table, i);
        if (container != nullptr)
            destroy(container.get());
    }
}
} // namespace

void DS_DestroyAll()
{
    DsMutexGuard lock;
    DsHandleTable<CDS_HashMap>& maps = DsMap_HandleTable();
    for (int32_t i = 0; i < maps.count; ++i) {
        if (maps.slots[i] != nullptr)
            DsMap_Destroy(i);
    }
    const auto destructorOnly = [](auto*) {};
    DestroyTable(DsList_HandleTable(), destructorOnly);
    DestroyTable(DsStack_HandleTable(), destructorOnly);
    DestroyTable(DsQueue_HandleTable(), destructorOnly);
    DestroyTable(DsGrid_HandleTable(), [](CDS_CellGrid* grid) { grid->Destroy(); });
    DestroyTable(DsPriority_HandleTable(), destructorOnly);
    g_AsyncLoadMap = -1;
}
