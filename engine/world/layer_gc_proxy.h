// The collector's view of a room layer: a container object, a root while
// its layer holds it, whose marking reaches the layer's begin script, end
// script and effect values (so that methods and effect objects stored on a
// plain pooled layer stay alive). Made the first time a layer is given an
// object value; kept for the layer's life in its room.
// Invariant: the layer pointer is cleared before the root is dropped, so a
// collection never follows it to a layer back in its pool.
// May call: the object model, the collector (roots, marking).
#pragma once

#include "engine/runtime/object_base.h"

struct CRoomLayer;

class Layer_GCProxy : public KZObjectBase {
public:
    // Registers with the collector and becomes a root.
    explicit Layer_GCProxy(CRoomLayer* layer);
    bool Mark(uint32_t* bitmap, int32_t bits) override;
    void Free(bool keepSmallMap) override;
    void ThreadFree(bool keepSmallMap, GCDecrefList* list) override;

    CRoomLayer* m_layer;
};

// A rooted proxy for the layer (the collector owns it).
Layer_GCProxy* LayerProxy_Create(CRoomLayer* layer);
// Forgets the layer and drops the root; the collector frees the proxy.
void LayerProxy_Release(Layer_GCProxy* proxy);
