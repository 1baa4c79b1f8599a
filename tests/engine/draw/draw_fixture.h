// A fixture for drawing: headless graphics inside a frame with a 2D view of
// the window, the graphics family registered, the draw state and circle
// tables as a run starts, and every batch the drawing flushes recorded
// (kind, texture, layout and vertices as written).
#pragma once

#include "engine/draw/circle_tables.h"
#include "engine/draw/graphics_family.h"
#include "engine/render/batch_vertices.h"
#include "engine/render/draw_state.h"
#include "engine/render/graphics.h"
#include "engine/render/render_state.h"
#include "engine/render/vertex_batch.h"
#include "tests/engine/vm/vm_fixture.h"
#include "tests/support/golden_image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

struct RecordedBatch {
    int32_t kind = 0;
    GPUTexture* texture = nullptr;
    uint32_t format = 0;
    std::vector<uint8_t> bytes;

    int64_t Count() const { return format == 0 ? 0 : static_cast<int64_t>(bytes.size()) / format; }
    BatchVertex24 V24(int64_t i) const
    {
        BatchVertex24 v{};
        std::memcpy(&v, bytes.data() + i * 24, 24);
        return v;
    }
    BatchVertex16 V16(int64_t i) const
    {
        BatchVertex16 v{};
        std::memcpy(&v, bytes.data() + i * 16, 16);
        return v;
    }
    // Position and colour of vertex i in either layout.
    void At(int64_t i, float* x, float* y, uint32_t* colour) const
    {
        if (format == 16) {
            const BatchVertex16 v = V16(i);
            *x = v.x, *y = v.y, *colour = v.colour;
        } else {
            const BatchVertex24 v = V24(i);
            *x = v.x, *y = v.y, *colour = v.colour;
        }
    }
};

class DrawTest : public VmTest {
protected:
    static constexpr int32_t kWidth = 128;
    static constexpr int32_t kHeight = 128;

    void SetUp() override
    {
        VmTest::SetUp();
        m_graphics = std::make_unique<HeadlessGraphics>(kWidth, kHeight);
        ASSERT_TRUE(m_graphics->Ready());
        ASSERT_TRUE(Start_Frame());
        Graphics_SetView2D(0.0f, 0.0f, kWidth, kHeight, 0.0f);
        Graphics_Clear(0xFF000000u, 1.0f, 3);
        DrawState_Reset();
        Draw_InitCircleTables();
        Graphics_RegisterFunctions();
        s_recorded = &m_batches;
        VertexBatch_SetObserver(&DrawTest::Record);
        VertexBatch_Flush();
        m_batches.clear();
    }
    void TearDown() override
    {
        VertexBatch_Flush();
        VertexBatch_SetObserver(nullptr);
        s_recorded = nullptr;
        End_Frame(false);
        g_RenderStates.SetDefaults();
        DrawState_Reset();
        Draw_InitCircleTables();
        m_graphics.reset();
        VmTest::TearDown();
    }

    // The batches flushed since the last call. Lists of one kind, texture
    // and layout that follow each other count as one: the batch may split
    // them while its memory grows, and they draw the same either way.
    std::vector<RecordedBatch> Batches()
    {
        VertexBatch_Flush();
        std::vector<RecordedBatch> batches;
        for (RecordedBatch& batch : m_batches) {
            const bool list = batch.kind == kPrimPoints || batch.kind == kPrimLines || batch.kind == kPrimTriangles;
            if (list && !batches.empty() && batches.back().kind == batch.kind &&
                batches.back().texture == batch.texture && batches.back().format == batch.format) {
                batches.back().bytes.insert(batches.back().bytes.end(), batch.bytes.begin(), batch.bytes.end());
                continue;
            }
            batches.push_back(std::move(batch));
        }
        m_batches.clear();
        return batches;
    }

    // A built-in called by name with real arguments; its real result.
    double Call(const char* name, std::vector<double> reals)
    {
        std::vector<RValue> arguments;
        for (double real : reals)
            arguments.push_back(Real(real));
        return CallValues(name, std::move(arguments));
    }
    double CallValues(const char* name, std::vector<RValue> arguments)
    {
        std::vector<RValue*> pointers;
        for (RValue& argument : arguments)
            pointers.push_back(&argument);
        RValue result = Undefined();
        const int32_t index = BuiltinFunction_FindIndex(name);
        EXPECT_GE(index, 0) << name;
        if (index < 0)
            return 0.0;
        testing::internal::CaptureStdout();
        CallBuiltinByIndex(nullptr, nullptr, &result, static_cast<int32_t>(pointers.size()), index,
                           pointers.empty() ? nullptr : pointers.data());
        testing::internal::GetCapturedStdout();
        for (RValue& argument : arguments)
            RValue_Release(&argument);
        const double real = RValue_GetKind(&result) == VALUE_REAL ? result.real : 0.0;
        RValue_Release(&result);
        return real;
    }

    static RgbaImage Screen() { return Golden_ReadScreen(); }

private:
    static void Record(int32_t kind, GPUTexture* texture, uint32_t format, const void* vertices, int64_t count)
    {
        if (s_recorded == nullptr || count <= 0)
            return;
        RecordedBatch batch;
        batch.kind = kind;
        batch.texture = texture;
        batch.format = format;
        const auto* bytes = static_cast<const uint8_t*>(vertices);
        batch.bytes.assign(bytes, bytes + count * static_cast<int64_t>(format));
        s_recorded->push_back(std::move(batch));
    }

    static inline std::vector<RecordedBatch>* s_recorded = nullptr;
    std::unique_ptr<HeadlessGraphics> m_graphics;
    std::vector<RecordedBatch> m_batches;
};
