#include "engine/world/asset_names.h"

#include "engine/sprites/sprite_table.h"
#include "engine/vm/script_table.h"
#include "engine/world/objects.h"
#include "engine/world/room_table.h"
#include "engine/world/timelines.h"

namespace {

constexpr int32_t kAssetKindCount = 14;
AssetNameReader g_nameReaders[kAssetKindCount] = {};

} // namespace

void Asset_SetNameReader(int32_t kind, AssetNameReader reader)
{
    if (kind >= 0 && kind < kAssetKindCount)
        g_nameReaders[kind] = reader;
}

const char* Asset_GetName(int32_t index, int32_t kind)
{
    switch (kind) {
    case ASSET_OBJECT:
        return Object_Exists(index) ? Object_GetName(index) : nullptr;
    case ASSET_SPRITE:
        return Sprite_IsValid(index) ? Sprite_GetName(index) : nullptr;
    case ASSET_TIMELINE:
        return TimeLine_Exists(index) ? TimeLine_GetName(index) : nullptr;
    case ASSET_ROOM:
        return Room_Exists(index) ? Room_GetName(index) : nullptr;
    case ASSET_SCRIPT:
        return Script_Exists(index) ? Script_GetName(index) : nullptr;
    default:
        if (kind >= 0 && kind < kAssetKindCount && g_nameReaders[kind] != nullptr)
            return g_nameReaders[kind](index);
        return nullptr;
    }
}
