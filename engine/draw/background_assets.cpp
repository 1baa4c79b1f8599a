// The background table's start-up wiring: the BGND reader and the names
// of asset kinds 4 and 9 (both are the one table), by index and by name.
#include "engine/draw/background_draw.h"

#include "engine/datafile/chunk_table.h"
#include "engine/sprites/background_table.h"
#include "engine/world/asset_names.h"

namespace {

const char* BackgroundAssetName(int32_t index) { return Background_Exists(index) ? Background_GetName(index) : nullptr; }

} // namespace

void Background_InstallChunkReader()
{
    Chunk_SetReader("BGND", Background_LoadChunk, Background_FreeAll);
    Asset_SetNameReader(ASSET_BACKGROUND, BackgroundAssetName);
    Asset_SetNameReader(ASSET_TILESET, BackgroundAssetName);
    Asset_SetNameFinder(ASSET_BACKGROUND, Background_Find);
}
