// The vertex batch: which reservations share a draw, fans turned into
// lists, the ring's element sizes and frames, and reservations that must
// draw nothing.
#include "engine/render/gpu_texture.h"
#include "engine/render/graphics.h"
#include "engine/render/render_state.h"
#include "tests/engine/render/render_scene.h"
#include "tests/support/golden_image.h"

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

class VertexBatchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_graphics = std::make_unique<HeadlessGraphics>(32, 32);
        ASSERT_TRUE(m_graphics->Ready());
        ASSERT_TRUE(Start_Frame());
        // The CPU buffer grows on demand; a first large batch gives it room,
        // so that what follows flushes only when the rules say so.
        std::memset(VertexBatch_Reserve(kPrimTriangles, nullptr, 36, 1024), 0, 1024 * 36);
        VertexBatch_Flush();
        VertexBatch_ResetFrameCounters();
    }
    void TearDown() override
    {
        End_Frame(false);
        m_graphics.reset();
    }
    static int32_t Draws()
    {
        VertexBatch_Flush();
        return VertexBatch_Stats().drawsThisFrame;
    }
    static void Triangle(int32_t kind = kPrimTriangles)
    {
        Emit(kind, 16, nullptr, {{0, 0, 0, 0xFFFFFFFF}, {8, 0, 0, 0xFFFFFFFF}, {0, 8, 0, 0xFFFFFFFF}});
    }
    std::unique_ptr<HeadlessGraphics> m_graphics;
};

TEST_F(VertexBatchTest, WhichReservationsShareADraw)
{
    struct Case {
        const char* name;
        void (*between)();
        int32_t kind;
        int32_t draws;
    };
    const Case cases[] = {
        {"same kind, texture and layout", [] {}, kPrimTriangles, 1},
        {"a render state changed", [] { g_RenderStates.SetState(kRsCullMode, 1); }, kPrimTriangles, 2},
        {"a state changed and changed back", [] {
             g_RenderStates.SetState(kRsBlendEnable, 0);
             g_RenderStates.SetState(kRsBlendEnable, 1);
         }, kPrimTriangles, 1},
        {"two strips", [] {}, kPrimTriangleStrip, 2},
        {"two line strips", [] {}, kPrimLineStrip, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VertexBatch_ResetFrameCounters();
        Triangle(c.kind);
        c.between();
        Triangle(c.kind);
        EXPECT_EQ(Draws(), c.draws);
        g_RenderStates.SetState(kRsCullMode, 0);
        VertexBatch_Flush();
    }
}

TEST_F(VertexBatchTest, FansBecomeTriangleListsAndShortFansDrawNothing)
{
    struct Case {
        int32_t vertices;
        int64_t drawn;
    };
    const Case cases[] = {{5, 9}, {3, 3}, {2, 0}, {1, 0}, {0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vertices);
        VertexBatch_ResetFrameCounters();
        void* room = VertexBatch_Reserve(kPrimTriangleFan, nullptr, 16, c.vertices);
        ASSERT_NE(room, nullptr);
        std::memset(room, 0, static_cast<size_t>(c.vertices) * 16);
        EXPECT_EQ(Draws(), c.drawn > 0 ? 1 : 0);
        if (c.drawn > 0) {
            EXPECT_EQ(VertexBatch_Stats().lastDrawVertices, c.drawn);
            EXPECT_EQ(VertexBatch_Stats().lastDrawKind, kPrimTriangles);
        }
    }
}

TEST_F(VertexBatchTest, ABatchLargerThanTheRingElementsGetsItsOwnOfExactlyItsSize)
{
    // 25,000 24-byte vertices: 600,000 bytes, above the 589,824 of an element.
    void* room = VertexBatch_Reserve(kPrimTriangles, nullptr, 24, 25000);
    std::memset(room, 0, 600000);
    const int32_t before = VertexBatch_RingCount();
    VertexBatch_Flush();
    ASSERT_EQ(VertexBatch_RingCount(), before + 1);
    const RingElementInfo element = VertexBatch_RingElement(before);
    EXPECT_EQ(element.size, 600000);
    EXPECT_EQ(element.used, 600000);
    EXPECT_EQ(VertexBatch_Stats().lastDrawVertices, 25000);
}

TEST_F(VertexBatchTest, AnElementFilledThisFrameIsNotTakenUpAgainUntilTheNext)
{
    // Fill the current element, then ask for more than is left in it: within
    // the frame a new element is made rather than discarding a used one.
    const int32_t frame = VertexBatch_Stats().frameNumber;
    for (int i = 0; i < 2; ++i) {
        void* room = VertexBatch_Reserve(kPrimTriangles, nullptr, 36, 16000);
        std::memset(room, 0, 16000 * 36);
        VertexBatch_Flush();
    }
    for (int32_t i = 0; i < VertexBatch_RingCount(); ++i) {
        const RingElementInfo element = VertexBatch_RingElement(i);
        EXPECT_TRUE(element.lastFrame < frame || element.used > 0) << i;
    }
    const int32_t count = VertexBatch_RingCount();
    ASSERT_GE(count, 2);
    EXPECT_EQ(VertexBatch_RingElement(count - 1).lastFrame, frame);
    EXPECT_EQ(VertexBatch_RingElement(count - 2).lastFrame, frame);
    // In the next frame the same request reuses an element.
    ASSERT_TRUE(End_Frame(false));
    ASSERT_TRUE(Start_Frame());
    void* room = VertexBatch_Reserve(kPrimTriangles, nullptr, 36, 16000);
    std::memset(room, 0, 16000 * 36);
    VertexBatch_Flush();
    EXPECT_EQ(VertexBatch_RingCount(), count);
}

TEST_F(VertexBatchTest, AnUnregisteredFormatIsReportedAndDrawsNothing)
{
    testing::internal::CaptureStdout();
    void* room = VertexBatch_Reserve(kPrimTriangles, nullptr, 0x1000005u, 3);
    ASSERT_NE(room, nullptr);
    std::memset(room, 0xFF, 3);  // stride 1: three bytes are all it has
    EXPECT_EQ(Draws(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Invalid vertex format: 0x1000005\n");
}

// What a draw hands the device: the fog constants with an empty fog range,
// and the sampler of a stage whose mip filter asks for anisotropy.
TEST_F(VertexBatchTest, ADrawAppliesFogConstantsAndSamplers)
{
    g_RenderStates.SetState(kRsFogEnable, 1);
    g_RenderStates.SetState(kRsFogStart, FloatBits(5.0f));
    g_RenderStates.SetState(kRsFogEnd, FloatBits(5.0f));
    g_RenderStates.SetSamplerState(0, kSsMagFilter, 0);
    g_RenderStates.SetSamplerState(0, kSsMinFilter, 0);
    g_RenderStates.SetSamplerState(0, kSsMipFilter, 2);
    VertexBatch_Flush();
    // Sampler states reach the device for a stage that has a texture.
    GPUTexture* texture = GPUTexture_Create(4, 4, 0, 0, kFormatRGBA8);
    Emit(kPrimTriangles, 24, texture, {{0, 0, 0, 0xFFFFFFFF}, {8, 0, 0, 0xFFFFFFFF}, {0, 8, 0, 0xFFFFFFFF}});
    VertexBatch_Flush();
    GLint block = 0;
    glGetIntegeri_v(GL_UNIFORM_BUFFER_BINDING, 1, &block);
    ASSERT_NE(block, 0);
    float material[4] = {};
    glBindBuffer(GL_UNIFORM_BUFFER, static_cast<GLuint>(block));
    glGetBufferSubData(GL_UNIFORM_BUFFER, 0, sizeof material, material);
    EXPECT_FLOAT_EQ(material[2], 5.0f);  // fogstart
    EXPECT_FLOAT_EQ(material[3], 1.0f);  // rcpfogrange of an empty range
    GLint sampler = 0;
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_SAMPLER_BINDING, &sampler);
    ASSERT_NE(sampler, 0);
    GLint minFilter = 0;
    GLint magFilter = 0;
    glGetSamplerParameteriv(static_cast<GLuint>(sampler), GL_TEXTURE_MIN_FILTER, &minFilter);
    glGetSamplerParameteriv(static_cast<GLuint>(sampler), GL_TEXTURE_MAG_FILTER, &magFilter);
    EXPECT_EQ(minFilter, GL_LINEAR_MIPMAP_LINEAR);
    EXPECT_EQ(magFilter, GL_LINEAR);
    g_RenderStates.SetDefaults();
    GPUTexture_Delete(texture);
}

TEST_F(VertexBatchTest, ClearOutsideAFrameOrWithoutFlagsDoesNothing)
{
    Graphics_Clear(0xFF0000FFu, 1.0f, 0);
    EXPECT_EQ(Draws(), 0);
    ASSERT_TRUE(End_Frame(false));
    Graphics_Clear(0xFF0000FFu, 1.0f, 1);
    ASSERT_TRUE(Start_Frame());
}

} // namespace
