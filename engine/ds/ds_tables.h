// The six container handle tables (map, list, stack, queue, grid, priority),
// the lock "DsMutex" that guards the map and list tables, and the small
// services that other subsystems use to reach the tables. Scripts hold
// handles: refs whose high half is the kind's tag and low half the slot.
// Invariant: a table's count is a high-water mark; a null slot below it is
// free and the lowest free slot is reused first. Tables live for the run.
// May call: the runner's Mutex, the argument getters.
#pragma once

#include <cstdint>

class CDS_HashMap;
class CDS_List;
class CDS_Stack;
class CDS_Queue;
class CDS_CellGrid;
class CDS_Priority;

// Container kinds: the second argument of ds_exists and the proxy's kind.
enum DsKind : int32_t {
    kDsKindMap = 1,
    kDsKindList = 2,
    kDsKindStack = 3,
    kDsKindQueue = 4,
    kDsKindGrid = 5,
    kDsKindPriority = 6,
};

// Handle tags (the ref types of the values layer).
constexpr int32_t kDsTagList = 0x2000001;
constexpr int32_t kDsTagMap = 0x2000002;
constexpr int32_t kDsTagGrid = 0x2000004;
constexpr int32_t kDsTagQueue = 0x2000008;
constexpr int32_t kDsTagStack = 0x2000010;
constexpr int32_t kDsTagPriority = 0x2000020;

template <typename T>
struct DsHandleTable {
    int32_t count = 0;
    int32_t capacity = 0;
    T** slots = nullptr;
};

DsHandleTable<CDS_HashMap>& DsMap_HandleTable();
DsHandleTable<CDS_List>& DsList_HandleTable();
DsHandleTable<CDS_Stack>& DsStack_HandleTable();
DsHandleTable<CDS_Queue>& DsQueue_HandleTable();
DsHandleTable<CDS_CellGrid>& DsGrid_HandleTable();
DsHandleTable<CDS_Priority>& DsPriority_HandleTable();

void DsMutex_Lock();
void DsMutex_Unlock();

// Whether index names a live container of the kind (1 to 6); false for any
// other kind. Takes "DsMutex".
bool DsTable_Exists(int32_t kind, int32_t index);
