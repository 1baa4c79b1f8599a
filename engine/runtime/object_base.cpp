#include "engine/runtime/object_base.h"

#include <atomic>
#include <cstring>
#include <typeinfo>

#include "engine/platform/kavo_assert.h"
#include "engine/platform/mutex.h"
#include "engine/platform/host_state.h"
#include "engine/runtime/builtin_variables.h"
#include "engine/runtime/gc_array_thing.h"
#include "engine/runtime/gc_generations.h"
#include "engine/runtime/gc_mark.h"
#include "engine/runtime/gc_object_table.h"
#include "engine/runtime/gc_owner.h"
#include "engine/runtime/gc_state.h"
#include "engine/runtime/gc_thread.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/method_call.h"
#include "engine/runtime/nursery.h"
#include "engine/runtime/object_kinds.h"
#include "engine/runtime/object_prototypes.h"
#include "engine/runtime/property_object.h"
#include "engine/runtime/slot_names.h"
#include "engine/runtime/strings.h"

// ---------------------------------------------------------------------------
// Member map

namespace {

inline int32_t SlotHash(int32_t id) { return (id + 1) & 0x7FFFFFFF; }

SlotHashEntry* AllocSlotEntries(int32_t capacity)
{
    return static_cast<SlotHashEntry*>(KAVO_ALLOC(sizeof(SlotHashEntry) * static_cast<size_t>(capacity), true));
}

void PlaceEntry(SlotHashMap* map, SlotHashEntry carried)
{
    const int32_t mask = SlotHashMap_Mask(map);
    int32_t slot = carried.hash & mask;
    int32_t distance = 0;
    for (;;) {
        SlotHashEntry& entry = map->entries[slot];
        if (entry.hash == 0) {
            entry = carried;
            return;
        }
        const int32_t existing = (map->capacity + slot - (entry.hash & mask)) & mask;
        if (existing == distance && entry.hash == carried.hash && entry.id == carried.id) {
            entry.value = carried.value;
            --map->used;
            return;
        }
        if (existing < distance) {
            const SlotHashEntry evicted = entry;
            entry = carried;
            carried = evicted;
            distance = existing;
        }
        slot = (slot + 1) & mask;
        ++distance;
    }
}

}  // namespace

void SlotHashMap_Init(SlotHashMap* map, int32_t capacity)
{
    map->capacity = capacity;
    map->used = 0;
    map->entries = AllocSlotEntries(capacity);
}

void SlotHashMap_Destroy(SlotHashMap* map)
{
    if (map == g_GCPartMap) [[unlikely]]
        GCMark_DropPartMap();
    Mem_Free(map->entries);
    *map = SlotHashMap{nullptr, 0, 0};
}

void SlotHashMap_Insert(SlotHashMap* map, int32_t id, RValue* value)
{
    if (map == g_GCPartMap) [[unlikely]]
        GCMark_FinishPartMap();
    if (map->used > SlotHashMap_Threshold(map)) {
        SlotHashEntry* old = map->entries;
        const int32_t oldCapacity = map->capacity;
        map->capacity = oldCapacity * 2;
        map->entries = AllocSlotEntries(map->capacity);
        for (int32_t i = 0; i < oldCapacity; ++i) {
            if (old[i].hash != 0)
                PlaceEntry(map, old[i]);
        }
        Mem_Free(old);
    }
    ++map->used;
    PlaceEntry(map, SlotHashEntry{value, id, SlotHash(id)});
}

RValue* SlotHashMap_Remove(SlotHashMap* map, int32_t id)
{
    if (map == nullptr || map->entries == nullptr)
        return nullptr;
    if (map == g_GCPartMap) [[unlikely]]
        GCMark_FinishPartMap();
    const int32_t hash = SlotHash(id);
    const int32_t mask = SlotHashMap_Mask(map);
    int32_t slot = hash & mask;
    for (int32_t distance = 0;; ++distance) {
        const SlotHashEntry& entry = map->entries[slot];
        if (entry.hash == hash)
            break;
        if (entry.hash == 0 || ((map->capacity + slot - (entry.hash & mask)) & mask) < distance)
            return nullptr;
        slot = (slot + 1) & mask;
    }
    RValue* removed = map->entries[slot].value;
    // Backward shift: later entries of the probe run move up one place, so
    // that lookups never meet a hole before their entry.
    for (;;) {
        const int32_t next = (slot + 1) & mask;
        const SlotHashEntry& following = map->entries[next];
        if (following.hash == 0 || ((map->capacity + next - (following.hash & mask)) & mask) == 0)
            break;
        map->entries[slot] = following;
        slot = next;
    }
    map->entries[slot] = SlotHashEntry{nullptr, 0, 0};
    --map->used;
    return removed;
}

// ---------------------------------------------------------------------------
// Value pool

namespace {

constexpr size_t kPoolBlockBytes = 1048608;
constexpr int32_t kPoolBlockValues = 65535;

RValue* s_mainFree = nullptr;
std::atomic<int64_t> s_mainFreeCount{0};

Mutex s_bucketMutex;
void* s_blockList = nullptr;
// The newest block's cells that were never handed out: [low, high).
RValue* s_blockFreshLow = nullptr;
RValue* s_blockFreshHigh = nullptr;
std::atomic<int64_t> s_blockFreeCount{0};
int64_t s_handedOut = 0;
bool s_poolReady = false;

inline RValue*& NextFree(RValue* value) { return *reinterpret_cast<RValue**>(value); }

int64_t CellCacheCount() { return s_mainFreeCount.load(std::memory_order_relaxed); }

void SlotValuePool_EnsureInit()
{
    if (s_poolReady)
        return;
    s_poolReady = true;
    s_bucketMutex.Init("BucketMutex");
    Mem_SetCellCacheCounter(&CellCacheCount);
}

// A new block's cells are cut off one at a time as they are first taken
// (lowest address first, the order the block's free list handed them out
// in), so a block's megabyte is not written, nor its pages
// faulted in, before its values are used.
void NewPoolBlock()
{
    auto* block = static_cast<unsigned char*>(KAVO_ALLOC(kPoolBlockBytes, false));
    *reinterpret_cast<void**>(block) = s_blockList;
    s_blockList = block;
    uintptr_t first = (reinterpret_cast<uintptr_t>(block) + 32 + 15) & ~static_cast<uintptr_t>(15);
    s_blockFreshLow = reinterpret_cast<RValue*>(first);
    s_blockFreshHigh = s_blockFreshLow + kPoolBlockValues;
    s_blockFreeCount.fetch_add(kPoolBlockValues, std::memory_order_relaxed);
}

}  // namespace

RValue* SlotValuePool_Take()
{
    if (RValue* value = s_mainFree) {
        s_mainFree = NextFree(value);
        s_mainFreeCount.fetch_sub(1, std::memory_order_relaxed);
        return value;
    }
    SlotValuePool_EnsureInit();
    MutexLock lock(s_bucketMutex);
    if (s_blockFreshHigh == s_blockFreshLow)
        NewPoolBlock();
    RValue* value = s_blockFreshLow++;
    // The fill a new block's cells have, as if the block were filled whole.
    std::memset(static_cast<void*>(value), 0x78, sizeof(RValue));
    s_blockFreeCount.fetch_sub(1, std::memory_order_relaxed);
    ++s_handedOut;
    return value;
}

void SlotValuePool_Return(RValue* value)
{
    NextFree(value) = s_mainFree;
    s_mainFree = value;
    s_mainFreeCount.fetch_add(1, std::memory_order_relaxed);
}

void SlotValuePool_ReturnChain(RValue* head, RValue* tail, int64_t count)
{
    if (head == nullptr)
        return;
    NextFree(tail) = s_mainFree;
    s_mainFree = head;
    s_mainFreeCount.fetch_add(count, std::memory_order_relaxed);
}

int64_t GC_SlotPoolBytes()
{
    SlotValuePool_EnsureInit();
    MutexLock lock(s_bucketMutex);
    return 16 * (s_blockFreeCount.load() + s_mainFreeCount.load());
}

// ---------------------------------------------------------------------------
// Per-kind free lists

namespace {

KZObjectBase* s_freeHead[kObjectKindCount] = {};
int32_t s_freeCount[kObjectKindCount] = {};

inline bool IsPooledKind(int32_t kind)
{
    return kind == OBJECT_KIND_STRUCT || kind == OBJECT_KIND_SCRIPT_PROPERTY || kind == OBJECT_KIND_PROPERTY;
}

}  // namespace

KZObjectBase* ObjectFreeList_Head(int32_t kind)
{
    return kind >= 0 && kind < kObjectKindCount ? s_freeHead[kind] : nullptr;
}

void ObjectFreeList_Push(KZObjectBase* object)
{
    const int32_t kind = object->m_kind;
    KZObjectBase* head = s_freeHead[kind];
    object->m_nextFree = head;
    object->m_prevFree = nullptr;
    if (head != nullptr)
        head->m_prevFree = object;
    s_freeHead[kind] = object;
    ++s_freeCount[kind];
}

void ObjectFreeList_Splice(int32_t kind, KZObjectBase* head, KZObjectBase* tail, int32_t count)
{
    if (head == nullptr)
        return;
    KZObjectBase* old = s_freeHead[kind];
    tail->m_nextFree = old;
    if (old != nullptr)
        old->m_prevFree = tail;
    head->m_prevFree = nullptr;
    s_freeHead[kind] = head;
    s_freeCount[kind] += count;
}

int32_t ObjectFreeList_Count(int32_t kind)
{
    return kind >= 0 && kind < kObjectKindCount ? s_freeCount[kind] : 0;
}

void SlotValuePool_FreeAll()
{
    for (int32_t kind = 0; kind < kObjectKindCount; ++kind) {
        KZObjectBase* object = s_freeHead[kind];
        s_freeHead[kind] = nullptr;
        s_freeCount[kind] = 0;
        while (object != nullptr) {
            KZObjectBase* next = object->m_nextFree;
            delete object;
            object = next;
        }
    }
}

// ---------------------------------------------------------------------------
// KZObjectBase

KZObjectBase::KZObjectBase(uint32_t slotCount, uint32_t defaultSlotKind)
    : m_numFixedSlots(slotCount),
      m_fixedSlotCapacity(slotCount),
      m_birthEpoch(GC_CollectionNumber()),
      m_defaultSlotKind(defaultSlotKind)
{
    SlotValuePool_EnsureInit();
}

void KZObjectBase_ReleaseMemberMap(KZObjectBase* object)
{
    if (object->varMap.entries == nullptr)
        return;
    if (&object->varMap == g_GCPartMap) [[unlikely]]
        GCMark_DropPartMap();
    const SlotHashMap map = object->varMap;
    object->varMap = SlotHashMap{nullptr, 0, 0};
    for (int32_t i = 0; i < map.capacity; ++i) {
        const SlotHashEntry& entry = map.entries[i];
        if (entry.hash != 0) {
            RValue_Release(entry.value);
            SlotValuePool_Return(entry.value);
        }
    }
    Mem_Free(map.entries);
}

KZObjectBase::~KZObjectBase()
{
    KZObjectBase_ReleaseMemberMap(this);
    if (m_fixedSlots != nullptr) {
        for (uint32_t i = 0; i < m_fixedSlotCapacity; ++i)
            RValue_Release(&m_fixedSlots[i]);
        Mem_Free(m_fixedSlots);
        m_fixedSlots = nullptr;
    }
    Mem_Free(m_weakRefs);
    m_weakRefs = nullptr;
    m_numWeakRefs = 0;
    m_numFixedSlots = 0;
    m_prototype = nullptr;
}

RValue* KZObjectBase::FindOrAddOwnVarRef(int32_t id)
{
    if (m_fixedSlots != nullptr && id >= 0 && static_cast<uint32_t>(id) < m_fixedSlotCapacity)
        return &m_fixedSlots[id];
    if (varMap.entries == nullptr) {
        SlotHashMap_Init(&varMap, kSlotHashMapStartCapacity);
    } else if (RValue* found = SlotHashMap_Find(&varMap, id)) {
        return found;
    }
    RValue* value = SlotValuePool_Take();
    value->i64 = 0;
    value->flags = 0;
    value->kind = m_defaultSlotKind;
    SlotHashMap_Insert(&varMap, id, value);
    return value;
}

RValue* KZObjectBase::FindOrAddVarRef(int32_t id)
{
    if (varMap.entries == nullptr)
        SlotHashMap_Init(&varMap, kSlotHashMapStartCapacity);
    RValue* value = SlotHashMap_Find(&varMap, id);
    for (KZObjectBase* proto = m_prototype; value == nullptr && proto != nullptr; proto = proto->m_prototype) {
        if (proto->varMap.entries != nullptr)
            value = SlotHashMap_Find(&proto->varMap, id);
    }
    if (value == nullptr)
        value = FindOrAddOwnVarRef(id);
    if (RValue_GetKind(value) == VALUE_OBJECT && value->obj != nullptr && value->obj->m_kind == OBJECT_KIND_PROPERTY) {
        auto* temporary = static_cast<RValue*>(Nursery_Alloc(sizeof(RValue)));
        RValue_InitUnset(temporary);
        Property_Read(temporary, value->obj, this, kNoArrayIndex);
        return temporary;
    }
    return value;
}

void KZObjectBase::QueueChildren()
{
    if (m_prototype != nullptr)
        m_prototype->QueueMark(false);
    if (varMap.entries != nullptr && !GCMark_DeferMembers(&varMap)) {
        const SlotHashEntry* entries = varMap.entries;
        for (int32_t i = 0, n = varMap.capacity; i < n; ++i) {
            if (entries[i].hash != 0)
                RValue_QueueMark(entries[i].value);
        }
    }
    if (m_fixedSlots != nullptr) {
        for (uint32_t i = 0; i < m_fixedSlotCapacity; ++i)
            RValue_QueueMark(&m_fixedSlots[i]);
    }
    for (uint32_t i = 0; i < m_numWeakRefs; ++i)
        m_weakRefs[i]->QueueMark(false);
}

bool KZObjectBase::Mark(uint32_t* bitmap, int32_t bits)
{
    // A reference walk only wants the children reported; the object's mark
    // state belongs to the collection (if any) in progress.
    if (!GCMark_Walking()) {
        if (!GCMark_TakeForced() && m_generation > g_GC.markDepth)
            return false;
        const uint32_t number = GC_CollectionNumber();
        if (m_markEpoch >= number)
            return false;
        m_markEpoch = number;
        GCMark_CountTouched();
        m_flags &= ~kObjectFlagDisposed;
        if (m_gcIndex >= 0 && m_gcIndex < bits)
            bitmap[m_gcIndex >> 5] |= 1u << (m_gcIndex & 31);
    }
    if (m_kind == OBJECT_KIND_METHOD) {
        auto* method = static_cast<CScriptRef*>(this);
        RValue_QueueMark(&method->m_scopeValue);
        RValue_QueueMark(&method->m_boundSelf);
        if (method->m_staticObject != nullptr)
            method->m_staticObject->QueueMark(false);
    }
    QueueChildren();
    return true;
}

bool KZObjectBase::MarkSelf(uint32_t* bitmap, int32_t bits)
{
    const uint32_t number = GC_CollectionNumber();
    if (m_markEpoch == number)
        return false;
    m_markEpoch = number;
    if (m_gcIndex >= 0 && m_gcIndex < bits)
        bitmap[m_gcIndex >> 5] |= 1u << (m_gcIndex & 31);
    return true;
}

bool KZObjectBase::MarkChildrenShallow(uint32_t* bitmap, int32_t bits)
{
    if (m_prototype != nullptr)
        m_prototype->MarkSelf(bitmap, bits);
    if (varMap.entries != nullptr) {
        for (int32_t i = 0; i < varMap.capacity; ++i) {
            const SlotHashEntry& entry = varMap.entries[i];
            if (entry.hash == 0)
                continue;
            const uint32_t kind = RValue_GetKind(entry.value);
            if ((kind == VALUE_OBJECT || kind == VALUE_ACCESSOR) && entry.value->obj != nullptr)
                entry.value->obj->MarkSelf(bitmap, bits);
        }
    }
    return true;
}

void KZObjectBase::ReleaseMembers(bool keepSmallMap, GCDecrefList* list)
{
    if (m_fixedSlots != nullptr) {
        for (uint32_t i = 0; i < m_fixedSlotCapacity; ++i) {
            RValue_Release(&m_fixedSlots[i]);
            m_fixedSlots[i].i64 = 0;
            m_fixedSlots[i].flags = 0;
            m_fixedSlots[i].kind = VALUE_UNDEFINED;
        }
        Mem_Free(m_fixedSlots);
        m_fixedSlots = nullptr;
        m_fixedSlotCapacity = 0;
        m_numFixedSlots = 0;
    }
    if (varMap.entries != nullptr) {
        for (int32_t i = 0; i < varMap.capacity; ++i) {
            SlotHashEntry& entry = varMap.entries[i];
            if (entry.hash == 0)
                continue;
            RValue* value = entry.value;
            const uint32_t kind = RValue_GetKind(value);
            if (list != nullptr && (kind == VALUE_STRING || kind == VALUE_ARRAY)) {
                GCDecrefList_AddValue(list, value, 1);
            } else {
                RValue_Release(value);
                if (list != nullptr)
                    GCDecrefList_AddFreedRecord(list, value);
                else
                    SlotValuePool_Return(value);
            }
            if (keepSmallMap) {
                entry.hash = 0;
                entry.value = nullptr;
                --varMap.used;
            }
        }
        if (!keepSmallMap || varMap.capacity >= 9)
            SlotHashMap_Destroy(&varMap);
    }
    m_prototype = nullptr;
}

void KZObjectBase::Free(bool keepSmallMap)
{
    PreFree();
    ReleaseMembers(keepSmallMap, nullptr);
}

void KZObjectBase::ThreadFree(bool keepSmallMap, GCDecrefList* list) { ReleaseMembers(keepSmallMap, list); }

void KZObjectBase::PreFree()
{
    for (uint32_t i = 0; i < m_numWeakRefs; ++i)
        m_weakRefs[i]->m_target = nullptr;
    Mem_Free(m_weakRefs);
    m_weakRefs = nullptr;
    m_numWeakRefs = 0;
}

RValue* KZObjectBase::GetDisposeMethod()
{
    if (!Running || g_DisposeSlotId < 0)
        return nullptr;
    RValue* value = nullptr;
    if (m_fixedSlots != nullptr) {
        if (static_cast<uint32_t>(g_DisposeSlotId) < m_fixedSlotCapacity)
            value = &m_fixedSlots[g_DisposeSlotId];
    } else if (varMap.entries != nullptr) {
        value = SlotHashMap_Find(&varMap, g_DisposeSlotId);
    }
    return value != nullptr && RValue_GetKind(value) == VALUE_OBJECT ? value : nullptr;
}

// ---------------------------------------------------------------------------
// Allocation, freeing, recycling

namespace {

// Whether the object's class is one of the collector's own, whose PreFree
// only clears weak references: any other (an instance, a container proxy)
// is listed by structures the collector does not trace, and its slot gets
// the unlink bit. Registration runs in the most derived constructor, where
// typeid names that constructor's class.
// The slot's class bits for the object's class: the unlink bit for a class
// that is not the collector's own, the plain-PreFree bit for one of its own
// whose PreFree is the base class's (every one but the weak reference).
// Plain structs, by far the most made, are answered by the first test.
uint8_t SlotClassBits(const KZObjectBase* object)
{
    const std::type_info& type = typeid(*object);
    if (type == typeid(KZObjectBase) || type == typeid(GCArrayThing) || type == typeid(CScriptRef) ||
        type == typeid(GCObjectContainer))
        return kGCSlotPlainPreFree;
    return type == typeid(CWeakRef) ? 0 : kGCSlotUnlinkOnDeath;
}

}  // namespace

void KZObjectBase_Register(KZObjectBase* object)
{
    KAVO_ASSERT_MSG(object->m_gcIndex == -1, "an object is registered once (its table index is -1 until then)");
    object->m_gcIndex = GCObjectTable_Add(object);
    object->m_generation = GC_AllocationGeneration();
    object->m_birthEpoch = GC_CollectionNumber();
    object->m_flags = kObjectFlagExtensible;
    GCGeneration_NoteIndex(object->m_generation, object->m_gcIndex);
    const uint8_t bits = SlotClassBits(object);
    if (bits == kGCSlotUnlinkOnDeath)
        GCObjectTable_SetUnlinkOnDeath(object->m_gcIndex);
    else if (bits == kGCSlotPlainPreFree)
        GCObjectTable_SetPlainPreFree(object->m_gcIndex);
}

namespace {

void SetSlotKinds(KZObjectBase* object, uint32_t count, uint32_t kind)
{
    for (uint32_t i = 0; i < count; ++i) {
        object->m_fixedSlots[i].i64 = 0;
        object->m_fixedSlots[i].kind = kind;
    }
}

}  // namespace

KZObjectBase* KZObjectBase_Allocate(uint32_t slotCount, uint32_t defaultSlotKind, int32_t kind, bool withFixedSlots)
{
    KZObjectBase* object = ObjectFreeList_Head(kind);
    // An empty free list takes back what the GC thread has finished
    // recycling before new memory is allocated.
    if (object == nullptr && IsPooledKind(kind) && GCThread_MergeIfDone())
        object = ObjectFreeList_Head(kind);
    if (object != nullptr) {
        s_freeHead[kind] = object->m_nextFree;
        if (KZObjectBase* next = object->m_nextFree) {
            next->m_prevFree = nullptr;
            // The list's objects come back cold from the GC thread: the next
            // one's second line (its counts, flags and index, all written
            // when it is handed out) is fetched during this allocation.
            __builtin_prefetch(reinterpret_cast<const char*>(next) + 64, 1);
        }
        --s_freeCount[kind];
        if (object->m_fixedSlotCapacity < slotCount) {
            if (withFixedSlots && object->m_fixedSlots != nullptr) {
                Mem_ReallocInPlace(object->m_fixedSlots, sizeof(RValue) * slotCount, __FILE__, __LINE__);
                SetSlotKinds(object, slotCount, VALUE_UNSET);
            }
            object->m_fixedSlotCapacity = slotCount;
        }
        object->m_numFixedSlots = slotCount;
        object->m_defaultSlotKind = defaultSlotKind;
        object->m_kind = kind;
        object->m_nextFree = nullptr;
        object->m_prevFree = nullptr;
        object->m_prototype = nullptr;
        if (defaultSlotKind != VALUE_UNDEFINED && object->m_fixedSlots != nullptr)
            SetSlotKinds(object, slotCount, defaultSlotKind);
    } else {
        object = new KZObjectBase(slotCount, defaultSlotKind);
        object->m_kind = kind;
    }
    if (withFixedSlots && object->m_fixedSlots == nullptr && slotCount > 0) {
        object->m_fixedSlots = static_cast<RValue*>(KAVO_ALLOC(sizeof(RValue) * slotCount, true));
        object->m_fixedSlotCapacity = slotCount;
        if (defaultSlotKind != VALUE_UNDEFINED)
            SetSlotKinds(object, slotCount, defaultSlotKind);
    }
    KZObjectBase_Register(object);
    return object;
}

namespace {

// Steps shared by the main-thread and the GC-thread disposal before Free.
// Answers false when the object is gone (methods are deleted at once).
bool PrepareForFree(KZObjectBase* object, bool mainThread, bool callDispose)
{
    if (object->m_kind == OBJECT_KIND_METHOD && mainThread) {
        if (object->m_gcIndex != -1)
            GCObjectTable_Remove(object->m_gcIndex);
        object->PreFree();
        delete object;
        return false;
    }
    if (object->m_gcIndex != -1) {
        GCObjectTable_Remove(object->m_gcIndex);
        object->m_gcIndex = -1;
        object->m_generation = 0;
    }
    if (callDispose && object->m_kind == OBJECT_KIND_STRUCT && object->m_fixedSlots == nullptr)
        Struct_CallDispose(object);
    object->m_className = nullptr;
    object->m_prototype = nullptr;
    object->m_flags = kObjectFlagExtensible;
    return true;
}

}  // namespace

namespace {

// Subclasses delete themselves in Free and ThreadFree; an object of the base
// class itself whose kind is not pooled (class prototypes, kind 29) is
// deleted by its caller.
inline bool IsBaseObject(const KZObjectBase* object) { return typeid(*object) == typeid(KZObjectBase); }

void FreeOrRecycle(KZObjectBase* object, bool keepSmallMap, bool callDispose)
{
    if (!PrepareForFree(object, true, callDispose))
        return;
    if (!IsPooledKind(object->m_kind)) {
        const bool base = IsBaseObject(object);
        object->Free(keepSmallMap);
        if (base)
            delete object;
        return;
    }
    object->Free(keepSmallMap);
    ObjectFreeList_Push(object);
}

}  // namespace

void KZObjectBase_FreeOrRecycle(KZObjectBase* object, bool keepSmallMap) { FreeOrRecycle(object, keepSmallMap, true); }

void KZObjectBase_FreeOrRecycleSwept(KZObjectBase* object, bool keepSmallMap)
{
    FreeOrRecycle(object, keepSmallMap, false);
}

void KZObjectBase_ThreadFreeOrRecycle(KZObjectBase* object, bool keepSmallMap, GCDecrefList* list)
{
    // The sweep has already freed the table slot, run PreFree and made the
    // "dispose" call on the main thread; script code never runs here.
    PrepareForFree(object, false, false);
    const bool pooled = IsPooledKind(object->m_kind);
    const bool base = IsBaseObject(object);
    object->ThreadFree(keepSmallMap, list);
    if (pooled)
        GCThread_PushRecycled(object);
    else if (base)
        delete object;
}

// ---------------------------------------------------------------------------
// Members by id and by name

RValue* KZObjectBase_GetOrAddSlot(KZObjectBase* object, int32_t id)
{
    if (object->m_fixedSlots != nullptr && id >= 0 && static_cast<uint32_t>(id) < object->m_fixedSlotCapacity)
        return &object->m_fixedSlots[id];
    return object->KZObjectBase::FindOrAddOwnVarRef(id);
}

RValue* KZObjectBase_GetOrAddMember(KZObjectBase* object, const char* name)
{
    return KZObjectBase_GetOrAddSlot(object, Variable_SlotIdForName(name));
}

namespace {

// The id a member of this name was added under (as KZObjectBase_GetOrAddMember
// resolves it: a slot name, else a built-in variable's index), or -1; no name
// is added.
int32_t ExistingMemberId(const char* name)
{
    const int32_t id = Variable_FindSlotId(name);
    return id >= 0 ? id : BuiltinVariable_Find(name);
}

}  // namespace

RValue* KZObjectBase_FindMember(KZObjectBase* object, const char* name)
{
    const int32_t id = ExistingMemberId(name);
    return id < 0 ? nullptr : KZObjectBase_GetOrAddSlot(object, id);
}

bool KZObjectBase_HasMember(KZObjectBase* object, const char* name)
{
    if (object->varMap.entries == nullptr)
        return false;
    const int32_t id = ExistingMemberId(name);
    if (id < 0)
        return false;
    const RValue* value = SlotHashMap_Find(&object->varMap, id);
    return value != nullptr && RValue_GetKind(value) != VALUE_UNSET;
}

namespace {

// The slot a setter writes, its old value released; null when the object
// takes no new members.
RValue* SetterSlot(KZObjectBase* object, const char* name)
{
    if (!object->IsExtensible())
        return nullptr;
    RValue* slot = KZObjectBase_GetOrAddMember(object, name);
    RValue_Release(slot);
    return slot;
}

}  // namespace

void KZObjectBase_AddString(KZObjectBase* object, const char* name, const char* text, uint32_t flags)
{
    if (RValue* slot = SetterSlot(object, name)) {
        RValue_InitStringCopy(slot, text);
        slot->flags = flags;
    }
}

void KZObjectBase_AddValue(KZObjectBase* object, const char* name, const RValue* value, uint32_t flags)
{
    if (!object->IsExtensible())
        return;
    RValue* slot = KZObjectBase_GetOrAddMember(object, name);
    GCOwnerScope owner(object);
    RValue_Release(slot);
    RValue_CopyConstruct(slot, value);
    slot->flags = flags;
}

void KZObjectBase_AddInt(KZObjectBase* object, const char* name, int32_t value, uint32_t flags)
{
    KZObjectBase_AddReal(object, name, static_cast<double>(value), flags);
}

void KZObjectBase_AddReal(KZObjectBase* object, const char* name, double value, uint32_t flags)
{
    if (RValue* slot = SetterSlot(object, name)) {
        slot->real = value;
        slot->kind = VALUE_REAL;
        slot->flags = flags;
    }
}

void KZObjectBase_AddObject(KZObjectBase* object, const char* name, KZObjectBase* value, uint32_t flags)
{
    if (RValue* slot = SetterSlot(object, name)) {
        slot->obj = value;
        slot->kind = VALUE_OBJECT;
        slot->flags = flags;
        GC_WriteBarrier(object, value);
    }
}

void KZObjectBase_AddInt64(KZObjectBase* object, const char* name, int64_t value, uint32_t flags)
{
    if (RValue* slot = SetterSlot(object, name)) {
        slot->i64 = value;
        slot->kind = VALUE_INT64;
        slot->flags = flags;
    }
}

void KZObjectBase_AddBool(KZObjectBase* object, const char* name, bool value, uint32_t flags)
{
    if (RValue* slot = SetterSlot(object, name)) {
        slot->i64 = value ? 1 : 0;
        slot->kind = VALUE_BOOL;
        slot->flags = flags;
    }
}

void KZObjectBase_AddPtr(KZObjectBase* object, const char* name, void* value, uint32_t flags)
{
    if (RValue* slot = SetterSlot(object, name)) {
        slot->ptr = value;
        slot->kind = VALUE_PTR;
        slot->flags = flags;
    }
}

void KZObjectBase_AddWeakRef(KZObjectBase* object, CWeakRef* weakRef)
{
    Mem_ReallocInPlace(object->m_weakRefs, sizeof(CWeakRef*) * (object->m_numWeakRefs + 1), __FILE__, __LINE__);
    object->m_weakRefs[object->m_numWeakRefs++] = weakRef;
    // A dead target is cleared out of its weak references as soon as the
    // collection that finds it dead ends its marking.
    GCObjectTable_SetUnlinkOnDeath(object->m_gcIndex);
    GC_WriteBarrier(object, weakRef);
}

void KZObjectBase_InitBuiltinClass(KZObjectBase* object, KZObjectBase** prototypeCell, const char* className,
                                   const char* prototypeClassName, const BuiltinAccessor* accessors,
                                   int32_t accessorCount)
{
    object->m_flags |= kObjectFlagExtensible;
    object->m_className = className;
    JS_SetStandardHooks(object);
    if (*prototypeCell == nullptr) {
        KZObjectBase* prototype = KZObjectBase_Allocate(0, kSlotKindUnset, OBJECT_KIND_STRUCT, false);
        prototype->m_flags |= kObjectFlagExtensible;
        prototype->m_prototype = JS_GetObjectPrototype();
        GC_WriteBarrier(prototype, prototype->m_prototype);
        prototype->m_className = prototypeClassName;
        prototype->m_kind = OBJECT_KIND_PROTOTYPE;
        for (int32_t i = 0; i < accessorCount; ++i) {
            const int32_t id = Variable_IdForBuiltinOrSlot(accessors[i].name);
            KZObjectBase* property = CreatePropertyObject(nullptr, accessors[i].getter, accessors[i].setter);
            RValue* slot = KZObjectBase_GetOrAddSlot(prototype, id);
            RValue_Release(slot);
            slot->obj = property;
            slot->kind = VALUE_OBJECT;
            slot->flags = 0;
            GC_WriteBarrier(prototype, property);
        }
        GC_AddRoot(prototype);
        *prototypeCell = prototype;
    }
    object->m_prototype = *prototypeCell;
    GC_WriteBarrier(object, *prototypeCell);
}
