// The six container handle tables (map, list, stack, queue, grid, priority),
// the lock "DsMutex" that guards the map and list tables, the two family-wide
// built-ins ds_exists and ds_set_precision, and the small services that other
// subsystems use to reach the tables. Scripts hold handles: refs whose high
// half is the kind's tag and low half the slot.
// Invariant: a table's count is a high-water mark; a null slot below it is
// free and the lowest free slot is reused first. Tables live for the run and
// are never compacted. The map and list tables (and the maps and lists in
// them) are touched only under "DsMutex" wherever another thread can reach
// them; the other four are main-thread only and take no lock.
// May call: the runner's Mutex, the memory manager, the argument getters,
// the value comparison's precision.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/runtime/memory_manager.h"
#include "engine/vm/builtin_family.h"

struct RValue;
class CInstance;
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

// The tag and the printed name ("ds_map" ...) of a kind; 0 and "unknown"
// outside 1 to 6.
int32_t DsKind_Tag(int32_t kind);
const char* DsKind_Name(int32_t kind);

// Slots grow by this many pointers at a time.
constexpr int32_t kDsTableGrowth = 16;

template <typename T>
struct DsHandleTable {
    int32_t count = 0;
    int32_t capacity = 0;
    T** slots = nullptr;

    // The container in slot index, or null for a free or out-of-range slot.
    T* Get(int32_t index) const { return index >= 0 && index < count ? slots[index] : nullptr; }
    // The slot array as the argument getters take it.
    void* const* Raw() const { return reinterpret_cast<void* const*>(slots); }
};

DsHandleTable<CDS_HashMap>& DsMap_HandleTable();
DsHandleTable<CDS_List>& DsList_HandleTable();
DsHandleTable<CDS_Stack>& DsStack_HandleTable();
DsHandleTable<CDS_Queue>& DsQueue_HandleTable();
DsHandleTable<CDS_CellGrid>& DsGrid_HandleTable();
DsHandleTable<CDS_Priority>& DsPriority_HandleTable();

// Takes a slot: the first null slot below count, else slot count (the array
// growing by 16 pointers when full). The caller stores its new container in
// it. No lock: callers on the map and list tables hold "DsMutex".
template <typename T>
int32_t DsTable_TakeSlot(DsHandleTable<T>& table)
{
    for (int32_t i = 0; i < table.count; ++i) {
        if (table.slots[i] == nullptr)
            return i;
    }
    if (table.count >= table.capacity) {
        const int32_t capacity = table.count + kDsTableGrowth;
        Mem_ReallocInPlace(table.slots, sizeof(T*) * static_cast<size_t>(capacity), __FILE__, __LINE__);
        for (int32_t i = table.count; i < capacity; ++i)
            table.slots[i] = nullptr;
        table.capacity = capacity;
    }
    return table.count++;
}

// Takes a slot and hands container over to the table; returns the index.
template <typename T>
int32_t DsTable_Add(DsHandleTable<T>& table, std::unique_ptr<T> container)
{
    const int32_t index = DsTable_TakeSlot(table);
    table.slots[index] = container.release();
    return index;
}

// Empties slot index and hands its container back to the caller, whose
// pointer destroys it; null for a free or out-of-range slot. The slot is
// emptied first, so that nothing reaches the container (a marker cycle
// leading back to it, say) while it is torn down.
template <typename T>
std::unique_ptr<T> DsTable_Remove(DsHandleTable<T>& table, int32_t index)
{
    std::unique_ptr<T> container(table.Get(index));
    if (container != nullptr)
        table.slots[index] = nullptr;
    return container;
}

// Number of non-null slots below count; highest gets the highest such index
// (-1 when none) and size the table's count.
template <typename T>
int32_t DsTable_CountLive(const DsHandleTable<T>& table, int32_t* highest, int32_t* size)
{
    int32_t live = 0;
    int32_t top = -1;
    for (int32_t i = 0; i < table.count; ++i) {
        if (table.slots[i] != nullptr) {
            ++live;
            top = i;
        }
    }
    if (highest != nullptr)
        *highest = top;
    if (size != nullptr)
        *size = table.count;
    return live;
}

// "DsMutex": re-entrant, made by the first lock, kept to process end.
void DsMutex_Lock();
void DsMutex_Unlock();

class DsMutexGuard {
public:
    DsMutexGuard() { DsMutex_Lock(); }
    ~DsMutexGuard() { DsMutex_Unlock(); }
    DsMutexGuard(const DsMutexGuard&) = delete;
    DsMutexGuard& operator=(const DsMutexGuard&) = delete;
};

// Whether index names a live container of the kind (1 to 6); false for any
// other kind. Takes "DsMutex".
bool DsTable_Exists(int32_t kind, int32_t index);

// A handle: a ref whose payload is tag in the high half and index in the low.
void DsHandle_Init(RValue* value, int32_t tag, int32_t index);

// Services for other subsystems.
// A map slot taken under "DsMutex"; the caller stores the new map in it.
int32_t DsMap_NewIndex();
// A list slot, without the lock (its callers hold "DsMutex").
int32_t DsList_NewIndex();
CDS_CellGrid** DsGrid_Table(int32_t* count);
CDS_Priority** DsPriority_Table(int32_t* count);
CDS_Queue** DsQueue_Table(int32_t* count);
CDS_Stack** DsStack_Table(int32_t* count);
int32_t DsGrid_CountLive(int32_t* highest, int32_t* size);
int32_t DsList_CountLive(int32_t* highest, int32_t* size);
int32_t DsMap_CountLive(int32_t* highest, int32_t* size);
int32_t DsPriority_CountLive(int32_t* highest, int32_t* size);
int32_t DsQueue_CountLive(int32_t* highest, int32_t* size);
int32_t DsStack_CountLive(int32_t* highest, int32_t* size);

// Built-ins: ds_exists (id, kind) and ds_set_precision (precision).
void F_DsExists(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_DsSetPrecision(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
BuiltinBindings DsTables_Bindings();
