// The asset kinds and the name of an asset by index and kind. Least form:
// objects, rooms and scripts have names; every other kind gives null until
// its table exists.
// May call: the objects table, the room table, the script table.
#pragma once

#include <cstdint>

enum AssetKind : int32_t {
    ASSET_OBJECT = 0,
    ASSET_SPRITE = 1,
    ASSET_SOUND = 2,
    ASSET_ROOM = 3,
    ASSET_BACKGROUND = 4,
    ASSET_PATH = 5,
    ASSET_SCRIPT = 6,
    ASSET_FONT = 7,
    ASSET_TIMELINE = 8,
    ASSET_TILESET = 9,
    ASSET_SHADER = 10,
    ASSET_SEQUENCE = 11,
    ASSET_ANIMCURVE = 12,
    ASSET_PARTICLESYSTEM = 13,
};

// Null when the kind is unknown or the index names no asset of it. Scripts
// may be given as index or index + 100000; their names lose "vsl_Script_".
const char* Asset_GetName(int32_t index, int32_t kind);
