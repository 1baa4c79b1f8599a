#include "engine/ds/ds_destroy_all.h"

#include "engine/ds/ds_grid.h"
#include "engine/ds/ds_list.h"
#include "engine/ds/ds_map.h"
#include "engine/ds/ds_priority.h"
#include "engine/ds/ds_stack_queue.h"
#include "engine/ds/ds_tables.h"


namespace {
// Destroys every container of a table with destroy (which must delete it);
// the count is re-read each time, since nested destruction empties slots of
// the map and list tables.
template <typename T, typename F>
void DestroyTable(DsHandleTable<T>& table, F destroy)
{
    for (int32_t i = 0; i < table.count; ++i) {
        T* container = table.slots[i];
        if (container == nullptr)
            continue;
        table.slots[i] = nullptr;
        destroy(container);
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
    DestroyTable(DsList_HandleTable(), [](CDS_List* list) { delete list; });
    DestroyTable(DsStack_HandleTable(), [](CDS_Stack* stack) { delete stack; });
    DestroyTable(DsQueue_HandleTable(), [](CDS_Queue* queue) { delete queue; });
    DestroyTable(DsGrid_HandleTable(), [](CDS_CellGrid* grid) {
        grid->Destroy();
        delete grid;
    });
    DestroyTable(DsPriority_HandleTable(), [](CDS_Priority* priority) { delete priority; });
    g_AsyncLoadMap = -1;
}
