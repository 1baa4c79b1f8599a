// Instances with real mask sprites for the geometry and collision-pass
// tests: sprites are drawn as rows of '#' (solid) and '.' (clear), or made
// all-solid of a size; the integer-box option is restored after each test.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/sprites/sprite_table.h"
#include "engine/world/collision_events.h"
#include "engine/world/collision_tree.h"
#include "engine/world/instance_commands.h"
#include "engine/world/instance.h"
#include "engine/world/instance_geometry.h"
#include "engine/world/room.h"
#include "tests/engine/runner/event_fixture.h"

class ShapeTest : public EventTest {
protected:
    void SetUp() override
    {
        EventTest::SetUp();
        CollisionTree_Delete();
        g_IntegerCollisionBoxes = false;
    }

    void TearDown() override
    {
        g_IntegerCollisionBoxes = false;
        g_CollisionDirtyList.Clear();
        g_CollisionEventList.Clear();
        CollisionTree_Delete();
        EventTest::TearDown();
    }

    // A one-frame sprite of the given collision kind whose mask is the rows.
    static int32_t DrawnSprite(const std::vector<std::string>& rows, int32_t kind = kCollisionKindPrecise,
                               int32_t xOrigin = 0, int32_t yOrigin = 0)
    {
        auto sprite = std::make_unique<CSprite>();
        sprite->width = static_cast<int32_t>(rows[0].size());
        sprite->height = static_cast<int32_t>(rows.size());
        sprite->frameCount = 1;
        sprite->collisionKind = kind;
        sprite->xOrigin = xOrigin;
        sprite->yOrigin = yOrigin;
        sprite->bboxRight = static_cast<float>(sprite->width - 1);
        sprite->bboxBottom = static_cast<float>(sprite->height - 1);
        SpriteMask mask;
        mask.size = sprite->height * sprite->MaskRowBytes();
        mask.bits.assign(static_cast<size_t>(mask.size), 0);
        for (int32_t y = 0; y < sprite->height; ++y)
            for (int32_t x = 0; x < sprite->width; ++x)
                if (rows[static_cast<size_t>(y)][static_cast<size_t>(x)] == '#')
                    mask.bits[static_cast<size_t>(y * sprite->MaskRowBytes() + x / 8)] |=
                        static_cast<uint8_t>(0x80u >> (x % 8));
        sprite->masks.push_back(std::move(mask));
        sprite->maskCount = 1;
        sprite->masksBuilt = true;
        return Install(std::move(sprite));
    }

    static int32_t SolidSprite(int32_t width, int32_t height, int32_t kind, int32_t xOrigin = 0, int32_t yOrigin = 0)
    {
        return DrawnSprite(std::vector<std::string>(static_cast<size_t>(height), std::string(static_cast<size_t>(width), '#')),
                           kind, xOrigin, yOrigin);
    }

    static int32_t Install(std::unique_ptr<CSprite> sprite)
    {
        const int32_t index = Sprite_Count();
        Sprite_Resize(index + 1);
        Sprite_Install(index, std::move(sprite), ("shape" + std::to_string(index)).c_str());
        return index;
    }

    CInstance* Shape(int32_t object, int32_t sprite, float x, float y)
    {
        CInstance* instance = NewInstance(object, x, y);
        CInstance_SetSpriteIndex(instance, sprite);
        Compute_BoundingBox(instance, false);
        return instance;
    }

    static std::vector<float> Box(CInstance* instance)
    {
        CInstance_UpdateBoundingBox(instance, false);
        return {instance->i_bbox[0], instance->i_bbox[1], instance->i_bbox[2], instance->i_bbox[3]};
    }
};
