// Tilemap targets: which cells count, per-pixel tiles through their mirror,
// flip and rotation bits, tile sets without usable masks, and the probes.
#include <cmath>
#include <cstring>

#include "engine/world/tilemap_collision.h"
#include "tests/engine/world/game_builtins_fixture.h"

namespace {

constexpr int32_t kMapId = 7;
constexpr uint32_t kRotate3 = 3u << kTileRotationShift;

class TilemapTest : public GameBuiltinTest {
protected:
    void SetUp() override
    {
        GameBuiltinTest::SetUp();
        // The collision sprite: image 0 (never shown) all set, image 1 its
        // left half set.
        const std::vector<std::string> rows(8, "################....");
        std::vector<std::string> trimmed;
        for (const std::string& row : rows)
            trimmed.push_back(row.substr(0, 8) + "####....");
        m_precise = DrawnSprite(trimmed);
        m_boxSprite = SolidSprite(16, 8, 0);
        SetTileset(0, m_precise, 8);
    }

    void SetTileset(int32_t index, int32_t sprite, int32_t tileWidth)
    {
        auto tileset = std::make_unique<CBackground>();
        tileset->tileWidth = tileWidth;
        tileset->tileHeight = 8;
        tileset->framesPerTile = 1;
        tileset->tileCount = 4;
        tileset->SetTileIds({0, 1, 0, 1});  // tile 2 shows nothing
        tileset->collisionSpriteIndex = sprite;
        Background_Install(index, std::move(tileset), "tiles");
    }

    // A 4 x 2 map at (100, 50) on a layer at (0, 0).
    CRoomLayerTilemapElement* Map(std::vector<uint32_t> tiles, int32_t tileset = 0)
    {
        RoomLayers_RemoveElement(m_room.get(), kMapId, false, false);
        CRoomLayerTilemapElement* element = TilemapElementPool_Take();
        element->id = kMapId;
        element->tileset = tileset;
        element->x = 100.0f;
        element->y = 50.0f;
        tiles.resize(8, 0);
        auto words = std::make_unique<uint32_t[]>(8);
        std::copy(tiles.begin(), tiles.end(), words.get());
        element->SetOwnedTiles(std::move(words), 4, 2);
        RoomLayers_LinkElement(m_room.get(), RoomLayers_CreateLayer(m_room.get(), 0, nullptr), element, false);
        return element;
    }

    static int64_t MapRef() { return RefValue_Make(kRefTypeBackground, kMapId); }

    int32_t m_precise = -1;
    int32_t m_boxSprite = -1;
};

struct PointCase {
    const char* name;
    float x, y;
    bool hits;
};

TEST_F(TilemapTest, PointsSampleThePixelsThroughTheTilesBits)
{
    Map({1, 1 | kTileMirrorBit, 2, 0, 1 | kTileFlipBit, 0, 0, 0});
    const PointCase cases[] = {
        {"plain tile, set half", 101, 52, true},
        {"plain tile, clear half", 105, 52, false},
        {"mirrored tile, its left is the image's right", 109, 52, false},
        {"mirrored tile, its right is the image's left", 113, 52, true},
        {"animation entry 0", 118, 52, false},
        {"empty cell", 126, 52, false},
        {"one pixel left of the map: the first cell of the row", 99, 52, true},
        {"flipped tile of the second row", 101, 59, true},
        {"far below: the last row's cell, sampled past the mask", 101, 500, false},
        {"NaN", NAN, 52, false},
    };
    for (const PointCase& c : cases)
        EXPECT_EQ(Tilemap_PointPlace(c.x, c.y, MapRef(), nullptr), c.hits) << c.name;
    g_TilemapGlobalMask = 0;
    EXPECT_FALSE(Tilemap_PointPlace(101, 52, MapRef(), nullptr)) << "global mask 0";
    EXPECT_FALSE(Tilemap_CollisionRect(90, 40, 200, 80, MapRef(), nullptr, false));
}

struct CornerCase {
    const char* name;
    uint32_t word;
    float p0x, p0y;  // where the tile's top-left samples
};

TEST(TileSourceCornersTest, BitsTurnTheCorners)
{
    // Image at row 1, column 2 of 8 x 8 tiles: left 16, top 8, right 24, bottom 16.
    const CornerCase cases[] = {
        {"plain", 0, 16, 8},
        {"mirror", kTileMirrorBit, 24, 8},
        {"flip", kTileFlipBit, 16, 16},
        {"rotation 1", 1u << kTileRotationShift, 16, 16},
        {"rotation 3: p1", kRotate3, 24, 8},
        {"rotation 2 without bit 30: unturned", 2u << kTileRotationShift, 16, 8},
        {"mirror and flip", kTileMirrorBit | kTileFlipBit, 24, 16},
    };
    for (const CornerCase& c : cases) {
        float corners[8];
        Tile_SourceCorners(corners, 1, 2, 8, 8, c.word);
        EXPECT_EQ(corners[0], c.p0x) << c.name;
        EXPECT_EQ(corners[1], c.p0y) << c.name;
    }
}

TEST_F(TilemapTest, TileSetsWithoutAUsableMaskAreSolid)
{
    SetTileset(1, m_boxSprite, 8);   // box collision: no per-pixel mask
    SetTileset(2, m_precise, 32);    // a mask narrower than a tile
    SetTileset(3, m_precise, 0);     // tile width 0
    for (int32_t tileset : {1, 2}) {
        Map({1, 0, 0, 0, 0, 0, 0, 0}, tileset);
        EXPECT_TRUE(Tilemap_PointPlace(105, 52, MapRef(), nullptr)) << tileset;
        EXPECT_TRUE(Tilemap_CollisionRect(104, 51, 106, 53, MapRef(), nullptr, true)) << tileset;
    }
    Map({1, 1, 1, 1, 1, 1, 1, 1}, 3);
    // Nothing to divide by: any answer, no fault.
    Tilemap_PointPlace(105, 52, MapRef(), nullptr);
    Tilemap_CollisionRect(104, 51, 106, 53, MapRef(), nullptr, true);
    Tilemap_CollisionEllipse(104, 51, 106, 53, MapRef(), nullptr, true);
    Tilemap_CollisionLine(104, 51, 106, 53, MapRef(), nullptr, true);
    Map({1, 0, 0, 0, 0, 0, 0, 0}, 9);
    Error_ClearLast();
    EXPECT_FALSE(Tilemap_PointPlace(105, 52, MapRef(), nullptr));
    EXPECT_EQ(LastError(), "Tilemap_PointPlace() - could not find tileset for this map");
}

TEST_F(TilemapTest, ShapesMeetTheSetPixelsOnlyWhenPrecise)
{
    Map({1, 0, 0, 0, 0, 0, 0, 0});
    struct TileShapeCase {
        const char* name;
        bool (*test)(float, float, float, float, int64_t, CollisionHitList*, bool);
        float x1, y1, x2, y2;
        bool precise, hits;
    } cases[] = {
        {"rectangle over the clear half, precise", Tilemap_CollisionRect, 105, 51, 107, 55, true, false},
        {"rectangle over the clear half, box", Tilemap_CollisionRect, 105, 51, 107, 55, false, true},
        {"rectangle reaching the set half", Tilemap_CollisionRect, 103, 51, 107, 55, true, true},
        {"rectangle off the map", Tilemap_CollisionRect, 0, 0, 50, 40, false, false},
        {"line right to left over the set half", Tilemap_CollisionLine, 130, 52, 90, 52, true, true},
        {"line over the clear half", Tilemap_CollisionLine, 105, 40, 106, 56, true, false},
        {"ellipse on the set half", Tilemap_CollisionEllipse, 100, 50, 104, 54, true, true},
        {"ellipse on the clear half", Tilemap_CollisionEllipse, 104.5f, 51, 107.5f, 54, true, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.test(c.x1, c.y1, c.x2, c.y2, MapRef(), nullptr, c.precise), c.hits) << c.name;
}

TEST_F(TilemapTest, InstancePlaceLeavesTheInstanceAsItWas)
{
    Objects();
    Map({1, 0, 0, 0, 0, 0, 0, 0});
    CInstance* self = Put(kProbe, SolidSprite(4, 4, 0), 0.0f, 0.0f);
    CInstance_UpdateBoundingBox(self, true);
    float box[4];
    std::memcpy(box, self->i_bbox, sizeof(box));
    EXPECT_TRUE(Tilemap_InstancePlace(self, 100, 50, MapRef(), nullptr, true));
    EXPECT_FALSE(Tilemap_InstancePlace(self, 104, 50, MapRef(), nullptr, true)) << "the clear half";
    EXPECT_TRUE(Tilemap_InstancePlace(self, 104, 50, MapRef(), nullptr, false));
    EXPECT_FALSE(Tilemap_InstancePlace(self, 130, 50, MapRef(), nullptr, false));
    EXPECT_EQ(self->i_x, 0.0f);
    EXPECT_EQ(std::memcmp(box, self->i_bbox, sizeof(box)), 0);
    EXPECT_FALSE(self->HasFlag(kInstFlagBBoxDirty));
    EXPECT_EQ(CallReal("place_meeting", {Real(100), Real(50), Ref(kRefTypeBackground, kMapId)}, self), 1.0);
    const RValue hit = Call("instance_place", {Real(100), Real(50), Ref(kRefTypeBackground, kMapId)}, self);
    EXPECT_EQ(hit.i64, MapRef());
}

TEST_F(TilemapTest, QueriesTakeTilemapsBesideObjects)
{
    Objects();
    Map({1, 1, 1, 1, 1, 1, 1, 1});
    CInstance* block = Put(kBlock, SolidSprite(10, 10, 0), 0.0f, 0.0f);
    const RValue onTile =
        Call("collision_point", {Real(101), Real(52), Array({Ref(kRefTypeBackground, kMapId), Real(kBlock)}), Real(1), Real(0)});
    EXPECT_EQ(onTile.i64, MapRef());
    EXPECT_EQ(CallId("collision_point",
                     {Real(5), Real(5), Array({Ref(kRefTypeBackground, kMapId), Real(kBlock)}), Real(1), Real(0)}),
              block->i_id);
    const RValue onClear = Call("instance_position", {Real(105), Real(52), Ref(kRefTypeBackground, kMapId)});
    EXPECT_EQ(RValue_GetKind(&onClear), VALUE_REAL) << "noone on a clear pixel";
    // Every counting cell meets the rectangle; the tilemap is listed once.
    const RValue list = NewList();
    EXPECT_EQ(CallReal("collision_rectangle_list",
                       {Real(90), Real(40), Real(140), Real(70), Array({Ref(kRefTypeBackground, kMapId), Real(kBlock)}),
                        Real(0), Real(0), list, Real(1)}),
              1.0);
    EXPECT_EQ(Entries(list), (std::vector<int64_t>{kMapId}));
}

} // namespace
