#include "engine/runtime/gc_object_table.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <sys/mman.h>

#include "engine/platform/kavo_assert.h"
#include "engine/runtime/gc_mark.h"
#include "engine/runtime/gc_state.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/object_base.h"

GCObjectTable g_GCObjectTable;

namespace {

constexpr int32_t kInitialCapacity = 128;

// The range no index may be taken from while a collection is marking.
inline bool InCollectedRange(int32_t index)
{
    return g_GC.state == kGCStateMarking && index >= g_GC.low && index < g_GC.high;
}

int32_t CollectedRangeSize() { return g_GC.state == kGCStateMarking ? std::max(0, g_GC.high - g_GC.low) : 0; }

// The table's two arrays live in address space reserved once, far larger
// than any table: a growth only moves the capacity, copies nothing, and the
// pages behind new slots are faulted in as allocation first reaches them,
// not all in the frame of the growth. Fresh mappings read as zero, so slots
// past the capacity are empty. Should a table ever outgrow its reservation,
// the mappings are moved to a larger one, which moves page tables, not bytes.
constexpr size_t kReservedSlots = size_t{1} << 28;

void* ReserveRegion(size_t bytes)
{
    void* region = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (region == MAP_FAILED)
        return nullptr;
    // Large pages: a table of millions of slots takes a fault per 2 MB
    // instead of one per 4 KB, and the sweep's walks over it miss the TLB less.
    madvise(region, bytes, MADV_HUGEPAGE);
    return region;
}

void* EnlargeRegion(void* region, size_t oldBytes, size_t newBytes)
{
    void* moved = mremap(region, oldBytes, newBytes, MREMAP_MAYMOVE);
    if (moved == MAP_FAILED)
        return nullptr;
    madvise(moved, newBytes, MADV_HUGEPAGE);
    return moved;
}

void Grow(int32_t capacity)
{
    GCObjectTable& t = g_GCObjectTable;
    if (capacity > t.reserved) {
        size_t slots = std::max(kReservedSlots, static_cast<size_t>(t.reserved));
        while (slots < static_cast<size_t>(capacity))
            slots *= 2;
        slots = std::min<size_t>(slots, INT32_MAX);
        void* objects = nullptr;
        void* generations = nullptr;
        if (t.objects == nullptr) {
            // Under a limit on address space, a smaller reservation.
            for (;; slots /= 2) {
                objects = ReserveRegion(sizeof(KZObjectBase*) * slots);
                generations = objects != nullptr ? ReserveRegion(slots) : nullptr;
                if (generations != nullptr || slots / 2 < static_cast<size_t>(capacity))
                    break;
                if (objects != nullptr)
                    munmap(objects, sizeof(KZObjectBase*) * slots);
                objects = nullptr;
            }
        } else {
            const auto old = static_cast<size_t>(t.reserved);
            objects = EnlargeRegion(t.objects, sizeof(KZObjectBase*) * old, sizeof(KZObjectBase*) * slots);
            generations = objects != nullptr ? EnlargeRegion(t.generations, old, slots) : nullptr;
        }
        KAVO_ASSERT_MSG(objects != nullptr && generations != nullptr, "the object table cannot grow");
        if (objects == nullptr || generations == nullptr) {
            Mem_ReportAllocationFailure(sizeof(KZObjectBase*) * slots);
            std::abort();
        }
        t.objects = static_cast<KZObjectBase**>(objects);
        t.generations = static_cast<uint8_t*>(generations);
        t.reserved = static_cast<int32_t>(slots);
    }
    t.capacity = capacity;
}

void GrowFreeStack(int32_t entries)
{
    GCObjectTable& t = g_GCObjectTable;
    auto* stack = static_cast<int32_t*>(Mem_Alloc(sizeof(int32_t) * static_cast<size_t>(entries), __FILE__, __LINE__, false));
    KAVO_ASSERT_MSG(stack != nullptr, "the free-index stack cannot grow");
    if (t.freeCount > 0)
        std::memcpy(stack, t.freeStack, sizeof(int32_t) * static_cast<size_t>(t.freeCount));
    Mem_Free(t.freeStack);
    t.freeStack = stack;
    t.freeCapacity = entries;
}

}  // namespace

void GCObjectTable_EnsureInit()
{
    GCObjectTable& t = g_GCObjectTable;
    if (t.objects != nullptr)
        return;
    Grow(kInitialCapacity);
    t.freeCount = 0;
    GrowFreeStack(kInitialCapacity);
    for (int32_t i = kInitialCapacity - 1; i >= 0; --i)
        t.freeStack[t.freeCount++] = i;
}

int32_t GCObjectTable_Add(KZObjectBase* object)
{
    GCObjectTable_EnsureInit();
    GCObjectTable& t = g_GCObjectTable;
    const int32_t rangeSize = CollectedRangeSize();
    if (t.count >= t.capacity - rangeSize)
        Grow((t.capacity + rangeSize) * 3 / 2);
    int32_t index = -1;
    while (t.freeCount > 0) {
        const int32_t candidate = t.freeStack[--t.freeCount];
        if (t.objects[candidate] == nullptr && !InCollectedRange(candidate)) {
            index = candidate;
            break;
        }
    }
    if (index < 0) {
        for (int32_t i = std::clamp(t.scanHint, 0, t.capacity - 1), seen = 0; seen < t.capacity; ++seen) {
            if (InCollectedRange(i)) {
                // Nothing in the range can be taken: jump past it.
                seen += g_GC.high - i - 1;
                i = g_GC.high < t.capacity ? g_GC.high : 0;
                continue;
            }
            if (t.objects[i] == nullptr) {
                index = i;
                break;
            }
            if (++i == t.capacity)
                i = 0;
        }
    }
    KAVO_ASSERT_MSG(index >= 0, "the table grows before it can run out of free slots");
    t.objects[index] = object;
    t.generations[index] = 0;  // the last occupant's class bits go with it
    // An empty slot the sweep has not reached yet is taken marked, so that
    // the sweep passes over the new object.
    if (g_GC.state == kGCStateSweeping && index >= g_GC.sweepCursor && index < g_GC.high)
        GCMark_SetBit(index);
    ++t.count;
    ++t.added;
    t.scanHint = index;
    return index;
}

void GCObjectTable_Remove(int32_t index)
{
    GCObjectTable& t = g_GCObjectTable;
    if (index < 0 || index >= t.capacity || t.objects[index] == nullptr)
        return;
    t.objects[index] = nullptr;
    // A slot freed while its collection runs must not count as a marked object.
    if (g_GC.state == kGCStateMarking || g_GC.state == kGCStateSweeping)
        GCMark_ClearBit(index);
    if (t.freeCount == t.freeCapacity && t.freeCapacity < t.capacity)
        GrowFreeStack(std::min(t.capacity, std::max(kInitialCapacity, t.freeCapacity * 2)));
    if (t.freeCount < t.freeCapacity)
        t.freeStack[t.freeCount++] = index;
    --t.count;
    t.scanHint = std::min(t.scanHint, index);
}

void GCObjectTable_Move(int32_t from, int32_t to)
{
    GCObjectTable& t = g_GCObjectTable;
    KZObjectBase* object = t.objects[from];
    KAVO_ASSERT(object != nullptr && t.objects[to] == nullptr);
    t.objects[to] = object;
    t.objects[from] = nullptr;
    t.generations[to] = t.generations[from];
    object->m_gcIndex = to;
}

void GCObjectTable_Release()
{
    GCObjectTable& t = g_GCObjectTable;
    if (t.objects != nullptr) {
        const auto reserved = static_cast<size_t>(t.reserved);
        munmap(t.objects, sizeof(KZObjectBase*) * reserved);
        munmap(t.generations, reserved);
    }
    Mem_Free(t.freeStack);
    t = GCObjectTable{};
}

void GCObjectTable_ClearFreeStack() { g_GCObjectTable.freeCount = 0; }

void GCObjectTable_CountByGeneration(int32_t counts[5])
{
    std::fill(counts, counts + 5, 0);
    const GCObjectTable& t = g_GCObjectTable;
    for (int32_t i = 0; i < t.capacity; ++i) {
        if (const KZObjectBase* object = t.objects[i]) {
            if (object->m_generation >= 0 && object->m_generation < 5)
                ++counts[object->m_generation];
        }
    }
}
