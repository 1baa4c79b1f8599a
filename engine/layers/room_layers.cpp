#include "engine/layers/room_layers.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/layers/layer_elements.h"
#include "engine/platform/console.h"
#include "engine/world/instance.h"
#include "engine/world/room.h"

namespace {

bool InDeactivatedList(const CInstance* instance) { return instance->HasFlag(kInstFlagOnDeactivatedList); }

// Layer list links.
void UnlinkLayer(CRoomLayerState* state, CRoomLayer* layer)
{
    (layer->previous != nullptr ? layer->previous->next : state->head) = layer->next;
    (layer->next != nullptr ? layer->next->previous : state->tail) = layer->previous;
    layer->next = nullptr;
    layer->previous = nullptr;
    --state->count;
}

void InsertLayerBefore(CRoomLayerState* state, CRoomLayer* layer, CRoomLayer* before)
{
    layer->next = before;
    layer->previous = before != nullptr ? before->previous : state->tail;
    (layer->previous != nullptr ? layer->previous->next : state->head) = layer;
    (before != nullptr ? before->previous : state->tail) = layer;
    ++state->count;
}

void InsertLayerAfter(CRoomLayerState* state, CRoomLayer* layer, CRoomLayer* after)
{
    InsertLayerBefore(state, layer, after != nullptr ? after->next : state->head);
}

// Element list links; the count follows.
void UnlinkElement(CRoomLayerElementList* list, CRoomLayerElement* element)
{
    (element->previous != nullptr ? element->previous->next : list->head) = element->next;
    (element->next != nullptr ? element->next->previous : list->tail) = element->previous;
    element->next = nullptr;
    element->previous = nullptr;
    --list->count;
}

void InsertElementBefore(CRoomLayerElementList* list, CRoomLayerElement* element, CRoomLayerElement* before)
{
    element->next = before;
    element->previous = before != nullptr ? before->previous : list->tail;
    (element->previous != nullptr ? element->previous->next : list->head) = element;
    (before != nullptr ? before->previous : list->tail) = element;
    ++list->count;
}

CRoomLayerInstanceElement* InstanceElementOf(CRoomLayerState* state, int32_t instanceId)
{
    return IntHashMap_Get(&state->instanceIdMap, instanceId);
}

// An instance element whose instance is in the room's deactivated list.
bool HoldsDeactivated(const CRoomLayerElement* element)
{
    if (element->kind != kLayerElementInstance)
        return false;
    const CInstance* instance = static_cast<const CRoomLayerInstanceElement*>(element)->instance;
    return instance != nullptr && InDeactivatedList(instance);
}

bool HoldsActive(const CRoomLayerElement* element)
{
    return element->kind == kLayerElementInstance && !HoldsDeactivated(element);
}

// Folds `from` into `into` (both in the room's list): its elements in three
// runs (leading active instance elements, the rest, trailing deactivated
// instance elements) each to the place of its kind in `into`; `from` goes
// back to the pool.
void MergeInto(CRoom* room, CRoomLayerState* state, CRoomLayer* from, CRoomLayer* into)
{
    std::vector<CRoomLayerElement*> all;
    all.reserve(static_cast<size_t>(from->elements.count > 0 ? from->elements.count : 0));
    for (CRoomLayerElement* element = from->elements.head; element != nullptr; element = element->next)
        all.push_back(element);
    size_t lead = 0;
    while (lead < all.size() && HoldsActive(all[lead]))
        ++lead;
    size_t trail = all.size();
    while (trail > lead && HoldsDeactivated(all[trail - 1]))
        --trail;

    CRoomLayerElement* lastActive = nullptr;
    CRoomLayerElement* firstDeactivated = nullptr;
    for (CRoomLayerElement* element = into->elements.head; element != nullptr; element = element->next) {
        if (HoldsActive(element))
            lastActive = element;
        if (firstDeactivated == nullptr && HoldsDeactivated(element))
            firstDeactivated = element;
    }
    CRoomLayerElement* const oldHead = into->elements.head;
    CRoomLayerElement* const middleBefore = lastActive != nullptr ? lastActive->next : oldHead;

    from->elements = CRoomLayerElementList{};
    for (CRoomLayerElement* element : all) {
        element->layer = into;
        element->next = nullptr;
        element->previous = nullptr;
        if (element->kind == kLayerElementInstance) {
            CInstance* instance = static_cast<CRoomLayerInstanceElement*>(element)->instance;
            if (instance != nullptr)
                instance->m_layerID = into->id;
        }
    }
    CRoomLayerElementList* list = &into->elements;
    for (size_t i = 0; i < lead; ++i)
        InsertElementBefore(list, all[i], oldHead);
    for (size_t i = lead; i < trail; ++i)
        InsertElementBefore(list, all[i], middleBefore);
    for (size_t i = trail; i < all.size(); ++i)
        InsertElementBefore(list, all[i], firstDeactivated);

    UnlinkLayer(state, from);
    IntHashMap_Remove(&state->layerIdMap, from->id);
    LayerPool_Return(from);
    (void)room;
}

} // namespace

void RoomLayers_FreeRoom(CRoom* room) { RoomLayers_ClearRoom(room); }

void RoomLayers_FreeAll()
{
    RoomLayers_ClearRoom(g_CurrentRoom);
    if (g_CurrentRoom != nullptr) {
        RoomLayerIdMap_Init(&g_CurrentRoom->m_layers.layerIdMap);
        RoomElementIdMap_Init(&g_CurrentRoom->m_layers.elementIdMap);
        RoomInstanceElementMap_Init(&g_CurrentRoom->m_layers.instanceIdMap);
    }
    RoomLayers_ResetIds();
}


int32_t RoomLayers_TruncatedDepth(float depth)
{
    const double truncated = std::trunc(static_cast<double>(depth));
    if (std::isnan(truncated))
        return 0;
    if (truncated >= 2147483647.0)
        return INT32_MAX;
    if (truncated <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(truncated);
}

CRoomLayer* RoomLayers_CreateDynamicLayer(CRoom* room, int32_t depth)
{
    CRoomLayer* layer = LayerPool_Take();
    layer->id = RoomLayers_NextRuntimeLayerId();
    layer->depth = depth;
    layer->dynamic = true;
    if (room != nullptr)
        RoomLayers_InsertLayerByDepth(room, layer);
    return layer;
}

void RoomLayers_PlaceInstance(CRoom* room, CInstance* instance)
{
    if (room == nullptr || instance == nullptr || instance->HasFlag(kInstFlagOnLayer))
        return;
    CRoomLayer* layer = instance->m_layerID != -1 ? RoomLayers_LayerById(room, instance->m_layerID) : nullptr;
    if (layer == nullptr) {
        const int32_t depth = RoomLayers_TruncatedDepth(instance->i_depth);
        layer = RoomLayers_LayerAtDepth(room, depth, true);
        if (layer == nullptr)
            layer = RoomLayers_CreateDynamicLayer(room, depth);
    }
    RoomLayers_AddInstanceToLayer(room, layer, instance);
}

void RoomLayers_AddInstanceToLayer(CRoom* room, CRoomLayer* layer, CInstance* instance)
{
    CRoomLayerState* state = RoomLayers_State(room);
    if (state == nullptr || layer == nullptr || instance == nullptr || instance->HasFlag(kInstFlagOnLayer))
        return;
    CRoomLayerInstanceElement* element = InstanceElementOf(state, instance->i_id);
    bool isNew = false;
    if (element == nullptr) {
        element = InstanceElementPool_Take();
        element->id = RoomLayers_NextElementId();
        element->instanceId = instance->i_id;
        isNew = true;
    } else if (element->instance != nullptr) {
        DebugConsole->Output("Attempting to add instance %d multiple times to a layer\n", instance->i_id);
        return;
    }
    element->instance = instance;
    instance->m_Instflags |= kInstFlagOnLayer;
    instance->m_layerID = layer->id;
    instance->i_depth = static_cast<float>(layer->depth);
    element->created = true;
    if (isNew) {
        RoomLayers_LinkElement(room, layer, element, InDeactivatedList(instance));
        return;
    }
    // A kept element lying in another layer (one made for the instance's id
    // while the instance joins a layer by name) moves with it, so that the
    // instance's layer id and its element agree.
    if (element->layer != layer) {
        if (element->layer != nullptr)
            UnlinkElement(&element->layer->elements, element);
        element->layer = nullptr;
        if (instance->HasFlag(kInstFlagDeactivated)) {
            InsertElementBefore(&layer->elements, element, nullptr);
        } else {
            InsertElementBefore(&layer->elements, element, layer->elements.head);
        }
        element->layer = layer;
        return;
    }
    if (instance->HasFlag(kInstFlagDeactivated)) {
        UnlinkElement(&layer->elements, element);
        InsertElementBefore(&layer->elements, element, nullptr);
    }
}

void RoomLayers_RemoveInstance(CRoom* room, CInstance* instance)
{
    if (room == nullptr || instance == nullptr || !instance->HasFlag(kInstFlagOnLayer))
        return;
    if (CRoomLayer* layer = RoomLayers_LayerById(room, instance->m_layerID)) {
        RoomLayers_RemoveInstanceFromLayer(room, layer, instance);
        return;
    }
    instance->m_Instflags &= ~kInstFlagOnLayer;
    instance->m_layerID = -1;
}

void RoomLayers_RemoveInstanceFromLayer(CRoom* room, CRoomLayer* layer, CInstance* instance)
{
    CRoomLayerState* state = RoomLayers_State(room);
    if (state == nullptr || layer == nullptr || instance == nullptr || !instance->HasFlag(kInstFlagOnLayer))
        return;
    CRoomLayerInstanceElement* element = InstanceElementOf(state, instance->i_id);
    if (element == nullptr || element->layer == nullptr)
        return;
    if (element->layer != layer) {
        DebugConsole->Output("Layer system integrity compromised, instance %d not on layer %d\n", instance->i_id,
                             layer->id);
        return;
    }
    IntHashMap_Remove(&state->elementIdMap, element->id);
    IntHashMap_Remove(&state->instanceIdMap, instance->i_id);
    UnlinkElement(&layer->elements, element);
    if (state->elementCache == element)
        state->elementCache = nullptr;
    ElementPool_Return(element);
    instance->m_Instflags &= ~kInstFlagOnLayer;
    instance->m_layerID = -1;
    if (layer->dynamic && layer->elements.count == 0)
        RoomLayers_RemoveLayer(room, layer->id);
}

void RoomLayers_ReorderInstance(CRoom* room, CInstance* instance)
{
    CRoomLayerState* state = RoomLayers_State(room);
    if (state == nullptr || instance == nullptr || !instance->HasFlag(kInstFlagOnLayer))
        return;
    CRoomLayer* layer = RoomLayers_LayerById(room, instance->m_layerID);
    CRoomLayerInstanceElement* element = InstanceElementOf(state, instance->i_id);
    if (layer == nullptr || element == nullptr || element->layer == nullptr)
        return;
    UnlinkElement(&element->layer->elements, element);
    element->layer = layer;
    InsertElementBefore(&layer->elements, element,
                        instance->HasFlag(kInstFlagDeactivated) ? nullptr : layer->elements.head);
}

void RoomLayers_InstanceDepthChanged(CRoom* room, CInstance* instance)
{
    if (room == nullptr || instance == nullptr || !instance->HasFlag(kInstFlagOnLayer))
        return;
    CRoomLayer* layer = RoomLayers_LayerById(room, instance->m_layerID);
    if (layer == nullptr)
        return;
    const int32_t depth = RoomLayers_TruncatedDepth(instance->i_depth);
    if (depth == layer->depth)
        return;
    const float difference = instance->i_depth - static_cast<float>(layer->depth);
    if (std::fabs(static_cast<double>(difference)) < 20.0 && layer->dynamic && layer->elements.count == 1) {
        const CRoomLayerElement* only = layer->elements.head;
        if (only->kind == kLayerElementInstance &&
            static_cast<const CRoomLayerInstanceElement*>(only)->instance == instance)
            RoomLayers_SetLayerDepth(room, layer, depth, true);
        return;
    }
    RoomLayers_RemoveInstanceFromLayer(room, layer, instance);
    instance->m_layerID = -1;
    RoomLayers_PlaceInstance(room, instance);
}

void RoomLayers_SetLayerDepth(CRoom* room, CRoomLayer* layer, int32_t depth, bool merge)
{
    CRoomLayerState* state = RoomLayers_State(room);
    if (state == nullptr || layer == nullptr || layer->depth == depth)
        return;
    const int32_t old = layer->depth;
    layer->depth = depth;
    const bool mayMerge = merge && layer->dynamic;
    if (depth < old) {
        for (CRoomLayer* at = layer->previous;; at = at->previous) {
            if (at == nullptr) {
                UnlinkLayer(state, layer);
                InsertLayerBefore(state, layer, state->head);
                return;
            }
            if (at->depth < depth) {
                if (at != layer->previous) {
                    UnlinkLayer(state, layer);
                    InsertLayerAfter(state, layer, at);
                }
                return;
            }
            if (mayMerge && at->depth == depth && at->dynamic) {
                MergeInto(room, state, layer, at);
                return;
            }
        }
    }
    for (CRoomLayer* at = layer->next;; at = at->next) {
        if (at == nullptr) {
            UnlinkLayer(state, layer);
            InsertLayerBefore(state, layer, nullptr);
            return;
        }
        if (at->depth > depth) {
            if (at != layer->next) {
                UnlinkLayer(state, layer);
                InsertLayerBefore(state, layer, at);
            }
            return;
        }
        if (mayMerge && at->depth == depth && at->dynamic) {
            MergeInto(room, state, layer, at);
            return;
        }
    }
}
