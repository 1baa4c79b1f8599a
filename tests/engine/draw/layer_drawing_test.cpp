// Drawing a room's layers: backgrounds (colour fill, tiled, stretched),
// tile maps of an animated tile set in every mirror/flip/rotate combination
// (the fast path and the per-cell path giving one picture), placed sprites
// and single tiles, instances on data and dynamic layers in depth order,
// scrolling layers, and the culling of tile-map columns.
#include "engine/draw/background_draw.h"
#include "engine/draw/draw_layers.h"
#include "engine/draw/tilemap_draw.h"
#include "engine/layers/layer_elements.h"
#include "engine/render/gpu_texture.h"
#include "engine/render/texture_page_entry.h"
#include "engine/render/texture_table.h"
#include "engine/sprites/background_table.h"
#include "engine/sprites/sprite.h"
#include "engine/sprites/sprite_table.h"
#include "engine/world/instance.h"
#include "engine/world/objects.h"
#include "engine/world/room.h"
#include "engine/world/room_layer_pools.h"
#include "tests/engine/draw/draw_fixture.h"

#include <array>
#include <memory>
#include <vector>

namespace {

// The tile set: 12 x 12 tiles with a 1-pixel border (14-pixel stride), 4
// columns x 2 rows; image tile 0 is clear, tiles 1 to 7 each a colour with a
// white 3 x 3 corner and a white bar along the top edge, so every one of the
// eight mirror/flip/rotate results looks different.
constexpr int32_t kTile = 12;
constexpr int32_t kStride = kTile + 2;
constexpr int32_t kSetWidth = 4 * kStride;
constexpr int32_t kSetHeight = 2 * kStride;
constexpr int32_t kFrames = 4;
constexpr int32_t kTileCount = 8;
constexpr uint32_t kMirror = 1u << 28;
constexpr uint32_t kFlip = 1u << 29;
constexpr uint32_t kRotate = 1u << 30;

std::vector<uint32_t> TileSetPixels()
{
    const uint32_t colours[8] = {0,           0xFF3030E0u, 0xFF30C030u, 0xFFE03030u,
                                 0xFF20C0E0u, 0xFFC030C0u, 0xFFE0C020u, 0xFF808080u};
    std::vector<uint32_t> pixels(static_cast<size_t>(kSetWidth) * kSetHeight, 0);
    for (int32_t y = 0; y < kSetHeight; ++y) {
        for (int32_t x = 0; x < kSetWidth; ++x) {
            const int32_t tile = (y / kStride) * 4 + x / kStride;
            const int32_t tx = x % kStride - 1;
            const int32_t ty = y % kStride - 1;
            if (tile == 0 || tx < 0 || ty < 0 || tx >= kTile || ty >= kTile) {
                // Borders hold a colour no cell may show.
                pixels[static_cast<size_t>(y) * kSetWidth + x] = tile == 0 ? 0 : 0xFFFF00FFu;
                continue;
            }
            const bool mark = (tx < 3 && ty < 3) || (ty < 2 && tx < 9);
            pixels[static_cast<size_t>(y) * kSetWidth + x] = mark ? 0xFFFFFFFFu : colours[tile];
        }
    }
    return pixels;
}

// Frame f of tile t (t from 1) shows image tile (t - 1 + f) % 7 + 1.
std::vector<int32_t> AnimatedIds()
{
    std::vector<int32_t> ids(static_cast<size_t>(kTileCount) * kFrames, 0);
    for (int32_t t = 1; t < kTileCount; ++t)
        for (int32_t f = 0; f < kFrames; ++f)
            ids[static_cast<size_t>(t) * kFrames + f] = (t - 1 + f) % 7 + 1;
    return ids;
}

class LayerDrawTest : public DrawTest {
protected:
    static constexpr int32_t kObject = 0;
    static constexpr int32_t kSetAsTexture = 0;
    static constexpr int32_t kSetUntrimmed = 1;
    static constexpr int32_t kSetTrimmed = 2;

    void SetUp() override
    {
        DrawTest::SetUp();
        const std::vector<uint32_t> set = TileSetPixels();
        m_setTexture = Texture_CreateFromPixels(kSetWidth, kSetHeight, set.data(), set.size() * 4, kFormatRGBA8);
        ASSERT_GE(m_setTexture, 0);
        // The same image on a page at (4, 2), whole, and trimmed of its
        // outer border.
        std::vector<uint32_t> page(64 * 32, 0xFF00FF00u);
        for (int32_t y = 0; y < kSetHeight; ++y)
            for (int32_t x = 0; x < kSetWidth; ++x)
                page[static_cast<size_t>(y + 2) * 64 + x + 4] = set[static_cast<size_t>(y) * kSetWidth + x];
        m_page = Texture_CreateFromPixels(64, 32, page.data(), page.size() * 4, kFormatRGBA8);
        ASSERT_GE(m_page, 0);
        const auto p = static_cast<int16_t>(m_page);
        m_entries[0] = {4, 2, kSetWidth, kSetHeight, 0, 0, kSetWidth, kSetHeight, kSetWidth, kSetHeight, p};
        m_entries[1] = {5, 3, kSetWidth - 2, kSetHeight - 2, 1, 1, kSetWidth - 2, kSetHeight - 2, kSetWidth,
                        kSetHeight, p};
        // Sprites: a 16 x 8 two-colour image and an 8 x 8 marked square.
        std::vector<uint32_t> wide(16 * 8);
        for (int32_t i = 0; i < 16 * 8; ++i)
            wide[static_cast<size_t>(i)] = (i % 16) < 8 ? 0xFF806020u : 0xFF206080u;
        m_wideTexture = Texture_CreateFromPixels(16, 8, wide.data(), wide.size() * 4, kFormatRGBA8);
        std::vector<uint32_t> square(8 * 8);
        for (int32_t i = 0; i < 64; ++i)
            square[static_cast<size_t>(i)] = (i % 8 < 3 && i / 8 < 3) ? 0xFFFFFFFFu : (i % 8 < 6 ? 0xFF00C0FFu : 0);
        m_squareTexture = Texture_CreateFromPixels(8, 8, square.data(), square.size() * 4, kFormatRGBA8);
        m_entries[2] = {0, 0, 16, 8, 0, 0, 16, 8, 16, 8, static_cast<int16_t>(m_wideTexture)};
        m_entries[3] = {0, 0, 8, 8, 0, 0, 8, 8, 8, 8, static_cast<int16_t>(m_squareTexture)};
        for (TexturePageEntry& entry : m_entries)
            TexturePageEntry_Register(&entry);
        m_wide = NewSprite(&m_entries[2], 16, 8);
        m_square = NewSprite(&m_entries[3], 8, 8);

        InstallTileSet(kSetAsTexture, nullptr, m_setTexture);
        InstallTileSet(kSetUntrimmed, &m_entries[0], -1);
        InstallTileSet(kSetTrimmed, &m_entries[1], -1);

        ObjectTable_Add(new CObject(kObject));
        m_room.m_width = kWidth;
        m_room.m_height = kHeight;
        g_CurrentRoom = &m_room;
        g_TilemapGlobalMask = 0x7FFFFFFFu;
        Batches();
    }

    void TearDown() override
    {
        Batches();
        Tilemap_ForcePerCellPath(false);
        RoomLayers_ClearRoom(&m_room);
        // The instances are the test's: the room must not destroy them.
        m_room.m_Active = RoomInstanceList{};
        g_CurrentRoom = nullptr;
        // The object goes before the collector frees the instances: they
        // leave its lists now, not then.
        for (CInstance* instance : m_instances) {
            if (instance->m_pObject != nullptr)
                instance->m_pObject->RemoveInstance(instance);
            instance->m_pObject = nullptr;
            GC_RemoveRoot(instance);
        }
        ObjectTable_Free();
        Background_FreeAll();
        Sprite_FreeAll();
        for (TexturePageEntry& entry : m_entries)
            TexturePageEntry_Unregister(&entry);
        for (int32_t texture : {m_setTexture, m_page, m_wideTexture, m_squareTexture})
            Texture_Free(texture);
        DrawTest::TearDown();
    }

    static int32_t NewSprite(TexturePageEntry* entry, int32_t width, int32_t height)
    {
        const int32_t index = Sprite_NewEmpty();
        CSprite* sprite = Sprite_Get(index);
        sprite->frames.push_back(entry);
        sprite->frameCount = 1;
        sprite->width = width;
        sprite->height = height;
        sprite->cullRadius = 64;
        return index;
    }

    static void InstallTileSet(int32_t index, const TexturePageEntry* entry, int32_t texture)
    {
        auto set = std::make_unique<CBackground>();
        set->pageEntry = entry;
        set->textureId = -1;
        set->width = kSetWidth;
        set->height = kSetHeight;
        set->tileWidth = kTile;
        set->tileHeight = kTile;
        set->hSeparator = 1;
        set->vSeparator = 1;
        set->tileColumns = 4;
        set->framesPerTile = kFrames;
        set->tileCount = kTileCount;
        set->frameLengthMicros = 100000;
        set->SetTileIds(AnimatedIds());
        Background_Install(index, std::move(set), "tiles");
        // A texture the record does not own (the test frees it).
        Background_Get(index)->textureId = texture;
    }

    CRoomLayer* Layer(int32_t depth, float x = 0.0f, float y = 0.0f)
    {
        CRoomLayer* layer = RoomLayers_CreateLayer(&m_room, depth, "layer");
        layer->x = x;
        layer->y = y;
        return layer;
    }

    CRoomLayerTilemapElement* Map(CRoomLayer* layer, int32_t set, float x, float y, int32_t width, int32_t height,
                                  const std::vector<uint32_t>& words, float frame = 0.0f)
    {
        CRoomLayerTilemapElement* map = TilemapElementPool_Take();
        map->tileset = set;
        map->x = x;
        map->y = y;
        map->frame = frame;
        auto owned = std::make_unique<uint32_t[]>(static_cast<size_t>(width) * height);
        for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i)
            owned[i] = i < words.size() ? words[i] : 0;
        map->SetOwnedTiles(std::move(owned), width, height);
        RoomLayers_AddElementToLayer(&m_room, layer, map, false);
        return map;
    }

    void Background(CRoomLayer* layer, int32_t sprite, uint32_t colour, float alpha, bool htiled, bool vtiled,
                    bool stretch)
    {
        CRoomLayerBackgroundElement* element = BackgroundElementPool_Take();
        if (element->data == nullptr)
            element->data = std::make_unique<CRoomLayerBackgroundData>();
        CRoomLayerBackgroundData& data = *element->data;
        data.visible = true;
        data.sprite = sprite;
        data.blend = colour;
        data.alpha = alpha;
        data.htiled = htiled;
        data.vtiled = vtiled;
        data.stretch = stretch;
        data.xscale = 1.0f;
        data.yscale = 1.0f;
        RoomLayers_AddElementToLayer(&m_room, layer, element, false);
    }

    CInstance* Instance(CRoomLayer* layer, float x, float y, float scale)
    {
        CInstance* instance = CInstance_Create(x, y, 100001 + static_cast<int32_t>(m_instances.size()), kObject, false);
        GC_AddRoot(instance);
        m_instances.push_back(instance);
        instance->i_spriteindex = m_square;
        instance->m_Instflags |= kInstFlagVisible;
        instance->i_imagescalex = scale;
        instance->i_imagescaley = scale;
        CRoomLayerInstanceElement* element = InstanceElementPool_Take();
        element->instanceId = instance->i_id;
        element->instance = instance;
        RoomLayers_AddElementToLayer(&m_room, layer, element, false);
        // In the room, on the layer, at its depth: the drawing's flush of
        // the room's lists keeps it there.
        instance->i_depth = static_cast<float>(layer->depth);
        instance->m_Instflags |= kInstFlagOnLayer;
        instance->m_layerID = layer->id;
        m_room.m_Active.Append(instance);
        return instance;
    }

    // Every mirror/flip/rotate combination of tiles 1 to 7, eight cells.
    static std::vector<uint32_t> EveryCombination()
    {
        std::vector<uint32_t> words;
        for (uint32_t k = 0; k < 8; ++k)
            words.push_back((k % 7 + 1) | ((k & 1) != 0 ? kMirror : 0) | ((k & 2) != 0 ? kFlip : 0) |
                            ((k & 4) != 0 ? kRotate : 0));
        return words;
    }

    RgbaImage DrawRoom()
    {
        Graphics_Clear(0xFF000000u, 1.0f, 3);
        Draw_Layers(CullRectangle{0.0f, 0.0f, static_cast<float>(kWidth), static_cast<float>(kHeight)});
        return Golden_ReadScreen();
    }

    CRoom m_room;
    int32_t m_setTexture = -1;
    int32_t m_page = -1;
    int32_t m_wideTexture = -1;
    int32_t m_squareTexture = -1;
    std::array<TexturePageEntry, 4> m_entries{};
    int32_t m_wide = -1;
    int32_t m_square = -1;
    std::vector<CInstance*> m_instances;
};

TEST_F(LayerDrawTest, BackgroundsColourTiledAndStretched)
{
    // Deepest first: a colour fill, the two-colour sprite stretched over the
    // room at half alpha, then a row of marked squares tiled across only,
    // on a layer scrolled to (3, 40).
    Background(Layer(300), -1, 0x402010, 1.0f, false, false, false);
    Background(Layer(200), m_wide, 0xFFFFFF, 0.5f, false, false, true);
    Background(Layer(100, 3.0f, 40.0f), m_square, 0xFFFFFF, 1.0f, true, false, false);
    const RgbaImage image = DrawRoom();
    EXPECT_TRUE(Golden_Matches("layers_backgrounds", image));
    // The stretched sprite's halves meet at the room's middle.
    EXPECT_NE(image.At(kWidth / 2 - 2, 10)[0], image.At(kWidth / 2 + 2, 10)[0]);
    // The tiled row lies at y 40 to 47 only, repeating every 8 pixels from x 3.
    EXPECT_EQ(image.At(3, 40)[0], 255);
    EXPECT_EQ(image.At(11, 40)[0], 255);
    EXPECT_NE(image.At(3, 52)[0], 255);
}

TEST_F(LayerDrawTest, ColourFillIgnoresViewAndWorldMatrices)
{
    Background(Layer(0), -1, 0x00FF00, 1.0f, false, false, false);
    Graphics_SetView2D(500.0f, 500.0f, 10.0f, 10.0f, 30.0f);
    const RgbaImage image = DrawRoom();
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{kWidth - 1, kHeight - 1}, std::pair{64, 64}}) {
        EXPECT_EQ(image.At(x, y)[1], 255) << x << "," << y;
        EXPECT_EQ(image.At(x, y)[0], 0) << x << "," << y;
    }
}

TEST_F(LayerDrawTest, TileMapEveryCombinationAtEachAnimationFrame)
{
    // Four rows of the eight combinations, at animation frames 0 to 3, on a
    // layer scrolled to (4, 6).
    CRoomLayer* layer = Layer(0, 4.0f, 6.0f);
    for (int32_t frame = 0; frame < kFrames; ++frame)
        Map(layer, kSetAsTexture, 0.0f, static_cast<float>(frame * 16), 8, 1, EveryCombination(),
            static_cast<float>(frame) + 0.5f);
    const RgbaImage image = DrawRoom();
    EXPECT_TRUE(Golden_Matches("layers_tilemap_combinations", image));
    // Cell 0 of frame 0: tile 1 unturned, the white corner at its top-left.
    EXPECT_EQ(image.At(4, 6)[0], 255);
    // Cell 1 is mirrored: the corner at its top-right.
    EXPECT_EQ(image.At(4 + 2 * kTile - 1, 6)[0], 255);
    EXPECT_NE(image.At(4 + kTile, 6 + kTile - 1)[0], 255);
    // No border pixel (magenta) shows anywhere.
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x) {
            const uint8_t* p = image.At(x, y);
            ASSERT_FALSE(p[0] == 255 && p[1] == 0 && p[2] == 255) << x << "," << y;
        }
}

TEST_F(LayerDrawTest, FastAndPerCellPathsDrawOnePicture)
{
    struct Case {
        const char* name;
        int32_t set;
        bool forcePerCell;
    };
    CRoomLayer* layer = Layer(0, 2.0f, 3.0f);
    CRoomLayerTilemapElement* map = nullptr;
    std::vector<uint32_t> words = EveryCombination();
    const std::vector<uint32_t> more = EveryCombination();
    words.insert(words.end(), more.rbegin(), more.rend());
    map = Map(layer, kSetAsTexture, 5.0f, 7.0f, 8, 2, words, 2.0f);
    Tilemap_ForcePerCellPath(true);
    const RgbaImage reference = DrawRoom();
    for (const Case& c : {Case{"plain texture, fast", kSetAsTexture, false},
                          Case{"untrimmed page entry, fast", kSetUntrimmed, false},
                          Case{"trimmed page entry, per cell", kSetTrimmed, false},
                          Case{"untrimmed page entry, forced per cell", kSetUntrimmed, true}}) {
        SCOPED_TRACE(c.name);
        Tilemap_ForcePerCellPath(c.forcePerCell);
        map->tileset = c.set;
        Batches();
        const RgbaImage image = DrawRoom();
        int64_t differing = 0;
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x)
                for (int32_t channel = 0; channel < 3; ++channel)
                    if (std::abs(image.At(x, y)[channel] - reference.At(x, y)[channel]) > 2)
                        ++differing;
        EXPECT_EQ(differing, 0);
    }
}

TEST_F(LayerDrawTest, OnlyVisibleColumnsAndRowsMakeVertices)
{
    // 16-pixel cells (the tile set's 12 plus no gap: tile width 16 here).
    Background_Get(kSetAsTexture)->tileWidth = 16;
    Background_Get(kSetAsTexture)->tileHeight = 16;
    struct Case {
        float mapX, mapY;
        CullRectangle cull;
        int32_t columns, rows;
    };
    const Case cases[] = {
        {0, 0, {0, 0, 128, 128}, 9, 9},      // aligned: 8 whole columns and the one starting at the edge
        {-5, 0, {0, 0, 128, 128}, 9, 9},     // cell 8 partly visible on the right
        {-20, -20, {0, 0, 128, 128}, 9, 9},  // cells 1 and 9 partly visible
        {0, 0, {40, 30, 72, 50}, 3, 3},      // a small rectangle inside the map
        {-2000, 0, {0, 0, 128, 128}, 0, 0},  // the map lies left of the rectangle
        {200, 0, {0, 0, 128, 128}, 0, 0},    // and right of it
        {0, 0, {-64, -64, 2000, 2000}, 100, 20},  // the whole map
    };
    std::vector<uint32_t> words(100 * 20, 1);
    CRoomLayerTilemapElement* map = Map(Layer(0), kSetAsTexture, 0.0f, 0.0f, 100, 20, words);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "map at " << c.mapX << "," << c.mapY);
        map->x = c.mapX;
        map->y = c.mapY;
        Batches();
        Tilemap_Draw(c.cull, nullptr, map, c.mapX, c.mapY, 0.0f);
        int64_t vertices = 0;
        for (const RecordedBatch& batch : Batches())
            vertices += batch.Count();
        EXPECT_EQ(vertices, static_cast<int64_t>(c.columns) * c.rows * 6);
    }
}

TEST_F(LayerDrawTest, AssetsAndInstancesInDepthOrder)
{
    // A scrolled tile map at the back, an asset layer of placed sprites and
    // single tiles, instances on a data layer and on a dynamic layer at
    // different depths, overlapping so the order shows.
    Map(Layer(400, -6.0f, 0.0f), kSetAsTexture, 0.0f, 80.0f, 12, 1, EveryCombination(), 1.0f);
    CRoomLayer* assets = Layer(300, 0.0f, 4.0f);
    CRoomLayerSpriteElement* sprite = SpriteElementPool_Take();
    sprite->sprite = m_wide;
    sprite->x = 8.0f;
    sprite->y = 8.0f;
    sprite->xscale = 3.0f;
    sprite->yscale = 3.0f;
    sprite->angle = 15.0f;
    sprite->blend = 0xFFFFFF;
    sprite->alpha = 1.0f;
    RoomLayers_AddElementToLayer(&m_room, assets, sprite, false);
    for (int32_t i = 0; i < 3; ++i) {
        CRoomLayerTileElement* tile = TileElementPool_Take();
        tile->visible = true;
        tile->sprite = m_square;
        tile->x = 70.0f + 14.0f * static_cast<float>(i);
        tile->y = 10.0f;
        tile->sourceX = i;
        tile->sourceY = 0;
        tile->width = 6;
        tile->height = 6;
        tile->xscale = 2.0f;
        tile->yscale = i == 2 ? -2.0f : 2.0f;
        tile->blend = i == 1 ? 0x8080FF : 0xFFFFFF;
        tile->alpha = 1.0f;
        RoomLayers_AddElementToLayer(&m_room, assets, tile, false);
    }
    CRoomLayer* data = Layer(100);
    Instance(data, 40.0f, 50.0f, 3.0f);
    CRoomLayer* dynamic = Layer(-50);
    dynamic->dynamic = true;
    Instance(dynamic, 52.0f, 58.0f, 2.0f);
    Instance(Layer(200), 30.0f, 40.0f, 4.0f);
    const RgbaImage image = DrawRoom();
    EXPECT_TRUE(Golden_Matches("layers_assets_instances", image));
    // The dynamic layer (depth -50) is drawn last: its square's white corner
    // shows over the data layer's square.
    EXPECT_EQ(image.At(53, 59)[0], 255);
}

} // namespace
