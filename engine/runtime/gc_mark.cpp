#include "engine/runtime/gc_mark.h"

#include <cstring>

#include "engine/platform/kavo_assert.h"
#include "engine/platform/timing.h"
#include "engine/runtime/gc_array_thing.h"
#include "engine/runtime/gc_object_table.h"
#include "engine/runtime/gc_state.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/object_base.h"

namespace {

// One work-list entry: the object's address with the forced flag in its low
// bit (objects are at least 8-byte aligned). Eight bytes instead of a padded
// sixteen: a collection of every generation queues each live object once.
using MarkEntry = uintptr_t;
constexpr uintptr_t kMarkEntryForced = 1;

inline KZObjectBase* EntryObject(MarkEntry entry)
{
    return reinterpret_cast<KZObjectBase*>(entry & ~kMarkEntryForced);
}

// How far ahead of the entry being marked the loop fetches an object's header.
constexpr int32_t kMarkPrefetchDistance = 8;

MarkEntry* s_work = nullptr;
int32_t s_workCapacity = 0;
int32_t s_workCount = 0;
int32_t s_workPosition = 0;
int32_t s_lastProcessed = 0;

uint32_t* s_bitmap = nullptr;
int32_t s_bitmapWords = 0;

// The member map being scanned a slice at a time: its next entry, and the
// work list's count when its last slice began. Entries past that count (the
// slice's members and what they queue) are marked, newest first, before the
// next slice is scanned, so that a map's members are marked as it is
// scanned instead of all being queued behind the rest of the list.
int32_t s_partNext = 0;
int32_t s_partTail = 0;
// Live entries a slice of a large map scans before the loop looks at its
// work count and the clock again.
constexpr int32_t kPartSliceEntries = 256;
// Members of a large map read per entry of work. Reading one costs about as
// much as marking an entry, but counting them one for one would stretch a
// collection whose roots are large maps of older objects (read only to be
// passed over) across several times as many steps, while the young garbage
// made meanwhile waits for the next collection.
constexpr int32_t kMembersPerWork = 4;

GCReferenceVisitor s_walkVisit = nullptr;
void* s_walkContext = nullptr;

constexpr int32_t kClockCheckInterval = 32;

void Append(KZObjectBase* object, bool forced)
{
    if (s_workCount == s_workCapacity) {
        // Grown without zeroing: entries past the count are never read.
        const int32_t capacity = s_workCapacity == 0 ? 1024 : s_workCapacity * 2;
        auto* grown = static_cast<MarkEntry*>(
            Mem_Alloc(sizeof(MarkEntry) * static_cast<size_t>(capacity), __FILE__, __LINE__, false));
        KAVO_ASSERT_MSG(grown != nullptr, "the mark work list cannot grow");
        if (s_workCount > 0)
            std::memcpy(grown, s_work, sizeof(MarkEntry) * static_cast<size_t>(s_workCount));
        Mem_Free(s_work);
        s_work = grown;
        s_workCapacity = capacity;
    }
    static_assert(alignof(KZObjectBase) >= 2, "the forced flag lives in the address's low bit");
    object->m_flags |= kObjectFlagQueued;
    s_work[s_workCount++] = reinterpret_cast<uintptr_t>(object) | (forced ? kMarkEntryForced : 0);
}

void QueueNow(KZObjectBase* object, bool forced)
{
    if ((object->m_flags & kObjectFlagQueued) != 0 || object->m_markEpoch == g_GC.collectionNumber)
        return;
    if (!forced && object->m_generation > g_GC.markDepth)
        return;
    Append(object, forced);
}

// While the mark loop runs an object's Mark, the children it queues pass
// through two short delay lines: a value is fetched when it is queued and
// read eight values later; the object it refers to is fetched then and
// tested eight objects later. An object with a thousand members thus waits
// for its members' memory a few at a time instead of one after another. The
// lines are drained after every Mark, so the work list ends in the same order
// as with no delay.
constexpr int32_t kQueueDelay = 8;

template <typename T>
struct DelayLine {
    T items[kQueueDelay] = {};
    int32_t head = 0;
    int32_t count = 0;

    // Answers the item pushed kQueueDelay pushes ago, if any.
    bool Push(T item, T* out)
    {
        if (count < kQueueDelay) {
            items[(head + count++) % kQueueDelay] = item;
            return false;
        }
        *out = items[head];
        items[head] = item;
        head = (head + 1) % kQueueDelay;
        return true;
    }

    bool Pop(T* out)
    {
        if (count == 0)
            return false;
        *out = items[head];
        head = (head + 1) % kQueueDelay;
        --count;
        return true;
    }
};

bool s_delaying = false;
DelayLine<const RValue*> s_valueLine;
DelayLine<KZObjectBase*> s_objectLine;

void DelayObject(KZObjectBase* object)
{
    __builtin_prefetch(reinterpret_cast<const char*>(object) + 64, 1);
    KZObjectBase* due = nullptr;
    if (s_objectLine.Push(object, &due))
        QueueNow(due, false);
}

KZObjectBase* ValueReferent(const RValue* value)
{
    switch (RValue_GetKind(value)) {
    case VALUE_ARRAY:
        return value->arr != nullptr ? value->arr->thing : nullptr;
    case VALUE_OBJECT:
    case VALUE_ACCESSOR:
        return value->obj;
    default:
        return nullptr;
    }
}

// Values queued before an object queued directly go ahead of it.
void DrainValueLine()
{
    const RValue* value = nullptr;
    while (s_valueLine.Pop(&value)) {
        if (KZObjectBase* object = ValueReferent(value))
            DelayObject(object);
    }
}

void DrainDelayLines()
{
    DrainValueLine();
    KZObjectBase* object = nullptr;
    while (s_objectLine.Pop(&object))
        QueueNow(object, false);
}

// Scans up to kPartSliceEntries live entries of the part-scanned map;
// answers how many it read.
int32_t ScanPartMap()
{
    const SlotHashMap* map = g_GCPartMap;
    const SlotHashEntry* entries = map->entries;
    const int32_t capacity = map->capacity;
    int32_t scanned = 0;
    int32_t i = s_partNext;
    for (; i < capacity && scanned < kPartSliceEntries; ++i) {
        if (entries[i].hash != 0) {
            RValue_QueueMark(entries[i].value);
            ++scanned;
        }
    }
    s_partNext = i;
    if (i >= capacity)
        g_GCPartMap = nullptr;
    return scanned;
}

// Processed entries are dropped from the front of the list once they are
// at least this many and at least half of it, so that the list stays the
// size of what waits, not of all a collection has marked (a few million
// entries for a full collection), and is not copied into fresh memory as
// it grows. Each entry moves at most once per drop of as many, so the
// moves cost less than the marking that made them.
constexpr int32_t kWorkDropThreshold = 4096;

// Only while no large map is being scanned: its slices are counted from
// positions in the list.
void DropProcessedEntries()
{
    KAVO_ASSERT(g_GCPartMap == nullptr);
    const int32_t waiting = s_workCount - s_workPosition;
    std::memmove(s_work, s_work + s_workPosition, sizeof(MarkEntry) * static_cast<size_t>(waiting));
    s_workCount = waiting;
    s_workPosition = 0;
    s_partTail = 0;
}

// Marks one entry (its forced flag lifts the generation filter).
inline void MarkEntryNow(MarkEntry entry)
{
    KZObjectBase* object = EntryObject(entry);
    g_GC.forcedEntry = (entry & kMarkEntryForced) != 0;
    s_delaying = true;
    object->Mark(s_bitmap, s_bitmapWords * 32);
    s_delaying = false;
    DrainDelayLines();
    g_GC.forcedEntry = false;
    object->m_flags &= ~kObjectFlagQueued;
}

}  // namespace

const SlotHashMap* g_GCPartMap = nullptr;

bool GCMark_DeferMembers(const SlotHashMap* map)
{
    if (!s_delaying || s_walkVisit != nullptr || map->capacity <= kGCLargeMapCapacity || g_GCPartMap != nullptr)
        return false;
    g_GCPartMap = map;
    s_partNext = 0;
    return true;
}

void GCMark_FinishPartMap()
{
    const SlotHashMap* map = g_GCPartMap;
    g_GCPartMap = nullptr;
    if (map == nullptr)
        return;
    for (int32_t i = s_partNext; i < map->capacity; ++i) {
        if (map->entries[i].hash != 0)
            RValue_QueueMark(map->entries[i].value);
    }
}

void GCMark_DropPartMap() { g_GCPartMap = nullptr; }

int32_t GCMark_PartMapNext() { return s_partNext; }

void KZObjectBase::QueueMark(bool forced)
{
    if (s_walkVisit != nullptr) [[unlikely]] {
        s_walkVisit(this, s_walkContext);
        return;
    }
    if (s_delaying) {
        if (!forced) {
            DrainValueLine();
            DelayObject(this);
            return;
        }
        // A forced entry keeps its place after what was queued before it.
        DrainDelayLines();
    }
    QueueNow(this, forced);
}

void RValue_QueueMark(const RValue* value)
{
    if (s_delaying && s_walkVisit == nullptr) {
        __builtin_prefetch(value);
        const RValue* due = nullptr;
        if (s_valueLine.Push(value, &due)) {
            if (KZObjectBase* object = ValueReferent(due))
                DelayObject(object);
        }
        return;
    }
    if (KZObjectBase* object = ValueReferent(value))
        object->QueueMark(false);
}

bool GCMark_TakeForced()
{
    const bool forced = g_GC.forcedEntry;
    g_GC.forcedEntry = false;
    return forced;
}

void GCMark_CountTouched() { ++g_GC.touched; }

void GCMark_PrepareBitmap(bool starting)
{
    const int32_t words = (g_GCObjectTable.capacity + 31) / 32;
    if (words != s_bitmapWords) {
        Mem_ReallocInPlace(s_bitmap, sizeof(uint32_t) * static_cast<size_t>(words), __FILE__, __LINE__);
        if (!starting && words > s_bitmapWords)
            std::memset(s_bitmap + s_bitmapWords, 0, sizeof(uint32_t) * static_cast<size_t>(words - s_bitmapWords));
        s_bitmapWords = words;
    }
    if (starting && s_bitmap != nullptr)
        std::memset(s_bitmap, 0, sizeof(uint32_t) * static_cast<size_t>(s_bitmapWords));
}

void GCMark_SetBit(int32_t index)
{
    if (index >= 0 && index < s_bitmapWords * 32)
        s_bitmap[index >> 5] |= 1u << (index & 31);
}

uint32_t* GCMark_Bitmap() { return s_bitmap; }
int32_t GCMark_BitmapBits() { return s_bitmapWords * 32; }

void GCMark_ClearBit(int32_t index)
{
    if (index >= 0 && index < s_bitmapWords * 32)
        s_bitmap[index >> 5] &= ~(1u << (index & 31));
}

void GCMark_ResetWorkList()
{
    for (int32_t i = s_workPosition; i < s_workCount; ++i)
        EntryObject(s_work[i])->m_flags &= ~kObjectFlagQueued;
    s_workCount = 0;
    s_workPosition = 0;
    g_GCPartMap = nullptr;
    s_partTail = 0;
}

void GCMark_QueueRoot(KZObjectBase* object)
{
    if (object == nullptr || (object->m_flags & kObjectFlagQueued) != 0 ||
        object->m_markEpoch == g_GC.collectionNumber)
        return;
    Append(object, true);
}

bool GCMark_Run(bool forced, int32_t minimumWork, int64_t deadlineUs)
{
    // Work done in this step: one per entry marked and one per
    // kMembersPerWork members of a large map read, whether or not they queue
    // anything. The clock is read each time the work passes a
    // multiple of kClockCheckInterval once the minimum work is done.
    int32_t processed = 0;
    int32_t nextCheck = kClockCheckInterval;
    for (;;) {
        if (g_GCPartMap != nullptr && s_workCount > s_partTail) {
            MarkEntryNow(s_work[--s_workCount]);
            ++processed;
        } else if (g_GCPartMap != nullptr) {
            s_partTail = s_workCount;
            s_delaying = true;
            processed += (ScanPartMap() + kMembersPerWork - 1) / kMembersPerWork;
            s_delaying = false;
            DrainDelayLines();
        } else if (s_workPosition < s_workCount) {
            if (s_workPosition >= kWorkDropThreshold && s_workPosition * 2 >= s_workCount)
                DropProcessedEntries();
            if (s_workPosition + kMarkPrefetchDistance < s_workCount) {
                const char* ahead =
                    reinterpret_cast<const char*>(EntryObject(s_work[s_workPosition + kMarkPrefetchDistance]));
                __builtin_prefetch(ahead, 1);
                __builtin_prefetch(ahead + 64, 1);
            }
            const int32_t countBefore = s_workCount;
            MarkEntryNow(s_work[s_workPosition++]);
            // A large map taken for slicing starts with what this entry
            // queued besides its members.
            if (g_GCPartMap != nullptr)
                s_partTail = countBefore;
            ++processed;
        } else {
            break;
        }
        if (!forced && processed >= minimumWork && processed >= nextCheck) {
            nextCheck = (processed / kClockCheckInterval + 1) * kClockCheckInterval;
            if (Timing_GetMicroseconds() >= deadlineUs) {
                s_lastProcessed = processed;
                return s_workPosition >= s_workCount && g_GCPartMap == nullptr;
            }
        }
    }
    s_lastProcessed = processed;
    return true;
}

int32_t GCMark_LastProcessed() { return s_lastProcessed; }

int32_t GCMark_PendingCount() { return s_workCount - s_workPosition + (g_GCPartMap != nullptr ? 1 : 0); }

void GCMark_Release()
{
    Mem_Free(s_work);
    s_work = nullptr;
    s_workCapacity = s_workCount = s_workPosition = 0;
    Mem_Free(s_bitmap);
    s_bitmap = nullptr;
    s_bitmapWords = 0;
}

void GCMark_WalkReferences(KZObjectBase* object, GCReferenceVisitor visit, void* context)
{
    KAVO_ASSERT_MSG(s_walkVisit == nullptr, "reference walks do not nest");
    s_walkVisit = visit;
    s_walkContext = context;
    // No bitmap: a walk must leave the marks of a collection in progress as
    // they are.
    object->Mark(nullptr, 0);
    s_walkVisit = nullptr;
    s_walkContext = nullptr;
}

bool GCMark_Walking() { return s_walkVisit != nullptr; }
