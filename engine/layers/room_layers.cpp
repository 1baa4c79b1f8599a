#include "engine/layers/room_layers.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/layers/layer_elements.h"
#include "engine/platform/console.h"
#include "engine/world/instance.h"
#include "engine/world/room.h"

namespace {

// What the least flush remembers between calls, per room: the instances
// last placed as deactivated.
struct RoomLayerEntry {
    CRoomLayerState& state;
    std::unordered_set<int32_t>& placedDeactivated;
};

std::unordered_map<const CRoom*, std::unordered_set<int32_t>> g_placedDeactivated;

// Toward zero, saturated; NaN is 0.
int32_t TruncatedDepth(float depth)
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

// Element list links.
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

CRoomLayerInstanceElement* AsInstanceElement(CRoomLayerElement* element)
{
    return element != nullptr && element->kind == kLayerElementInstance ? static_cast<CRoomLayerInstanceElement*>(element)
                                                                       : nullptr;
}

CRoomLayerInstanceElement* InstanceElement(CRoomLayerState* state, int32_t instanceId)
{
    return IntHashMap_Get(&state->instanceIdMap, instanceId);
}

// Active instance elements at the head, deactivated ones (at end) at the
// tail, anything else after the leading run of active instance elements.
void LinkElement(CRoomLayerState* state, CRoomLayer* layer, CRoomLayerElement* element, bool atEnd)
{
    CRoomLayerElementList* list = &layer->elements;
    if (atEnd) {
        InsertElementBefore(list, element, nullptr);
    } else if (element->kind == kLayerElementInstance) {
        InsertElementBefore(list, element, list->head);
    } else {
        CRoomLayerElement* passed = nullptr;
        for (CRoomLayerElement* at = list->head; at != nullptr; at = at->next) {
            const CRoomLayerInstanceElement* instanceElement = AsInstanceElement(at);
            if (instanceElement == nullptr ||
                (instanceElement->instance != nullptr && instanceElement->instance->HasFlag(kInstFlagDeactivated)))
                break;
            passed = at;
        }
        InsertElementBefore(list, element, passed != nullptr ? passed->next : list->head);
    }
    element->layer = layer;
    IntHashMap_Insert(&state->elementIdMap, element->id, element);
    if (CRoomLayerInstanceElement* instanceElement = AsInstanceElement(element))
        IntHashMap_Insert(&state->instanceIdMap, instanceElement->instanceId, instanceElement);
}

// Takes an element out of its layer and the maps and frees it, without
// reading its instance (which may be gone).
void DropElement(CRoomLayerState* state, CRoomLayerElement* element)
{
    if (element->layer != nullptr)
        UnlinkElement(&element->layer->elements, element);
    IntHashMap_Remove(&state->elementIdMap, element->id);
    if (CRoomLayerInstanceElement* instanceElement = AsInstanceElement(element)) {
        if (InstanceElement(state, instanceElement->instanceId) == instanceElement)
            IntHashMap_Remove(&state->instanceIdMap, instanceElement->instanceId);
    }
    if (state->elementCache == element)
        state->elementCache = nullptr;
    ElementPool_Return(element);
}

void FreeLayer(CRoomLayerState* state, CRoomLayer* layer)
{
    UnlinkLayer(state, layer);
    IntHashMap_Remove(&state->layerIdMap, layer->id);
    LayerPool_Return(layer);
}

// The element goes; so does its layer when that was dynamic and is now
// empty.
void DropElementAndEmptyLayer(CRoomLayerState* state, CRoomLayerElement* element)
{
    CRoomLayer* layer = element->layer;
    DropElement(state, element);
    if (layer != nullptr && layer->dynamic && layer->elements.count == 0)
        FreeLayer(state, layer);
}

void MergeInto(CRoomLayerState* state, CRoomLayer* from, CRoomLayer* into)
{
    std::vector<CRoomLayerElement*> leading;
    std::vector<CRoomLayerElement*> middle;
    std::vector<CRoomLayerElement*> trailing;
    std::vector<CRoomLayerElement*> all;
    for (CRoomLayerElement* element = from->elements.head; element != nullptr; element = element->next)
        all.push_back(element);
    auto deactivatedInstance = [](const CRoomLayerElement* element) {
        const auto* instanceElement = AsInstanceElement(const_cast<CRoomLayerElement*>(element));
        return instanceElement != nullptr && instanceElement->instance != nullptr &&
               InDeactivatedList(instanceElement->instance);
    };
    auto activeInstance = [&](const CRoomLayerElement* element) {
        return element->kind == kLayerElementInstance && !deactivatedInstance(element);
    };
    size_t lead = 0;
    while (lead < all.size() && activeInstance(all[lead]))
        ++lead;
    size_t trail = all.size();
    while (trail > lead && deactivatedInstance(all[trail - 1]))
        --trail;
    leading.assign(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(lead));
    middle.assign(all.begin() + static_cast<std::ptrdiff_t>(lead), all.begin() + static_cast<std::ptrdiff_t>(trail));
    trailing.assign(all.begin() + static_cast<std::ptrdiff_t>(trail), all.end());

    CRoomLayerElement* lastActive = nullptr;
    CRoomLayerElement* firstDeactivated = nullptr;
    for (CRoomLayerElement* element = into->elements.head; element != nullptr; element = element->next) {
        if (activeInstance(element))
            lastActive = element;
        if (firstDeactivated == nullptr && deactivatedInstance(element))
            firstDeactivated = element;
    }
    CRoomLayerElement* const oldHead = into->elements.head;
    from->elements = CRoomLayerElementList{};
    for (CRoomLayerElement* element : all) {
        element->layer = into;
        element->next = nullptr;
        element->previous = nullptr;
        if (CRoomLayerInstanceElement* instanceElement = AsInstanceElement(element)) {
            if (instanceElement->instance != nullptr)
                instanceElement->instance->m_layerID = into->id;
        }
    }
    CRoomLayerElementList* list = &into->elements;
    for (CRoomLayerElement* element : leading)
        InsertElementBefore(list, element, oldHead);
    CRoomLayerElement* middleBefore = lastActive != nullptr ? lastActive->next : oldHead;
    for (CRoomLayerElement* element : middle)
        InsertElementBefore(list, element, middleBefore);
    for (CRoomLayerElement* element : trailing)
        InsertElementBefore(list, element, firstDeactivated);
    FreeLayer(state, from);
}

} // namespace

void RoomLayers_FreeRoom(CRoom* room)
{
    RoomLayers_ClearRoom(room);
    g_placedDeactivated.erase(room);
}

void RoomLayers_FreeAll()
{
    RoomLayers_ClearRoom(g_CurrentRoom);
    if (g_CurrentRoom != nullptr) {
        RoomLayerIdMap_Init(&g_CurrentRoom->m_layers.layerIdMap);
        RoomElementIdMap_Init(&g_CurrentRoom->m_layers.elementIdMap);
        RoomInstanceElementMap_Init(&g_CurrentRoom->m_layers.instanceIdMap);
    }
    g_placedDeactivated.clear();
    RoomLayers_ResetIds();
}

CRoomLayer* RoomLayers_CreateDynamicLayer(CRoom* room, int32_t depth)
{
    CRoomLayerState* state = RoomLayers_State(room);
    if (state == nullptr)
        return nullptr;  // nothing would own it
    CRoomLayer* layer = LayerPool_Take();
    layer->id = RoomLayers_NextRuntimeLayerId();
    layer->depth = depth;
    layer->dynamic = true;
    CRoomLayer* before = state->head;
    while (before != nullptr && before->depth <= depth)
        before = before->next;
    InsertLayerBefore(state, layer, before);
    IntHashMap_Insert(&state->layerIdMap, layer->id, layer);
    return layer;
}

void RoomLayers_PlaceInstance(CRoom* room, CInstance* instance)
{
    if (room == nullptr || instance == nullptr || instance->HasFlag(kInstFlagOnLayer))
        return;
    CRoomLayer* layer = instance->m_layerID != -1 ? RoomLayers_LayerById(room, instance->m_layerID) : nullptr;
    if (layer == nullptr) {
        const int32_t depth = TruncatedDepth(instance->i_depth);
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
    CRoomLayerInstanceElement* element = InstanceElement(state, instance->i_id);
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
        LinkElement(state, layer, element, InDeactivatedList(instance));
    } else if (instance->HasFlag(kInstFlagDeactivated) && element->layer != nullptr) {
        UnlinkElement(&element->layer->elements, element);
        InsertElementBefore(&element->layer->elements, element, nullptr);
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
    CRoomLayerInstanceElement* element = InstanceElement(state, instance->i_id);
    if (element == nullptr || element->layer == nullptr)
        return;
    if (element->layer != layer) {
        DebugConsole->Output("Layer system integrity compromised, instance %d not on layer %d\n", instance->i_id,
                             layer->id);
        return;
    }
    DropElement(state, element);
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
    CRoomLayerInstanceElement* element = InstanceElement(state, instance->i_id);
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
    const int32_t depth = TruncatedDepth(instance->i_depth);
    if (depth == layer->depth)
        return;
    const float difference = instance->i_depth - static_cast<float>(layer->depth);
    if (std::fabs(static_cast<double>(difference)) < 20.0 && layer->dynamic && layer->elements.count == 1) {
        const CRoomLayerInstanceElement* only = AsInstanceElement(layer->elements.head);
        if (only != nullptr && only->instance == instance)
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
                MergeInto(state, layer, at);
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
            MergeInto(state, layer, at);
            return;
        }
    }
}

void RoomLayers_SyncRoom(CRoom* room)
{
    if (room == nullptr)
        return;
    RoomLayerEntry entryOfRoom{room->m_layers, g_placedDeactivated[room]};
    RoomLayerEntry* entry = &entryOfRoom;
    CRoomLayerState* state = &entry->state;
    std::unordered_set<const CRoomLayerElement*> seen;
    for (RoomInstanceList* list : {&room->m_Active, &room->m_Deactive}) {
        for (CInstance* instance = list->m_pFirst; instance != nullptr; instance = instance->m_pNext) {
            CRoomLayerInstanceElement* element = InstanceElement(state, instance->i_id);
            const bool bound = element != nullptr && element->instance == instance && element->layer != nullptr &&
                               instance->HasFlag(kInstFlagOnLayer);
            if (bound) {
                RoomLayers_InstanceDepthChanged(room, instance);
            } else {
                // Marked as on a layer of another room (a carried or copied
                // instance): it is on none of ours.
                instance->m_Instflags &= ~kInstFlagOnLayer;
                if (element != nullptr)
                    DropElementAndEmptyLayer(state, element);
                RoomLayers_PlaceInstance(room, instance);
            }
            element = InstanceElement(state, instance->i_id);
            if (element == nullptr)
                continue;
            seen.insert(element);
            const bool deactivated = InDeactivatedList(instance);
            const bool wasDeactivated = entry->placedDeactivated.count(instance->i_id) != 0;
            if (bound && deactivated != wasDeactivated && element->layer != nullptr) {
                UnlinkElement(&element->layer->elements, element);
                InsertElementBefore(&element->layer->elements, element,
                                    deactivated ? nullptr : element->layer->elements.head);
            }
            if (deactivated)
                entry->placedDeactivated.insert(instance->i_id);
            else
                entry->placedDeactivated.erase(instance->i_id);
        }
    }
    std::vector<CRoomLayerElement*> gone;
    for (int32_t i = 0; state->instanceIdMap.entries != nullptr && i < state->instanceIdMap.capacity; ++i) {
        CRoomLayerInstanceElement* element = state->instanceIdMap.entries[static_cast<size_t>(i)].value;
        if (state->instanceIdMap.entries[static_cast<size_t>(i)].hash != 0 && seen.count(element) == 0)
            gone.push_back(element);
    }
    for (CRoomLayerElement* element : gone) {
        entry->placedDeactivated.erase(static_cast<CRoomLayerInstanceElement*>(element)->instanceId);
        DropElementAndEmptyLayer(state, element);
    }
}
