// Tile map words: resizing keeps the overlapping rectangle, bounds odd sizes
// and refuses a word count past the index range; words and names inside the
// loaded game data are never freed or written.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/datafile/game_file.h"
#include "engine/world/room_layer_pools.h"

namespace {

std::vector<uint32_t> Words(const CRoomLayerTilemapElement& map)
{
    return std::vector<uint32_t>(map.tiles, map.tiles + static_cast<size_t>(map.width) * map.height);
}

struct ResizeCase {
    const char* name;
    int32_t w, h;
    int32_t wantW, wantH;
    std::vector<uint32_t> want;
};

TEST(TilemapWordsTest, ResizeKeepsTheOverlapAndZeroesTheRest)
{
    // 3 x 2: row 0 is 1 2 3, row 1 is 4 5 6.
    const ResizeCase cases[] = {
        {"3 x 2 to 2 x 3", 2, 3, 2, 3, {1, 2, 4, 5, 0, 0}},
        {"same size: untouched", 3, 2, 3, 2, {1, 2, 3, 4, 5, 6}},
        {"wider", 4, 1, 4, 1, {1, 2, 3, 0}},
        {"sizes below 1 become 1", 0, -7, 1, 1, {1}},
        {"a word count past the index range: unchanged", 0x10000, 0x10000, 3, 2, {1, 2, 3, 4, 5, 6}},
    };
    for (const ResizeCase& c : cases) {
        SCOPED_TRACE(c.name);
        CRoomLayerTilemapElement* map = TilemapElementPool_Take();
        auto words = std::make_unique<uint32_t[]>(6);
        for (uint32_t i = 0; i < 6; ++i)
            words[i] = i + 1;
        map->SetOwnedTiles(std::move(words), 3, 2);
        map->Resize(c.w, c.h);
        EXPECT_EQ(map->width, c.wantW);
        EXPECT_EQ(map->height, c.wantH);
        EXPECT_EQ(Words(*map), c.want);
        ElementPool_Return(map);
    }
}

TEST(TilemapWordsTest, WordsAndNamesInTheGameDataAreNeverFreedOrWritten)
{
    g_GameData.bytes.assign(64, 0);
    const uint32_t stored[] = {9, 8, 7, 6};
    std::memcpy(g_GameData.bytes.data() + 16, stored, sizeof stored);
    std::memcpy(g_GameData.bytes.data() + 40, "data", 5);
    auto* inData = reinterpret_cast<uint32_t*>(g_GameData.bytes.data() + 16);
    EXPECT_TRUE(GameFile_ContainsPointer(inData));
    EXPECT_FALSE(GameFile_ContainsPointer(stored));
    EXPECT_FALSE(GameFile_ContainsPointer(g_GameData.bytes.data() + 64)) << "one past the end";

    CRoomLayerTilemapElement* map = TilemapElementPool_Take();
    map->tiles = inData;
    map->width = 2;
    map->height = 2;
    map->Resize(3, 2);
    EXPECT_EQ(Words(*map), (std::vector<uint32_t>{9, 8, 0, 7, 6, 0}));
    EXPECT_EQ(std::memcmp(inData, stored, sizeof stored), 0);
    ElementPool_Return(map);
    CRoomLayerTilemapElement* kept = TilemapElementPool_Take();
    kept->tiles = inData;
    ElementPool_Return(kept);

    CRoomLayer* layer = LayerPool_Take();
    layer->SetDataName(reinterpret_cast<const char*>(g_GameData.bytes.data() + 40));
    LayerPool_Return(layer);
    EXPECT_STREQ(reinterpret_cast<const char*>(g_GameData.bytes.data() + 40), "data");
    EXPECT_EQ(layer->name, nullptr);
    g_GameData.bytes.clear();
}

} // namespace
