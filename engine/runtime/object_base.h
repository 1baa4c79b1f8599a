// The script object base: every script-visible object (structs, instances,
// methods, weak references, array holders, property objects, engine handles)
// is a KZObjectBase owned by the collector. This header owns the object's
// fields, its ten virtual operations, the member map (`varMap`, a Robin Hood
// hash from slot id to a pointer into the shared value pool, its header
// inside the object), the value pool,
// allocation from per-kind free lists, and freeing and recycling.
// Invariant: a member value's address never changes while its member exists
// (maps hold pointers into SlotValuePool blocks); objects are never deleted by
// their users, only by the collector (KZObjectBase_FreeOrRecycle and the GC
// thread's ThreadFree).
// May call: the memory manager, the collector (table index, generations,
// write barrier, mark queue), the slot-name table, the property hooks.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/runtime/rvalue.h"

class KZObjectBase;
class CWeakRef;
class CInstance;
struct GCDecrefList;

// Object kinds (m_kind).
enum ObjectKind : int32_t {
    OBJECT_KIND_STRUCT = 0,
    OBJECT_KIND_INSTANCE = 1,
    OBJECT_KIND_SCRIPT_PROPERTY = 2,
    OBJECT_KIND_METHOD = 3,
    OBJECT_KIND_PROPERTY = 4,
    OBJECT_KIND_ARRAY = 5,
    OBJECT_KIND_WEAKREF = 6,
    OBJECT_KIND_CONTAINER = 7,
    OBJECT_KIND_PROTOTYPE = 29,
};
constexpr int32_t kObjectKindCount = 30;

// m_flags bits.
constexpr uint32_t kObjectFlagExtensible = 0x1;
constexpr uint32_t kObjectFlagDisposed = 0x2;
constexpr uint32_t kObjectFlagConstructible = 0x4;
constexpr uint32_t kObjectFlagQueued = 0x10;
constexpr uint32_t kObjectFlagRemembered = 0x20;

// Property flag bits in the flags word of a member value.
constexpr uint32_t kPropertyEnumerable = 0x1;
constexpr uint32_t kPropertyConfigurable = 0x2;
constexpr uint32_t kPropertyWritable = 0x4;

constexpr uint32_t kSlotKindUnset = VALUE_UNSET;
constexpr int32_t kNoArrayIndex = static_cast<int32_t>(0x80000000u);

// Property hooks (the standard ones are JS_GetOwnProperty, JS_DeleteProperty
// and JS_DefineOwnProperty). Answers: 0 success, 1 failed, 2 unwinding.
using GetOwnPropertyHook = int32_t (*)(KZObjectBase* object, RValue* result, const char* name);
using DeletePropertyHook = int32_t (*)(KZObjectBase* object, RValue* result, const char* name, bool strict);
using DefineOwnPropertyHook = int32_t (*)(KZObjectBase* object, const char* name, RValue* value, bool throwOnFail);

struct SlotHashEntry {
    RValue* value;
    int32_t id;
    int32_t hash;  // (id + 1) & 0x7FFFFFFF; 0 = empty
};
static_assert(sizeof(SlotHashEntry) == 16, "a member map entry is 16 bytes");

// The member map's header lives inside its object (`varMap`): 16 bytes,
// the entry array the only separate allocation. The mask (capacity - 1) and
// the growth threshold (int(capacity x 0.6)) follow from the capacity.
struct SlotHashMap {
    SlotHashEntry* entries;  // null until the map is made
    int32_t capacity;        // a power of two, kSlotHashMapStartCapacity when made
    int32_t used;
};
static_assert(sizeof(SlotHashMap) == 16, "a member map header is 16 bytes");

// Most structs hold a few members: a map starts with room for three (it
// grows on the fourth), so a two-member struct's entries take one 64-byte
// element instead of 128.
constexpr int32_t kSlotHashMapStartCapacity = 4;

inline int32_t SlotHashMap_Mask(const SlotHashMap* map) { return map->capacity - 1; }
// int(capacity x 0.6), exact for the power-of-two capacities.
inline int32_t SlotHashMap_Threshold(const SlotHashMap* map) { return map->capacity * 3 / 5; }

// Makes map (an unmade header) a map of capacity entries, all empty.
void SlotHashMap_Init(SlotHashMap* map, int32_t capacity);
// Frees the entries (not the values) and leaves the header unmade.
void SlotHashMap_Destroy(SlotHashMap* map);
// The value of id, or null. Inline: every variable read of compiled code
// goes through it.
inline RValue* SlotHashMap_Find(const SlotHashMap* map, int32_t id)
{
    const int32_t hash = (id + 1) & 0x7FFFFFFF;
    const int32_t mask = SlotHashMap_Mask(map);
    int32_t slot = hash & mask;
    for (int32_t distance = 0;; ++distance) {
        const SlotHashEntry& entry = map->entries[slot];
        if (entry.hash == hash)
            return entry.value;
        // Robin Hood order: an entry nearer its home than we are to ours
        // means id is not in the map.
        if (entry.hash == 0 || ((map->capacity + slot - (entry.hash & mask)) & mask) < distance)
            return nullptr;
        slot = (slot + 1) & mask;
    }
}
void SlotHashMap_Insert(SlotHashMap* map, int32_t id, RValue* value);
// Takes the entry for id out of the map (null when absent) and answers its
// value pointer; the caller releases the value and returns it to the pool.
RValue* SlotHashMap_Remove(SlotHashMap* map, int32_t id);

class CInstanceBase {
public:
    virtual ~CInstanceBase() = default;
    virtual RValue* FindOrAddVarRef(int32_t id) = 0;
    virtual RValue* FindOrAddOwnVarRef(int32_t id) = 0;
};

class KZObjectBase : public CInstanceBase {
public:
    KZObjectBase(uint32_t slotCount, uint32_t defaultSlotKind);
    ~KZObjectBase() override;
    KZObjectBase(const KZObjectBase&) = delete;
    KZObjectBase& operator=(const KZObjectBase&) = delete;

    RValue* FindOrAddVarRef(int32_t id) override;
    RValue* FindOrAddOwnVarRef(int32_t id) override;
    // bitmap: one bit per GCObjectTable slot, bits: its length in bits.
    virtual bool Mark(uint32_t* bitmap, int32_t bits);
    virtual bool MarkSelf(uint32_t* bitmap, int32_t bits);
    virtual bool MarkChildrenShallow(uint32_t* bitmap, int32_t bits);
    // Base: PreFree, members released; the object stays allocated.
    // Subclasses that are not pooled delete themselves.
    virtual void Free(bool keepSmallMap);
    // On the GC thread: strings and arrays go to the deferred list.
    virtual void ThreadFree(bool keepSmallMap, GCDecrefList* list);
    virtual void PreFree();
    virtual RValue* GetDisposeMethod();

    // Puts the object on the collector's mark work list (see gc_mark.cpp).
    void QueueMark(bool forced);
    bool IsFunction() const { return m_kind == OBJECT_KIND_METHOD; }
    bool IsExtensible() const { return (m_flags & kObjectFlagExtensible) != 0; }

    // Member release shared by Free and ThreadFree (list null on the main thread).
    void ReleaseMembers(bool keepSmallMap, GCDecrefList* list);
    // Marks the prototype, members and weak references for the collector.
    void QueueChildren();

    // The member map, or null while it has not been made.
    SlotHashMap* MemberMap() { return varMap.entries != nullptr ? &varMap : nullptr; }
    const SlotHashMap* MemberMap() const { return varMap.entries != nullptr ? &varMap : nullptr; }

    RValue* m_fixedSlots = nullptr;
    KZObjectBase* m_nextFree = nullptr;
    KZObjectBase* m_prevFree = nullptr;  // also the scope word of locals objects
    KZObjectBase* m_prototype = nullptr;
    const char* m_className = nullptr;
    GetOwnPropertyHook m_getOwnProperty = nullptr;
    DeletePropertyHook m_deleteProperty = nullptr;
    DefineOwnPropertyHook m_defineOwnProperty = nullptr;
    SlotHashMap varMap = {nullptr, 0, 0};  // unmade until the first member
    CWeakRef** m_weakRefs = nullptr;
    uint32_t m_numWeakRefs = 0;
    uint32_t m_numFixedSlots = 0;
    // Flags (bits up to 0x20), kind (below kObjectKindCount) and generation
    // (below the collector's generation count) share one word.
    uint16_t m_flags = kObjectFlagExtensible;
    int8_t m_kind = OBJECT_KIND_STRUCT;
    int8_t m_generation = 0;
    uint32_t m_fixedSlotCapacity = 0;
    uint32_t m_markEpoch = 0;
    uint32_t m_birthEpoch = 0;
    int32_t m_gcIndex = -1;
    uint32_t m_defaultSlotKind = kSlotKindUnset;
};
// The words the object model gives no meaning are left out and the narrow
// fields share a word, so that an object with its member map header fits
// the 128-byte pool.
static_assert(sizeof(KZObjectBase) <= 128, "an object fits the 128-byte pool");
static_assert(kObjectKindCount <= 127, "object kinds fit m_kind");

// Gives a freshly constructed object its table index, generation, birth
// number and flags (the last step of every constructor of the object tree).
void KZObjectBase_Register(KZObjectBase* object);

KZObjectBase* KZObjectBase_Allocate(uint32_t slotCount, uint32_t defaultSlotKind, int32_t kind, bool withFixedSlots);
// The collector's disposal of an unreachable object (main thread).
void KZObjectBase_FreeOrRecycle(KZObjectBase* object, bool keepSmallMap);
// The sweep's variant: the "dispose" call has already been made for every
// object of the sweep, before any of them was freed.
void KZObjectBase_FreeOrRecycleSwept(KZObjectBase* object, bool keepSmallMap);
// The GC thread's variant: ThreadFree, then pooled kinds go to the thread's
// own per-kind lists (gc_thread.h).
void KZObjectBase_ThreadFreeOrRecycle(KZObjectBase* object, bool keepSmallMap, GCDecrefList* list);

RValue* KZObjectBase_GetOrAddSlot(KZObjectBase* object, int32_t id);
// Empties the member map at once: every value released and returned to the
// pool, the entries freed, the map unmade. The map is detached first, so a
// release that reaches the object finds no members.
void KZObjectBase_ReleaseMemberMap(KZObjectBase* object);
// The object's own slot for id (a fixed slot when the object has them, else
// its member map's), or null.
inline RValue* KZObjectBase_FindSlot(KZObjectBase* object, int32_t id)
{
    if (object->m_fixedSlots != nullptr) [[unlikely]]
        return id >= 0 && static_cast<uint32_t>(id) < object->m_fixedSlotCapacity ? &object->m_fixedSlots[id] : nullptr;
    return object->varMap.entries != nullptr ? SlotHashMap_Find(&object->varMap, id) : nullptr;
}
RValue* KZObjectBase_GetOrAddMember(KZObjectBase* object, const char* name);
RValue* KZObjectBase_FindMember(KZObjectBase* object, const char* name);
bool KZObjectBase_HasMember(KZObjectBase* object, const char* name);

void KZObjectBase_AddString(KZObjectBase* object, const char* name, const char* text, uint32_t flags);
void KZObjectBase_AddValue(KZObjectBase* object, const char* name, const RValue* value, uint32_t flags);
void KZObjectBase_AddInt(KZObjectBase* object, const char* name, int32_t value, uint32_t flags);
void KZObjectBase_AddReal(KZObjectBase* object, const char* name, double value, uint32_t flags);
void KZObjectBase_AddObject(KZObjectBase* object, const char* name, KZObjectBase* value, uint32_t flags);
void KZObjectBase_AddInt64(KZObjectBase* object, const char* name, int64_t value, uint32_t flags);
void KZObjectBase_AddBool(KZObjectBase* object, const char* name, bool value, uint32_t flags);
void KZObjectBase_AddPtr(KZObjectBase* object, const char* name, void* value, uint32_t flags);
void KZObjectBase_AddWeakRef(KZObjectBase* object, CWeakRef* weakRef);

struct BuiltinAccessor {
    const char* name;
    CompiledScriptFunction getter;
    CompiledScriptFunction setter;
};
void KZObjectBase_InitBuiltinClass(KZObjectBase* object, KZObjectBase** prototypeCell, const char* className,
                                   const char* prototypeClassName, const BuiltinAccessor* accessors,
                                   int32_t accessorCount);

// Value pool behind the member maps.
RValue* SlotValuePool_Take();
// Back to the main free list (main thread).
void SlotValuePool_Return(RValue* value);
// Splices a chain linked through the first word (head .. tail, count values)
// in front of the main free list.
void SlotValuePool_ReturnChain(RValue* head, RValue* tail, int64_t count);
int64_t GC_SlotPoolBytes();

// Per-kind free lists of the pooled kinds (0, 2, 4).
KZObjectBase* ObjectFreeList_Head(int32_t kind);
void ObjectFreeList_Push(KZObjectBase* object);
// Links head .. tail (count objects) in front of the kind's free list.
void ObjectFreeList_Splice(int32_t kind, KZObjectBase* head, KZObjectBase* tail, int32_t count);
int32_t ObjectFreeList_Count(int32_t kind);
// Shutdown: deletes every object waiting on the free lists.
void SlotValuePool_FreeAll();
