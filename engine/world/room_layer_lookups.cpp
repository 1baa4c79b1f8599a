#include "engine/world/room_layer_lookups.h"

#include <strings.h>

#include "engine/world/room.h"
#include "engine/world/room_layer_pools.h"
#include "engine/world/room_table.h"

CRoomLayerState* RoomLayers_State(CRoom* room) { return room != nullptr ? &room->m_layers : nullptr; }

CRoomLayer* RoomLayers_LayerById(CRoom* room, int32_t layerId)
{
    return room != nullptr ? IntHashMap_Get(&room->m_layers.layerIdMap, layerId) : nullptr;
}

CRoomLayerElement* RoomLayers_ElementById(CRoom* room, int32_t elementId, CRoomLayer** layerOut)
{
    CRoomLayerElement* element = nullptr;
    if (room != nullptr) {
        CRoomLayerState& state = room->m_layers;
        if (state.elementCache != nullptr && state.elementCache->id == elementId) {
            element = state.elementCache;
        } else {
            element = IntHashMap_Get(&state.elementIdMap, elementId);
            state.elementCache = element;
        }
    }
    if (layerOut != nullptr)
        *layerOut = element != nullptr ? element->layer : nullptr;
    return element;
}

CRoomLayer* RoomLayers_LayerByName(CRoom* room, const char* name)
{
    if (room == nullptr || name == nullptr)
        return nullptr;
    for (CRoomLayer* layer = room->m_layers.head; layer != nullptr; layer = layer->next) {
        if (layer->name != nullptr && strcasecmp(layer->name, name) == 0)
            return layer;
    }
    return nullptr;
}

CRoomLayer* RoomLayers_LayerAtDepth(CRoom* room, int32_t depth, bool dynamicOnly)
{
    for (CRoomLayer* layer = room != nullptr ? room->m_layers.head : nullptr; layer != nullptr; layer = layer->next) {
        if (layer->depth > depth)
            break;
        if (layer->depth == depth && (!dynamicOnly || layer->dynamic))
            return layer;
    }
    return nullptr;
}

int32_t RoomLayers_InstanceLayerId(CRoom* room, int32_t instanceId)
{
    if (room == nullptr)
        return -1;
    const CRoomLayerInstanceElement* element = IntHashMap_Get(&room->m_layers.instanceIdMap, instanceId);
    return element != nullptr && element->layer != nullptr ? element->layer->id : -1;
}

CRoom* RoomLayers_TargetRoom()
{
    if (g_LayerTargetRoom == -1)
        return g_CurrentRoom;
    if (g_LayerTargetRoom >= 0 && static_cast<size_t>(g_LayerTargetRoom) < g_RunRooms.size()) {
        CRoom* live = g_RunRooms[static_cast<size_t>(g_LayerTargetRoom)].get();
        if (live != nullptr && live->m_persistent)
            return live;
    }
    CRoom* definition = Room_Get(g_LayerTargetRoom);
    return definition != nullptr ? definition : g_CurrentRoom;
}

CRoomLayerTilemapElement* RoomLayers_AsTilemap(CRoomLayerElement* element)
{
    return element != nullptr && element->kind == kLayerElementTilemapKind
               ? static_cast<CRoomLayerTilemapElement*>(element)
               : nullptr;
}

CRoomLayerInstanceElement* RoomLayers_AsInstance(CRoomLayerElement* element)
{
    return element != nullptr && element->kind == kLayerElementInstance
               ? static_cast<CRoomLayerInstanceElement*>(element)
               : nullptr;
}
