// Least form of the layer records of a saved room: a save is written with
// no layers, and a layer record read from a save is walked field by field,
// every count and tilemap size checked against the bytes left, and dropped
// (the restored room builds no layer records from it). A loaded instance
// keeps no layer of the save: it is placed afresh on its room's layers, by
// its depth.
// May call: the saved-value reader.
#pragma once

#include <cstdint>

class CInstance;
class CRoom;
class SaveReader;

// False (the reader holding the message) for a short or damaged record.
bool RoomLayers_ReadLayer(SaveReader& reader);
void SavedLayers_PlaceInstance(CRoom* room, CInstance* instance);
