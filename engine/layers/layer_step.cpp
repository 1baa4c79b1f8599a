#include "engine/layers/layer_step.h"

#include "engine/layers/room_layers.h"

void RoomLayers_UpdateRoom(CRoom* room)
{
    CRoomLayerState* state = RoomLayers_State(room);
    if (state == nullptr)
        return;
    for (CRoomLayer* layer = state->head; layer != nullptr; layer = layer->next) {
        layer->x += layer->hspeed;
        layer->y += layer->vspeed;
    }
}
