#include "engine/layers/layer_elements.h"

#include "engine/layers/room_layers.h"
#include "engine/world/instance.h"
#include "engine/world/instance_builtins.h"
#include "engine/world/room.h"
#include "engine/world/room_layer_lookups.h"
#include "engine/world/room_layer_pools.h"

namespace {

void LinkLayerBefore(CRoomLayerState* state, CRoomLayer* layer, CRoomLayer* before)
{
    layer->next = before;
    layer->previous = before != nullptr ? before->previous : state->tail;
    (layer->previous != nullptr ? layer->previous->next : state->head) = layer;
    (before != nullptr ? before->previous : state->tail) = layer;
    ++state->count;
}

void DetachLayer(CRoomLayerState* state, CRoomLayer* layer)
{
    (layer->previous != nullptr ? layer->previous->next : state->head) = layer->next;
    (layer->next != nullptr ? layer->next->previous : state->tail) = layer->previous;
    layer->next = nullptr;
    layer->previous = nullptr;
    --state->count;
}

void LinkElementBefore(CRoomLayerElementList* list, CRoomLayerElement* element, CRoomLayerElement* before)
{
    element->next = before;
    element->previous = before != nullptr ? before->previous : list->tail;
    (element->previous != nullptr ? element->previous->next : list->head) = element;
    (before != nullptr ? before->previous : list->tail) = element;
    ++list->count;
}

void DetachElement(CRoomLayerElementList* list, CRoomLayerElement* element)
{
    (element->previous != nullptr ? element->previous->next : list->head) = element->next;
    (element->next != nullptr ? element->next->previous : list->tail) = element->previous;
    element->next = nullptr;
    element->previous = nullptr;
    --list->count;
}

// An instance element whose instance is unbound or not deactivated.
bool LeadingInstanceElement(const CRoomLayerElement* element)
{
    if (element->kind != kLayerElementInstance)
        return false;
    const CInstance* instance = static_cast<const CRoomLayerInstanceElement*>(element)->instance;
    return instance == nullptr || !instance->HasFlag(kInstFlagDeactivated);
}

void ForgetElementId(CRoomLayerState* state, CRoomLayerElement* element)
{
    IntHashMapEntry<CRoomLayerElement>* entry = IntHashMap_Find(&state->elementIdMap, element->id);
    if (entry != nullptr && entry->value == element)
        IntHashMap_Remove(&state->elementIdMap, element->id);
    if (state->elementCache == element)
        state->elementCache = nullptr;
}

void ActivateInstanceElement(CRoom* room, CRoomLayer* layer, CRoomLayerInstanceElement* element)
{
    if (element->instanceId < 0)
        return;
    CInstance* instance = Instance_FindById(element->instanceId);
    if (instance == nullptr)
        return;
    if (instance->HasFlag(kInstFlagOnLayer) && instance->m_layerID != -1) {
        // The instance stands on another element: that one leaves.
        if (CRoomLayer* old = RoomLayers_LayerById(room, instance->m_layerID)) {
            for (CRoomLayerElement* at = old->elements.head; at != nullptr; at = at->next) {
                if (at == element || at->kind != kLayerElementInstance ||
                    static_cast<CRoomLayerInstanceElement*>(at)->instance != instance)
                    continue;
                DetachElement(&old->elements, at);
                ForgetElementId(&room->m_layers, at);
                ElementPool_Return(at);
                break;
            }
        }
    }
    element->instance = instance;
    instance->m_Instflags |= kInstFlagOnLayer;
    instance->m_layerID = layer->id;
    element->created = true;
}

} // namespace

void RoomLayers_InsertLayerByDepth(CRoom* room, CRoomLayer* layer)
{
    if (room == nullptr || layer == nullptr)
        return;
    CRoomLayerState* state = &room->m_layers;
    CRoomLayer* before = state->head;
    while (before != nullptr && before->depth <= layer->depth)
        before = before->next;
    LinkLayerBefore(state, layer, before);
    IntHashMap_Insert(&state->layerIdMap, layer->id, layer);
}

CRoomLayer* RoomLayers_CreateLayer(CRoom* room, int32_t depth, const char* name)
{
    CRoomLayer* layer = LayerPool_Take();
    layer->id = RoomLayers_NextRuntimeLayerId();
    layer->depth = depth;
    layer->SetName(name);
    RoomLayers_InsertLayerByDepth(room, layer);
    return layer;
}

void RoomLayers_LinkElement(CRoom* room, CRoomLayer* layer, CRoomLayerElement* element, bool atEnd)
{
    if (room == nullptr || layer == nullptr || element == nullptr)
        return;
    CRoomLayerElementList* list = &layer->elements;
    if (atEnd) {
        LinkElementBefore(list, element, nullptr);
    } else if (element->kind == kLayerElementInstance) {
        LinkElementBefore(list, element, list->head);
    } else {
        CRoomLayerElement* passed = nullptr;
        for (CRoomLayerElement* at = list->head; at != nullptr && LeadingInstanceElement(at); at = at->next)
            passed = at;
        LinkElementBefore(list, element, passed != nullptr ? passed->next : list->head);
    }
    element->layer = layer;
    CRoomLayerState* state = &room->m_layers;
    IntHashMap_Insert(&state->elementIdMap, element->id, element);
    if (CRoomLayerInstanceElement* instanceElement = RoomLayers_AsInstance(element))
        IntHashMap_Insert(&state->instanceIdMap, instanceElement->instanceId, instanceElement);
}

int32_t RoomLayers_AddElementToLayer(CRoom* room, CRoomLayer* layer, CRoomLayerElement* element, bool activate)
{
    if (room == nullptr || layer == nullptr || element == nullptr)
        return -1;
    element->id = RoomLayers_NextElementId();
    RoomLayers_LinkElement(room, layer, element, false);
    if (activate)
        RoomLayers_ActivateElement(room, layer, element);
    return element->id;
}

int32_t RoomLayers_AddElementAtDepth(CRoom* room, int32_t depth, CRoomLayerElement* element, bool activate,
                                     bool dynamicOnly)
{
    if (room == nullptr || element == nullptr)
        return -1;
    CRoomLayer* layer = RoomLayers_LayerAtDepth(room, depth, dynamicOnly);
    if (layer == nullptr && dynamicOnly)
        layer = RoomLayers_CreateDynamicLayer(room, depth);
    if (layer == nullptr)
        return -1;
    return RoomLayers_AddElementToLayer(room, layer, element, activate);
}

void RoomLayers_ActivateElement(CRoom* room, CRoomLayer* layer, CRoomLayerElement* element)
{
    if (room == nullptr || layer == nullptr || element == nullptr || element->created || element->kind < 1 ||
        element->kind > 8)
        return;
    switch (element->kind) {
    case kLayerElementInstance:
        ActivateInstanceElement(room, layer, static_cast<CRoomLayerInstanceElement*>(element));
        return;
    case kLayerElementSequence:
        // Sequence instances come with the sequence player; until then the
        // element is only listed with the room's sequence elements.
        room->AddSequenceElement(static_cast<uint32_t>(element->id));
        break;
    default:
        // Particle systems come with their subsystem; backgrounds, sprites,
        // tile maps and tiles have no run-time object.
        break;
    }
    element->created = true;
}

void RoomLayers_DeactivateElement(CRoom* room, CRoomLayerElement* element)
{
    if (element == nullptr || !element->created)
        return;
    if (element->kind == kLayerElementInstance) {
        auto* instanceElement = static_cast<CRoomLayerInstanceElement*>(element);
        if (instanceElement->instanceId >= 0) {
            if (CInstance* instance = Instance_FindById(instanceElement->instanceId)) {
                instance->m_Instflags &= ~kInstFlagOnLayer;
                instance->m_layerID = -1;
            }
        }
        instanceElement->instance = nullptr;
    } else if (element->kind == kLayerElementSequence && room != nullptr) {
        room->RemoveSequenceElement(static_cast<uint32_t>(element->id));
    }
    element->created = false;
}

void RoomLayers_RemoveElementFromLayer(CRoom* room, CRoomLayer* layer, CRoomLayerElement* element,
                                       bool destroyInstance)
{
    if (layer == nullptr || element == nullptr)
        return;
    if (room != nullptr)
        ForgetElementId(&room->m_layers, element);
    RoomLayers_DeactivateElement(room, element);
    int32_t destroyId = -1;
    if (element->kind == kLayerElementInstance) {
        auto* instanceElement = static_cast<CRoomLayerInstanceElement*>(element);
        const int32_t instanceId = instanceElement->instanceId;
        if (room != nullptr && IntHashMap_Get(&room->m_layers.instanceIdMap, instanceId) == instanceElement)
            IntHashMap_Remove(&room->m_layers.instanceIdMap, instanceId);
        if (CInstance* instance = instanceElement->instance) {
            instance->m_Instflags &= ~kInstFlagOnLayer;
            instance->m_layerID = -1;
        }
        if (destroyInstance)
            destroyId = instanceId;
    }
    if (element->layer != nullptr)
        DetachElement(&element->layer->elements, element);
    // The reset frees what the element owns (background data, its own tile
    // words).
    ElementPool_Return(element);
    // Destroyed last: the Destroy event may reach the layers again, and
    // finds them whole.
    if (destroyId >= 0) {
        if (CInstance* instance = Instance_FindById(destroyId))
            Instance_DestroyTargets(instance, instance, -1, true, false);
    }
}

void RoomLayers_RemoveElement(CRoom* room, int32_t elementId, bool removeEmptiedDynamicLayer, bool destroyInstance)
{
    if (room == nullptr)
        return;
    CRoomLayer* layer = nullptr;
    CRoomLayerElement* element = RoomLayers_ElementById(room, elementId, &layer);
    if (element == nullptr || layer == nullptr)
        return;
    RoomLayers_RemoveElementFromLayer(room, layer, element, destroyInstance);
    if (removeEmptiedDynamicLayer && layer->dynamic && layer->elements.count == 0)
        RoomLayers_RemoveLayer(room, layer->id);
}

void RoomLayers_RemoveLayer(CRoom* room, int32_t layerId)
{
    CRoomLayer* layer = RoomLayers_LayerById(room, layerId);
    if (layer == nullptr || layer->beingRemoved)
        return;
    layer->beingRemoved = true;
    while (CRoomLayerElement* element = layer->elements.head)
        RoomLayers_RemoveElementFromLayer(room, layer, element, true);
    CRoomLayerState* state = &room->m_layers;
    DetachLayer(state, layer);
    IntHashMap_Remove(&state->layerIdMap, layer->id);
    LayerPool_Return(layer);
}

void RoomLayers_ClearRoom(CRoom* room)
{
    if (room == nullptr)
        return;
    CRoomLayerState* state = &room->m_layers;
    while (CRoomLayer* layer = state->head) {
        layer->beingRemoved = true;
        while (CRoomLayerElement* element = layer->elements.head)
            RoomLayers_RemoveElementFromLayer(room, layer, element, false);
        DetachLayer(state, layer);
        LayerPool_Return(layer);
    }
    IntHashMap_Free(&state->layerIdMap);
    IntHashMap_Free(&state->elementIdMap);
    IntHashMap_Free(&state->instanceIdMap);
    state->elementCache = nullptr;
}
