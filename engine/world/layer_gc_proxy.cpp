#include "engine/world/layer_gc_proxy.h"

#include "engine/runtime/gc_mark.h"
#include "engine/runtime/object_kinds.h"
#include "engine/world/room_layer_records.h"

Layer_GCProxy::Layer_GCProxy(CRoomLayer* layer) : KZObjectBase(0, kSlotKindUnset), m_layer(layer)
{
    m_kind = OBJECT_KIND_CONTAINER;
    KZObjectBase_Register(this);
}

bool Layer_GCProxy::Mark(uint32_t* bitmap, int32_t bits)
{
    if (!KZObjectBase::Mark(bitmap, bits))
        return false;
    if (m_layer != nullptr) {
        RValue_QueueMark(&m_layer->beginScript);
        RValue_QueueMark(&m_layer->endScript);
        RValue_QueueMark(&m_layer->effect);
    }
    return true;
}

void Layer_GCProxy::Free(bool keepSmallMap)
{
    PreFree();
    ReleaseMembers(keepSmallMap, nullptr);
    delete this;
}

void Layer_GCProxy::ThreadFree(bool keepSmallMap, GCDecrefList* list)
{
    ReleaseMembers(keepSmallMap, list);
    delete this;
}

Layer_GCProxy* LayerProxy_Create(CRoomLayer* layer)
{
    auto* proxy = new Layer_GCProxy(layer);
    GC_AddRoot(proxy);
    return proxy;
}

void LayerProxy_Release(Layer_GCProxy* proxy)
{
    if (proxy == nullptr)
        return;
    proxy->m_layer = nullptr;
    GC_RemoveRoot(proxy);
}
