#include "engine/runtime/gc_array_thing.h"

#include "engine/runtime/gc_mark.h"
#include "engine/runtime/gc_thread.h"
#include "engine/runtime/memory_manager.h"

#include <vector>

GCArrayThing::GCArrayThing() : KZObjectBase(0, kSlotKindUnset)
{
    m_record = static_cast<ArrayRecord*>(KAVO_ALLOC(sizeof(ArrayRecord), true));
    m_record->thing = this;
    m_kind = OBJECT_KIND_ARRAY;
    KZObjectBase_Register(this);
}

namespace {
bool g_DeferDeletes = false;
std::vector<GCArrayThing*> g_DeferredDeletes;
}

void GCArrayThing::ReleaseElements()
{
    for (int32_t i = 0; i < m_record->length; ++i) {
        RValue* element = &m_record->items[i];
        RValue_Release(element);
        element->i64 = 0;
        element->flags = 0;
        element->kind = VALUE_UNDEFINED;
    }
}

GCArrayThing::~GCArrayThing()
{
    if (m_record == nullptr)
        return;
    ReleaseElements();
    Mem_Free(m_record->items);
    Mem_Free(m_record);
    m_record = nullptr;
}

bool GCArrayThing::Mark(uint32_t* bitmap, int32_t bits)
{
    if (!KZObjectBase::Mark(bitmap, bits))
        return false;
    if (m_record != nullptr && m_record->items != nullptr) {
        const RValue* items = m_record->items;
        for (int32_t i = 0, n = m_record->length; i < n; ++i)
            RValue_QueueMark(&items[i]);
    }
    return true;
}

void GCArrayThing::Free(bool keepSmallMap)
{
    // Weak references to an array holder must be cleared like any other's.
    PreFree();
    ReleaseMembers(keepSmallMap, nullptr);
    if (g_DeferDeletes) {
        ReleaseElements();
        g_DeferredDeletes.push_back(this);
        return;
    }
    delete this;
}

void GCArrayThing_BeginDeferredDeletes() { g_DeferDeletes = true; }

void GCArrayThing_EndDeferredDeletes()
{
    g_DeferDeletes = false;
    for (GCArrayThing* thing : g_DeferredDeletes)
        delete thing;
    g_DeferredDeletes.clear();
}

void GCArrayThing::ThreadFree(bool keepSmallMap, GCDecrefList* list)
{
    ReleaseMembers(keepSmallMap, list);
    if (m_record != nullptr) {
        for (int32_t i = 0; i < m_record->length; ++i) {
            RValue* element = &m_record->items[i];
            const uint32_t kind = RValue_GetKind(element);
            if (list != nullptr && (kind == VALUE_STRING || kind == VALUE_ARRAY)) {
                GCDecrefList_AddValue(list, element, 0);
            } else {
                RValue_Release(element);
                element->i64 = 0;
                element->flags = 0;
                element->kind = VALUE_UNDEFINED;
            }
        }
        m_record->length = 0;
    }
    if (list != nullptr)
        GCDecrefList_AddArray(list, this);
    else
        delete this;
}

GCArrayThing* GCArrayThing_Create() { return new GCArrayThing(); }
