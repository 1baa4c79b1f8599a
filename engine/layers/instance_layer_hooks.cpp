#include "engine/layers/instance_layer_hooks.h"

#include <cstdint>

#include "engine/layers/layer_elements.h"
#include "engine/layers/layer_step.h"
#include "engine/layers/room_layers.h"
#include "engine/world/instance.h"
#include "engine/world/room_hooks.h"

namespace {

bool AddToLayerById(CRoom* room, int32_t layerId, CInstance* instance)
{
    CRoomLayer* layer = RoomLayers_LayerById(room, layerId);
    if (layer == nullptr)
        return false;
    RoomLayers_AddInstanceToLayer(room, layer, instance);
    return true;
}

bool LayerIdByName(CRoom* room, const char* name, int32_t* layerId)
{
    const CRoomLayer* layer = RoomLayers_LayerByName(room, name);
    if (layer == nullptr)
        return false;
    *layerId = layer->id;
    return true;
}

int32_t LayerKind(CRoom* room, int32_t layerId)
{
    const CRoomLayer* layer = RoomLayers_LayerById(room, layerId);
    if (layer == nullptr)
        return kLayerKindNone;
    return layer->dynamic ? kLayerKindDynamic : kLayerKindPlain;
}

const char* LayerName(CRoom* room, int32_t layerId)
{
    const CRoomLayer* layer = RoomLayers_LayerById(room, layerId);
    return layer != nullptr && !layer->dynamic ? layer->name : nullptr;
}

void PlaceOnNamedLayer(CRoom* room, CInstance* instance, const char* name)
{
    if (room == nullptr || instance == nullptr)
        return;
    if (name == nullptr || name[0] == '\0') {
        RoomLayers_PlaceInstance(room, instance);
        return;
    }
    CRoomLayer* layer = RoomLayers_LayerByName(room, name);
    if (layer == nullptr)
        layer = RoomLayers_CreateLayer(room, RoomLayers_TruncatedDepth(instance->i_depth), name);
    RoomLayers_AddInstanceToLayer(room, layer, instance);
}

} // namespace

void InstanceLayers_InstallHooks()
{
    g_RoomLayerHooks.placeInstance = RoomLayers_PlaceInstance;
    g_RoomLayerHooks.removeInstance = RoomLayers_RemoveInstance;
    g_RoomLayerHooks.reorderInstance = RoomLayers_ReorderInstance;
    g_RoomLayerHooks.instanceDepthChanged = RoomLayers_InstanceDepthChanged;
    g_RoomLayerHooks.addInstanceToLayer = AddToLayerById;
    g_RoomLayerHooks.instanceLayerId = RoomLayers_InstanceLayerId;
    g_RoomLayerHooks.layerIdByName = LayerIdByName;
    g_RoomLayerHooks.layerKind = LayerKind;
    g_RoomLayerHooks.layerName = LayerName;
    g_RoomLayerHooks.placeOnNamedLayer = PlaceOnNamedLayer;
    g_RoomLayerHooks.updateLayers = RoomLayers_UpdateRoom;
}
