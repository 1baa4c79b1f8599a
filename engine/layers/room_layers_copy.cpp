#include "engine/layers/room_layers_copy.h"

#include "engine/world/room.h"

void RoomLayers_CopyRoom(CRoom* destination, const CRoom* source)
{
    (void)destination;
    (void)source;
}
