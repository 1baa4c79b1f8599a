// Marking: the mark work list, the mark bitmap over table indices and the
// incremental mark loop. An object is queued at most once per collection
// (bit 4 while it waits); forced entries are roots, marked whatever their
// generation.
// Invariant: every object on the list from the processed position onward has
// bit 4 set; an object's m_markEpoch equals the collection number exactly
// when it has been marked in the collection in progress.
// May call: the object base's Mark operations, the collector state, the
// platform clock, the memory manager.
#pragma once

#include <cstdint>
#include <type_traits>

class KZObjectBase;
struct RValue;
struct SlotHashMap;

// Queues the object a value refers to (array holder, object, accessor).
void RValue_QueueMark(const RValue* value);

// The mark loop's forced flag: read and cleared by the first Mark it reaches.
bool GCMark_TakeForced();
void GCMark_CountTouched();

// Bitmap words sized for the table; all cleared when starting, else only the
// added words.
void GCMark_PrepareBitmap(bool starting);
uint32_t* GCMark_Bitmap();
int32_t GCMark_BitmapBits();
void GCMark_ClearBit(int32_t index);
void GCMark_SetBit(int32_t index);
inline bool GCMark_IsMarked(const uint32_t* bitmap, int32_t index) { return (bitmap[index >> 5] >> (index & 31)) & 1u; }

// Clears bit 4 of the unprocessed entries and empties the list.
void GCMark_ResetWorkList();
// Queues a root (forced), skipping objects already queued or marked.
void GCMark_QueueRoot(KZObjectBase* object);
// Runs the loop; with forced, to the end. Otherwise it stops, keeping its
// position, once past the deadline (checked every 32 entries after the
// minimum work; a zero budget stops at the first check). True when the list
// is exhausted.
bool GCMark_Run(bool forced, int32_t minimumWork, int64_t deadlineUs);
int32_t GCMark_PendingCount();
// The work (entries, member slices) the last GCMark_Run did.
int32_t GCMark_LastProcessed();
// Frees the list and bitmap (process end and tests).
void GCMark_Release();

// Member maps of more than kGCLargeMapCapacity entries are scanned a slice
// at a time by the mark loop (a few members read counting as one entry of
// work), and each slice's members are marked before the next slice is read,
// so that an object with a million members does not make one step read them
// all. While one is part-scanned, a change to it first scans what is left at
// once (Robin Hood moves would otherwise carry unscanned members behind the
// position), and destroying it drops the scan (whatever it held that is
// stored again goes through the barrier, its owner being marked).
constexpr int32_t kGCLargeMapCapacity = 512;
extern const SlotHashMap* g_GCPartMap;
// From the mark loop's Mark calls: true when the map was taken for a sliced
// scan (the caller then skips its members).
bool GCMark_DeferMembers(const SlotHashMap* map);
// Before a change to g_GCPartMap: its members not scanned yet are queued now.
void GCMark_FinishPartMap();
// Before g_GCPartMap is destroyed.
void GCMark_DropPartMap();
// The first entry of g_GCPartMap not read yet.
int32_t GCMark_PartMapNext();

// Reference walks outside marking (the validator, gc_validate.h): while one
// runs, an object's Mark reports each reference it would queue and marks,
// counts and queues nothing, so a walk sees exactly what the collector
// traces, the references that only a subclass knows included.
using GCReferenceVisitor = void (*)(KZObjectBase* child, void* context);
void GCMark_WalkReferences(KZObjectBase* object, GCReferenceVisitor visit, void* context);
bool GCMark_Walking();

// Calls fn(child) for every reference object holds.
template <typename Fn>
void GCMark_ForEachReference(KZObjectBase* object, Fn&& fn)
{
    using Callable = std::remove_reference_t<Fn>;
    GCMark_WalkReferences(
        object, [](KZObjectBase* child, void* context) { (*static_cast<Callable*>(context))(child); },
        const_cast<void*>(static_cast<const void*>(&fn)));
}
