// The asset kinds and the name of an asset by index and kind, read from the
// table that owns the kind: objects, sprites, rooms, scripts and timelines
// here; the tables of the layers above (fonts) through a name reader their
// owner installs at start-up. A kind whose table does not exist yet (sounds,
// backgrounds, paths, shaders, sequences, curves, particle systems) names
// nothing.
// May call: the objects, sprite, room, script and timeline tables, the
// installed readers.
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

// The name of an index of one kind, null when it names nothing.
using AssetNameReader = const char* (*)(int32_t index);
// Installs (or with null removes) the reader of a kind the tables here do
// not hold; kinds outside 0 to 13 are ignored.
void Asset_SetNameReader(int32_t kind, AssetNameReader reader);
