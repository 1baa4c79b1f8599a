// A fixture for sprite drawing: a 32 x 8 page of four 8 x 8 frames, each its
// own colour with a white 2 x 2 mark at its top-left, a 4-frame sprite whose page entries point at them (origin
// 4, 4, cull radius 10), an instance to draw for, and readers for the
// frames the recorded quads show.
#pragma once

#include "engine/render/gpu_texture.h"
#include "engine/render/texture_page_entry.h"
#include "engine/render/texture_table.h"
#include "engine/runtime/object_kinds.h"
#include "engine/sprites/sprite.h"
#include "engine/sprites/sprite_draw.h"
#include "engine/sprites/sprite_table.h"
#include "engine/vm/builtin_registry.h"
#include "engine/world/instance.h"
#include "tests/engine/draw/draw_fixture.h"

#include <cmath>
#include <string>
#include <vector>

class SpriteDrawTest : public DrawTest {
protected:
    static constexpr int32_t kFrames = 4;

    void SetUp() override
    {
        DrawTest::SetUp();
        const uint32_t colours[kFrames] = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFF00FFFFu};
        std::vector<uint32_t> pixels(32 * 8);
        for (int32_t y = 0; y < 8; ++y)
            for (int32_t x = 0; x < 32; ++x)
                pixels[y * 32 + x] = x % 8 < 2 && y < 2 ? 0xFFFFFFFFu : colours[x / 8];
        m_page = Texture_CreateFromPixels(32, 8, pixels.data(), pixels.size() * 4, kFormatRGBA8);
        ASSERT_GE(m_page, 0);
        for (int32_t i = 0; i < kFrames; ++i) {
            m_entries[i] = TexturePageEntry{static_cast<int16_t>(8 * i), 0, 8, 8, 0, 0, 8, 8, 8, 8,
                                            static_cast<int16_t>(m_page)};
            TexturePageEntry_Register(&m_entries[i]);
        }
        m_index = Sprite_NewEmpty();
        m_sprite = Sprite_Get(m_index);
        ASSERT_NE(m_sprite, nullptr);
        for (int32_t i = 0; i < kFrames; ++i)
            m_sprite->frames.push_back(&m_entries[i]);
        m_sprite->frameCount = kFrames;
        m_sprite->width = 8;
        m_sprite->height = 8;
        m_sprite->xOrigin = 4;
        m_sprite->yOrigin = 4;
        m_sprite->cullRadius = 10;
        m_instance = CInstance_Create(64.0f, 64.0f, 100001, -1, false);
        GC_AddRoot(m_instance);
        m_instance->i_spriteindex = m_index;
        CullSuppressed = 0;
        CurrentDrawInstance = nullptr;
        Batches();
    }
    void TearDown() override
    {
        Batches();
        CullSuppressed = 0;
        CurrentDrawInstance = nullptr;
        m_sprite->nineSlice = nullptr;
        Sprite_FreeAll();
        for (TexturePageEntry& entry : m_entries)
            TexturePageEntry_Unregister(&entry);
        Texture_Free(m_page);
        DrawTest::TearDown();
    }

    // The frame each recorded quad shows (from its top-left u), in order.
    std::vector<int32_t> DrawnFrames()
    {
        std::vector<int32_t> frames;
        for (const RecordedBatch& batch : Batches()) {
            if (batch.kind != kPrimTriangles || batch.format != 24)
                continue;
            for (int64_t quad = 0; quad + 5 < batch.Count(); quad += 6)
                frames.push_back(static_cast<int32_t>(std::lround(batch.V24(quad).u * 32.0f)) / 8);
        }
        return frames;
    }
    int64_t QuadCount() { return static_cast<int64_t>(DrawnFrames().size()); }

    // A built-in called by name for self with real arguments.
    void CallAs(CInstance* self, const char* name, const std::vector<double>& reals)
    {
        std::vector<RValue> arguments;
        for (double real : reals)
            arguments.push_back(Real(real));
        std::vector<RValue*> pointers;
        for (RValue& argument : arguments)
            pointers.push_back(&argument);
        RValue result = Undefined();
        const int32_t index = BuiltinFunction_FindIndex(name);
        ASSERT_GE(index, 0) << name;
        CallBuiltinByIndex(self, self, &result, static_cast<int32_t>(pointers.size()), index,
                           pointers.empty() ? nullptr : pointers.data());
        RValue_Release(&result);
    }

    int32_t m_page = -1;
    TexturePageEntry m_entries[kFrames] = {};
    int32_t m_index = -1;
    CSprite* m_sprite = nullptr;
    CInstance* m_instance = nullptr;
};
