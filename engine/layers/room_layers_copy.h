// Copying a room's layers: the destination's layers are replaced by a deep
// copy of the source's, ids and order kept. Tile maps whose words still
// lie in the data image are decoded from their run-length form; owned words
// are copied. An overlong last run is reported on the runner console
// ("size mismatch got %d expected %d - sz=%d") and its extra words dropped.
// Main thread only. May call: the layer records, pools and element
// operations, layer script values, the tile run decoder, the consoles.
#pragma once

class CRoom;

// Nothing when either room is null. Called by the room copy before the
// destination's instances are made.
void RoomLayers_CopyRoom(CRoom* destination, const CRoom* source);
