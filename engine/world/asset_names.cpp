#include "engine/world/asset_names.h"

#include "engine/audio/sound_table.h"
#include "engine/paths/path_assets.h"
#include "engine/render/shader_table.h"
#include "engine/sprites/sprite_table.h"
#include "engine/vm/script_table.h"
#include "engine/world/objects.h"
#include "engine/world/room_table.h"
#include "engine/world/timelines.h"

namespace {

AssetNameReader g_nameReaders[kAssetKindCount] = {};
AssetNameFinder g_nameFinders[kAssetKindCount] = {};

// Tile sets share the background table's slots.
int32_t InstalledSlot(int32_t kind) { return kind == ASSET_TILESET ? ASSET_BACKGROUND : kind; }

} // namespace

void Asset_SetNameReader(int32_t kind, AssetNameReader reader)
{
    if (kind >= 0 && kind < kAssetKindCount)
        g_nameReaders[InstalledSlot(kind)] = reader;
}

void Asset_SetNameFinder(int32_t kind, AssetNameFinder finder)
{
    if (kind >= 0 && kind < kAssetKindCount)
        g_nameFinders[InstalledSlot(kind)] = finder;
}

int32_t Asset_FindInstalled(int32_t kind, const char* name)
{
    if (kind < 0 || kind >= kAssetKindCount || name == nullptr)
        return -1;
    AssetNameFinder finder = g_nameFinders[InstalledSlot(kind)];
    return finder != nullptr ? finder(name) : -1;
}

const char* Asset_GetName(int32_t index, int32_t kind)
{
    switch (kind) {
    case ASSET_OBJECT:
        return Object_Exists(index) ? Object_GetName(index) : nullptr;
    case ASSET_SPRITE:
        return Sprite_IsValid(index) ? Sprite_GetName(index) : nullptr;
    case ASSET_SOUND:
        return Sound_Exists(index) ? Sound_GetName(index) : nullptr;
    case ASSET_ROOM:
        return Room_Exists(index) ? Room_GetName(index) : nullptr;
    case ASSET_PATH:
        return Path_IsValid(index) ? Path_GetName(index) : nullptr;
    case ASSET_SCRIPT:
        return Script_Exists(index) ? Script_GetName(index) : nullptr;
    case ASSET_TIMELINE:
        return TimeLine_Exists(index) ? TimeLine_GetName(index) : nullptr;
    case ASSET_SHADER:
        return Shader_Exists(index) ? Shader_GetName(index) : nullptr;
    default:
        if (kind >= 0 && kind < kAssetKindCount && g_nameReaders[InstalledSlot(kind)] != nullptr)
            return g_nameReaders[InstalledSlot(kind)](index);
        return nullptr;
    }
}
