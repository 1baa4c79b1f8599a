// The bridge between the ds_* containers (explicitly freed, living in handle
// tables) and the collector: DS_GCProxy, one small collected object per
// container that stays a root while its container lives and marks the
// values the container holds. Also the store pattern every container uses
// to copy a value in, and the destruction of containers named by the
// nested-map and nested-list markers of list slots and map values.
// Invariant: a live proxy (kind 1 to 6) is in the root container and points
// at a live container; a released proxy (kind -1) points at nothing and is
// left to the collector, which deletes it. A container holds at most one
// proxy, made when the first collectable value arrives.
// May call: the object model and collector (roots, owner stack, mark queue),
// the handle tables and "DsMutex", the map and list classes.
#pragma once

#include <cstdint>

#include "engine/runtime/gc_owner.h"
#include "engine/runtime/object_base.h"
#include "engine/runtime/rvalue.h"

// Nested-container markers in the top byte of a stored value's kind word.
constexpr uint32_t kDsMarkerMap = 0x80000000u;
constexpr uint32_t kDsMarkerList = 0x40000000u;
constexpr uint32_t kDsMarkerMask = kDsMarkerMap | kDsMarkerList;

// The kind a released proxy carries.
constexpr int32_t kDsProxyReleased = -1;

// Array, object and accessor values make a container need a proxy.
inline bool DsValue_IsCollectable(const RValue* value)
{
    const uint32_t kind = RValue_GetKind(value);
    return kind == VALUE_ARRAY || kind == VALUE_OBJECT || kind == VALUE_ACCESSOR;
}

// Queues one held value for marking (containers call it from QueueMarks).
void DsProxy_QueueValue(const RValue* value);

class DS_GCProxy : public KZObjectBase {
public:
    // Queues every value the container holds, in the container's order.
    using QueueMarksFn = void (*)(const void* container);

    // Registers with the collector (object kind 7) and becomes a root.
    // holder is the container's proxy pointer.
    DS_GCProxy(int32_t dsKind, void* container, QueueMarksFn queueMarks, DS_GCProxy** holder);

    bool Mark(uint32_t* bitmap, int32_t bits) override;
    void Free(bool keepSmallMap) override;
    void ThreadFree(bool keepSmallMap, GCDecrefList* list) override;
    // A live proxy can only become unreachable when the roots themselves are
    // let go (restart, shutdown) before its container is destroyed: it then
    // detaches from the container, so that the container's later release
    // never touches a freed proxy.
    void PreFree() override;

    int32_t m_dsKind;
    void* m_container;
    QueueMarksFn m_queueMarks;
    DS_GCProxy** m_holder;
};

// Makes the proxy when it is missing. C must have a member `void
// QueueMarks() const` that calls DsProxy_QueueValue for every held value in
// the container's marking order.
template <typename C>
DS_GCProxy* DsProxy_Ensure(DS_GCProxy*& proxy, int32_t dsKind, C* container)
{
    if (proxy == nullptr) {
        proxy = new DS_GCProxy(
            dsKind, container, [](const void* held) { static_cast<const C*>(held)->QueueMarks(); }, &proxy);
    }
    return proxy;
}

// Lets the proxy go (kind -1, no longer a root, no container) and nulls the
// container's pointer; nothing when there is none.
void DsProxy_Release(DS_GCProxy*& proxy);

// Copies src into slot (kind word whole, with its markers) with its
// reference, the proxy (or null) being the current owner. The slot holds no
// live value: release it first when it does.
void DsProxy_CopyInto(DS_GCProxy* proxy, RValue* slot, const RValue* src);

// The store pattern: a missing proxy is made when value is collectable, then
// the value is copied in under the proxy as owner.
template <typename C>
void DsProxy_Store(DS_GCProxy*& proxy, int32_t dsKind, C* container, RValue* slot, const RValue* value)
{
    if (proxy == nullptr && DsValue_IsCollectable(value))
        DsProxy_Ensure(proxy, dsKind, container);
    DsProxy_CopyInto(proxy, slot, value);
}

// Releases a held value and leaves the slot undefined.
void DsValue_Clear(RValue* slot);
// A fresh slot: the real 0 (what grown storage reads as).
void DsValue_SetZero(RValue* slot);

// ---------------------------------------------------------------------------
// Nested destruction.

// Visit stamps of the nested destruction, all 1 at start.
extern uint32_t g_DsVisitCounter;
extern uint32_t g_DsMapVisitMark;
extern uint32_t g_DsListVisitMark;

// Held by CDS_List::Clear and CDS_HashMap::Clear around their walk: takes
// "DsMutex" and, when it is the outermost clear, opens a new visit round and
// stamps the container being cleared, so that a cycle of markers leading
// back to it (or to any container already met in this round) is skipped
// instead of freeing storage that a clear is still walking.
class DsNestedClearScope {
public:
    explicit DsNestedClearScope(uint32_t* ownStamp);
    ~DsNestedClearScope();
    DsNestedClearScope(const DsNestedClearScope&) = delete;
    DsNestedClearScope& operator=(const DsNestedClearScope&) = delete;
};

// For a value carrying a marker: destroys the map (bit 31) or else the list
// (bit 30) its index names, when that container exists and has not yet been
// met in this round, and frees its table slot. The value itself is left for
// the caller to release. Call inside a DsNestedClearScope.
// (Relies on CDS_HashMap's `uint32_t m_visitStamp` and `void Destroy()`.)
void DsNested_DestroyMarked(const RValue* value);
