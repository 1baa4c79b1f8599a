// The asset kinds and the name of an asset by index and kind, read from the
// table that owns the kind: objects, sprites, sounds, rooms, paths, scripts,
// timelines and shaders here; the tables this layer cannot reach (fonts,
// backgrounds and tile sets, sequences, animation curves, particle systems)
// through a name reader and a name finder their owner installs at start-up.
// A kind whose owner has installed nothing names nothing.
// May call: the objects, sprite, sound, room, path, script, timeline and
// shader tables, the installed readers and finders.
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

constexpr int32_t kAssetKindCount = 14;
// The ref type tag of an asset handle: this plus the kind.
constexpr int32_t kAssetRefTypeBase = 0x1000000;

// Null when the kind is unknown or the index names no asset of it. Scripts
// may be given as index or index + 100000; their names lose "vsl_Script_".
// Backgrounds and tile sets (kinds 4 and 9) are one table.
const char* Asset_GetName(int32_t index, int32_t kind);

// The name of an index of one kind, null when it names nothing.
using AssetNameReader = const char* (*)(int32_t index);
// The index of the first asset of one kind with exactly this name, or -1.
using AssetNameFinder = int32_t (*)(const char* name);
// Installs (or with null removes) the reader of a kind the tables here do
// not hold; kinds outside 0 to 13 are ignored. Kind 9 reads kind 4's.
void Asset_SetNameReader(int32_t kind, AssetNameReader reader);
// Installs (or with null removes) the finder of such a kind, likewise.
void Asset_SetNameFinder(int32_t kind, AssetNameFinder finder);
// The installed finder's answer for the kind; -1 when none is installed.
int32_t Asset_FindInstalled(int32_t kind, const char* name);
