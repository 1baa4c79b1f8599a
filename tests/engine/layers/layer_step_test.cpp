// The layers' step: scrolling, background and placed-sprite animation
// wrapped into the sprite's frame range, and the tile map's animation clock
// (with the tile-set sizes that must leave it alone).
#include <memory>

#include "engine/layers/layer_elements.h"
#include "engine/layers/layer_step.h"
#include "engine/layers/room_layers.h"
#include "engine/platform/frame_clock.h"
#include "engine/sprites/sprite.h"
#include "engine/sprites/sprite_table.h"
#include "engine/world/room.h"

#include <gtest/gtest.h>

namespace {

constexpr int32_t kSprite = 0;
constexpr int32_t kTileset = 0;

class LayerStepTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_savedSpeed = GameClock.GetFPS();
        GameClock.SetFixedFPS(30);
        auto sprite = std::make_unique<CSprite>();
        sprite->frameCount = 10;
        sprite->playbackSpeed = 15.0f;
        sprite->playbackSpeedType = 0;
        Sprite_Resize(1);
        Sprite_Install(kSprite, std::move(sprite), "sprTen");
        m_layer = RoomLayers_CreateLayer(&m_room, 0, "Things");
    }
    void TearDown() override
    {
        RoomLayers_ClearRoom(&m_room);
        Sprite_ResetTable();
        LayerStep_SetTileSetClock(nullptr);
        GameClock.SetFixedFPS(m_savedSpeed);
    }

    // The one tile set the clock source knows.
    static inline int32_t s_framesPerTile = 0;
    static inline int64_t s_frameLength = 0;
    static bool Clock(int32_t tileset, int32_t* framesPerTile, int64_t* frameLengthMicros)
    {
        if (tileset != kTileset)
            return false;
        *framesPerTile = s_framesPerTile;
        *frameLengthMicros = s_frameLength;
        return true;
    }
    static void Tileset(int32_t framesPerTile, int64_t frameLengthMicros)
    {
        s_framesPerTile = framesPerTile;
        s_frameLength = frameLengthMicros;
        LayerStep_SetTileSetClock(&Clock);
    }
    template <typename Element>
    Element* Add(Element* element)
    {
        RoomLayers_AddElementToLayer(&m_room, m_layer, element, false);
        return element;
    }

    CRoom m_room;
    CRoomLayer* m_layer = nullptr;
    double m_savedSpeed = 0.0;
};

TEST_F(LayerStepTest, LayersScrollByTheirSpeeds)
{
    m_layer->hspeed = 2.5f;
    m_layer->vspeed = -1.0f;
    RoomLayers_UpdateRoom(&m_room);
    RoomLayers_UpdateRoom(&m_room);
    EXPECT_EQ(m_layer->x, 5.0f);
    EXPECT_EQ(m_layer->y, -2.0f);
}

TEST_F(LayerStepTest, BackgroundsAndSpritesAdvanceAndWrapOnce)
{
    struct Case {
        const char* what;
        bool sprite;  // a placed sprite, else a background
        float index;
        float speed;
        int32_t speedType;
        double gameSpeed;
        float expected;
    };
    const Case cases[] = {
        {"10.2 of 10 frames wraps to 0.2", false, 10.2f, 0.0f, 1, 30, 0.2f},
        {"-0.5 wraps to 9.5", false, -0.5f, 0.0f, 1, 30, 9.5f},
        {"frames per game frame", false, 3.0f, 2.0f, 1, 30, 5.0f},
        {"frames per second at 30", false, 3.0f, 15.0f, 0, 30, 3.5f},
        {"more than one range out: one wrap only", false, 25.0f, 0.0f, 1, 30, 15.0f},
        {"sprite: 15 per second at 30, image speed 2", true, 9.5f, 2.0f, 0, 30, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameClock.SetFixedFPS(c.gameSpeed);
        if (c.sprite) {
            auto* element = Add(SpriteElementPool_Take());
            element->sprite = kSprite;
            element->imageIndex = c.index;
            element->imageSpeed = c.speed;
            RoomLayers_UpdateRoom(&m_room);
            EXPECT_NEAR(element->imageIndex, c.expected, 1e-5);
            RoomLayers_RemoveElement(&m_room, element->id, false, false);
        } else {
            auto* element = Add(BackgroundElementPool_Take());
            element->data = std::make_unique<CRoomLayerBackgroundData>();
            element->data->sprite = kSprite;
            element->data->imageIndex = c.index;
            element->data->imageSpeed = c.speed;
            element->data->speedType = c.speedType;
            RoomLayers_UpdateRoom(&m_room);
            EXPECT_NEAR(element->data->imageIndex, c.expected, 1e-5);
            RoomLayers_RemoveElement(&m_room, element->id, false, false);
        }
    }
}

TEST_F(LayerStepTest, TileMapsRunTheirTileSetsClock)
{
    struct Case {
        const char* what;
        int32_t framesPerTile;
        int64_t frameLength;
        double gameSpeed;
        float frame;
        float expected;
    };
    const Case cases[] = {
        {"a tenth of a second per frame at 30: a third per step", 4, 100000, 30, 1.0f, 1.0f + 1.0f / 3.0f},
        {"past the last frame: the remainder", 4, 100000, 30, 3.9f, 3.9f + 1.0f / 3.0f - 4.0f},
        {"frames as long as steps: one per step", 4, 1000000 / 30, 30, 0.0f, 1.0f},
        {"no frames", 0, 100000, 30, 0.5f, 0.5f},
        {"frame length 0", 4, 0, 30, 0.5f, 0.5f},
        {"negative frames", -4, 100000, 30, 0.5f, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Tileset(c.framesPerTile, c.frameLength);
        GameClock.SetFixedFPS(c.gameSpeed);
        auto* map = Add(TilemapElementPool_Take());
        map->tileset = kTileset;
        auto* unknown = Add(TilemapElementPool_Take());
        unknown->tileset = kTileset + 1;
        unknown->frame = c.frame;
        map->frame = c.frame;
        RoomLayers_UpdateRoom(&m_room);
        EXPECT_NEAR(map->frame, c.expected, 1e-3);
        EXPECT_EQ(unknown->frame, c.frame) << "a tile set the table does not know";
        RoomLayers_RemoveElement(&m_room, map->id, false, false);
        RoomLayers_RemoveElement(&m_room, unknown->id, false, false);
    }
}

} // namespace
