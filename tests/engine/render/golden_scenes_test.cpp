// Drawn scenes against golden images: primitive kinds in the three layouts,
// blend modes and factors, culling, wireframe, depth and stencil, alpha
// test, fog, lighting, mipmaps, a multisampled target and the presented
// window. Where a scene's meaning can be stated as pixels, it is checked as
// pixels too, so that a golden is never the only witness.
#include "engine/render/display.h"
#include "engine/render/gpu_texture.h"
#include "engine/render/graphics.h"
#include "engine/render/matrix.h"
#include "engine/render/render_state.h"
#include "tests/engine/render/render_scene.h"
#include "tests/support/golden_image.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

constexpr int32_t kSize = 64;

class GoldenScene : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_graphics = std::make_unique<HeadlessGraphics>(kSize, kSize);
        ASSERT_TRUE(m_graphics->Ready());
        ASSERT_TRUE(Start_Frame());
        Graphics_SetView2D(0.0f, 0.0f, kSize, kSize, 0.0f);
        Graphics_Clear(0xFF402010u, 1.0f, 3);
    }
    void TearDown() override
    {
        End_Frame(false);
        g_RenderStates.SetDefaults();
        m_graphics.reset();
    }

    static RgbaImage Screen()
    {
        VertexBatch_Flush();
        return Golden_ReadScreen();
    }
    static const uint8_t* Pixel(const RgbaImage& image, int32_t x, int32_t y) { return image.At(x, y); }
    static void ExpectPixel(const RgbaImage& image, int32_t x, int32_t y, uint8_t r, uint8_t g, uint8_t b)
    {
        const uint8_t* p = image.At(x, y);
        EXPECT_NEAR(p[0], r, 2) << x << "," << y;
        EXPECT_NEAR(p[1], g, 2) << x << "," << y;
        EXPECT_NEAR(p[2], b, 2) << x << "," << y;
    }

    std::unique_ptr<HeadlessGraphics> m_graphics;
};

void DrawPrimitives(int32_t stride)
{
    // Points, lines, a line strip, triangles, a strip and a 5-vertex fan.
    Emit(kPrimPoints, stride, nullptr,
         {{2.5f, 2.5f, 0, 0xFF0000FF}, {6.5f, 2.5f, 0, 0xFF00FF00}, {10.5f, 2.5f, 0, 0xFFFF0000}});
    Emit(kPrimLines, stride, nullptr, {{16, 2.5f, 0, 0xFFFFFFFF}, {30, 2.5f, 0, 0xFFFFFFFF}, {16, 6.5f, 0, 0xFF00FFFF}, {30, 6.5f, 0, 0xFF00FFFF}});
    Emit(kPrimLineStrip, stride, nullptr,
         {{34, 2, 0, 0xFFFF00FF}, {42, 10, 0, 0xFFFF00FF}, {50, 2, 0, 0xFFFFFF00}, {60, 10, 0, 0xFFFFFF00}});
    Emit(kPrimTriangles, stride, nullptr,
         {{2, 16, 0, 0xFF0000FF}, {20, 16, 0, 0xFF00FF00}, {2, 34, 0, 0xFFFF0000}, {22, 18, 0, 0xFFFFFFFF},
          {22, 34, 0, 0xFFFFFFFF}, {6, 34, 0, 0xFF808080}});
    Emit(kPrimTriangleStrip, stride, nullptr,
         {{30, 16, 0, 0xFF00FFFF}, {60, 16, 0, 0xFFFF00FF}, {30, 34, 0, 0xFFFFFF00}, {60, 34, 0, 0xFF0000FF}});
    Emit(kPrimTriangleFan, stride, nullptr,
         {{32, 50, 0, 0xFFFFFFFF}, {32, 38, 0, 0xFF0000FF}, {44, 46, 0, 0xFF00FF00}, {40, 60, 0, 0xFFFF0000},
          {24, 60, 0, 0xFF00FFFF}});
}

TEST_F(GoldenScene, EachPrimitiveKindInTheThreeLayouts)
{
    for (int32_t stride : {16, 24, 36}) {
        SCOPED_TRACE(stride);
        Graphics_Clear(0xFF402010u, 1.0f, 3);
        DrawPrimitives(stride);
        const RgbaImage image = Screen();
        EXPECT_TRUE(Golden_Matches("primitives_" + std::to_string(stride), image));
        // The same vertices draw the same picture in every layout.
        ExpectPixel(image, 2, 2, 255, 0, 0);    // the first point
        ExpectPixel(image, 16, 6, 255, 255, 0); // the second line, row 6 from the top
        ExpectPixel(image, 20, 46, 16, 32, 64); // the fan stays inside its five vertices
    }
}

TEST_F(GoldenScene, BlendModesAndFactors)
{
    // Each column: a half-transparent orange quad over the background.
    const uint32_t orange = 0x800080FFu;
    const int32_t modes[] = {0, 1, 2, 3};
    for (int32_t i = 0; i < 4; ++i) {
        Graphics_SetBlendMode(modes[i]);
        EmitQuad(16, nullptr, i * 16.0f, 0, i * 16.0f + 16, 32, orange);
    }
    struct Factors {
        uint32_t source, destination;
    };
    const Factors factors[] = {{11, 2}, {14, 2}, {15, 1}, {2, 14}};
    for (int32_t i = 0; i < 4; ++i) {
        g_RenderStates.SetState(kRsSrcBlend, factors[i].source);
        g_RenderStates.SetState(kRsDestBlend, factors[i].destination);
        g_RenderStates.SetState(kRsSrcBlendAlpha, factors[i].source);
        g_RenderStates.SetState(kRsDestBlendAlpha, factors[i].destination);
        EmitQuad(16, nullptr, i * 16.0f, 32, i * 16.0f + 16, 64, orange);
    }
    const RgbaImage image = Screen();
    EXPECT_TRUE(Golden_Matches("blend", image));
    // Background 0x10, 0x20, 0x40; source 255, 128, 0 at alpha 0.5.
    ExpectPixel(image, 8, 16, 136, 80, 32);   // mode 0: alpha blend
    ExpectPixel(image, 24, 16, 144, 96, 64);  // mode 1: additive
    ExpectPixel(image, 40, 16, 128, 80, 64);  // mode 2: source alpha, inverse source colour
    ExpectPixel(image, 56, 16, 0, 16, 64);    // mode 3: zero, inverse source colour
    ExpectPixel(image, 8, 48, 16, 32, 64);    // factor 11: the target's alpha is 1, so nothing adds
    ExpectPixel(image, 24, 48, 16, 32, 64);   // factor 14: the constant colour is 0
    ExpectPixel(image, 40, 48, 255, 128, 0);  // factor 15 over zero: the source whole
    ExpectPixel(image, 56, 48, 255, 128, 0);  // destination factor 14: the target drops out
}

TEST_F(GoldenScene, CullModesOnBothWindings)
{
    // Rows: cull 0, 1 (front), 2 (back); left clockwise on screen, right
    // counter-clockwise. Clockwise triangles are front faces.
    for (uint32_t cull = 0; cull < 3; ++cull) {
        g_RenderStates.SetState(kRsCullMode, cull);
        const float top = cull * 20.0f + 2;
        Emit(kPrimTriangles, 16, nullptr, {{4, top, 0, 0xFF00FF00}, {28, top, 0, 0xFF00FF00}, {4, top + 16, 0, 0xFF00FF00}});
        Emit(kPrimTriangles, 16, nullptr, {{36, top, 0, 0xFF0000FF}, {36, top + 16, 0, 0xFF0000FF}, {60, top, 0, 0xFF0000FF}});
    }
    const RgbaImage image = Screen();
    EXPECT_TRUE(Golden_Matches("cull", image));
    ExpectPixel(image, 8, 6, 0, 255, 0);     // none: both drawn
    ExpectPixel(image, 40, 6, 255, 0, 0);
    ExpectPixel(image, 8, 26, 16, 32, 64);   // front culled: the clockwise one goes
    ExpectPixel(image, 40, 26, 255, 0, 0);
    ExpectPixel(image, 8, 46, 0, 255, 0);    // back culled: the counter-clockwise one goes
    ExpectPixel(image, 40, 46, 16, 32, 64);
}

TEST_F(GoldenScene, Wireframe)
{
    g_RenderStates.SetState(kRsFillMode, 2);
    Emit(kPrimTriangles, 16, nullptr, {{4, 4, 0, 0xFFFFFFFF}, {60, 4, 0, 0xFFFFFFFF}, {4, 60, 0, 0xFFFFFFFF}});
    EmitQuad(16, nullptr, 34, 34, 60, 60, 0xFF00FFFF);
    const RgbaImage image = Screen();
    EXPECT_TRUE(Golden_Matches("wireframe", image));
    ExpectPixel(image, 16, 16, 16, 32, 64);  // inside the triangle: not filled
}

TEST_F(GoldenScene, DepthAndStencil)
{
    // Depth: a near red quad first, then a far green one over it.
    g_RenderStates.SetState(kRsZTestEnable, 1);
    EmitQuad(16, nullptr, 4, 4, 28, 28, 0xFF0000FF, -100.0f);
    EmitQuad(16, nullptr, 12, 12, 36, 36, 0xFF00FF00, 100.0f);
    g_RenderStates.SetState(kRsZTestEnable, 0);
    // Stencil: a mask written without colour, then a blue quad through it.
    g_RenderStates.SetState(kRsStencilEnable, 1);
    g_RenderStates.SetState(kRsStencilFunc, 8);
    g_RenderStates.SetState(kRsStencilPass, 3);
    g_RenderStates.SetState(kRsStencilRef, 1);
    g_RenderStates.SetState(kRsColourWriteMask, 0);
    EmitQuad(16, nullptr, 40, 40, 52, 52, 0xFFFFFFFF);
    g_RenderStates.SetState(kRsColourWriteMask, 15);
    g_RenderStates.SetState(kRsStencilFunc, 3);
    g_RenderStates.SetState(kRsStencilPass, 1);
    EmitQuad(16, nullptr, 36, 36, 64, 64, 0xFFFF0000);
    g_RenderStates.SetState(kRsStencilEnable, 0);
    const RgbaImage image = Screen();
    EXPECT_TRUE(Golden_Matches("depth_stencil", image));
    ExpectPixel(image, 20, 20, 255, 0, 0);   // the far quad is hidden where the near one is
    ExpectPixel(image, 32, 32, 0, 255, 0);
    ExpectPixel(image, 46, 46, 0, 0, 255);   // inside the mask
    ExpectPixel(image, 38, 60, 16, 32, 64);  // outside it
}

TEST_F(GoldenScene, AlphaTestFogAndLights)
{
    // Alpha test at 128: alpha from 0 to 255 across the quad.
    g_RenderStates.SetState(kRsAlphaTestEnable, 1);
    g_RenderStates.SetState(kRsAlphaRef, 128);
    Emit(kPrimTriangleStrip, 16, nullptr,
         {{0, 0, 0, 0x00FFFFFF}, {64, 0, 0, 0xFFFFFFFF}, {0, 16, 0, 0x00FFFFFF}, {64, 16, 0, 0xFFFFFFFF}});
    g_RenderStates.SetState(kRsAlphaTestEnable, 0);
    // Fog over view depth 16000..16064: z 0 to 64 across the strip.
    g_RenderStates.SetState(kRsFogEnable, 1);
    g_RenderStates.SetState(kRsFogColour, 0x0000FF00);
    g_RenderStates.SetState(kRsFogStart, FloatBits(16000.0f));
    g_RenderStates.SetState(kRsFogEnd, FloatBits(16064.0f));
    Emit(kPrimTriangleStrip, 24, nullptr,
         {{0, 20, 0, 0xFF0000FF}, {64, 20, 64, 0xFF0000FF}, {0, 36, 0, 0xFF0000FF}, {64, 36, 64, 0xFF0000FF}});
    g_RenderStates.SetState(kRsFogEnable, 0);
    // The lit shader: a directional light into the screen on the left half,
    // a point light in front of the right half.
    Graphics_SetLighting(true);
    Light_SetAmbient(0xFF202020u);
    Light_SetDirectional(0, 0.0f, 0.0f, 1.0f, 0xFF0000FFu);
    Light_SetEnabled(0, true);
    Light_SetPoint(1, 48.0f, 52.0f, -8.0f, 24.0f, 0xFFFF0000u);
    Light_SetEnabled(1, true);
    EmitQuad(36, nullptr, 0, 40, 64, 64, 0xFFFFFFFF);
    VertexBatch_Flush();
    Graphics_SetLighting(false);
    Light_ResetAll();
    const RgbaImage image = Screen();
    EXPECT_TRUE(Golden_Matches("alpha_fog_light", image));
    ExpectPixel(image, 8, 8, 16, 32, 64);      // alpha below the reference: discarded
    EXPECT_GT(Pixel(image, 56, 8)[0], 200);    // above it: drawn (and blended)
    EXPECT_GT(Pixel(image, 60, 28)[1], 200);   // far end fogged green
    EXPECT_GT(Pixel(image, 2, 28)[0], 200);    // near end still red
    // Lit per vertex: red from the directional light plus the ambient grey;
    // blue from the point light grows towards the vertex inside its range.
    EXPECT_EQ(Pixel(image, 8, 44)[0], 255);
    EXPECT_NEAR(Pixel(image, 8, 44)[1], 32, 2);
    EXPECT_GT(Pixel(image, 56, 60)[2], Pixel(image, 8, 44)[2]);
}

std::vector<uint8_t> Checker(int32_t size)
{
    std::vector<uint8_t> pixels(static_cast<size_t>(size) * size * 4);
    for (int32_t y = 0; y < size; ++y) {
        for (int32_t x = 0; x < size; ++x) {
            uint8_t* p = pixels.data() + (static_cast<size_t>(y) * size + x) * 4;
            p[0] = p[1] = p[2] = ((x + y) & 1) != 0 ? 255 : 0;
            p[3] = 255;
        }
    }
    return pixels;
}

TEST_F(GoldenScene, CheckerMipmappedAndNot)
{
    const std::vector<uint8_t> pixels = Checker(64);
    GPUTexture* checker = GPUTexture_CreateFromPixels(pixels.data(), pixels.size(), 64, 64, nullptr, kFormatRGBA8);
    GPUTexture* plain = GPUTexture_CreateFromPixels(pixels.data(), pixels.size(), 64, 64, nullptr, kFormatRGBA8);
    Graphics_SetTextureFiltering(false);
    g_RenderStates.SetSamplerState(0, kSsMipEnable, 1);
    g_RenderStates.SetSamplerState(0, kSsMipFilter, 0);
    EmitQuad(24, checker, 8, 8, 16, 16, 0xFFFFFFFF);
    VertexBatch_Flush();
    g_RenderStates.SetSamplerState(0, kSsMipEnable, 0);
    EmitQuad(24, plain, 40, 8, 48, 16, 0xFFFFFFFF);
    VertexBatch_Flush();
    EXPECT_EQ(checker->device->levels, 7);
    EXPECT_EQ(plain->device->levels, 1);
    const RgbaImage image = Screen();
    EXPECT_TRUE(Golden_Matches("checker_mip", image));
    for (int32_t i = 0; i < 8; ++i)
        ExpectPixel(image, 8 + i, 8 + i, 127, 127, 127);  // the 8 x 8 level: every 2 x 2 block averaged
    const uint8_t* unmipped = Pixel(image, 41, 9);
    EXPECT_TRUE(unmipped[0] == 0 || unmipped[0] == 255) << int{unmipped[0]};
    GPUTexture_Delete(checker);
    GPUTexture_Delete(plain);
}

TEST_F(GoldenScene, MultisampledTargetResolvedOnBind)
{
    if ((Display_MultisampleCaps() & 4) == 0)
        GTEST_SKIP() << "no 4-sample multisampling here";
    Display_SetAALevel(4);
    GPUTexture* target = GPUTexture_Create(32, 32, 0, kCreateRenderTarget, kFormatRGBA8);
    ASSERT_TRUE(RenderTarget_Push());
    ASSERT_TRUE(RenderTarget_Set(0, target));  // the device texture is made here, multisampled
    Display_SetAALevel(0);
    EXPECT_EQ(target->device->samples, 4);
    Graphics_SetViewport(0, 0, 32, 32);
    Graphics_SetView2D(0, 0, 32, 32, 0);
    Graphics_Clear(0xFF000000u, 1.0f, 1);
    Emit(kPrimTriangles, 16, nullptr, {{2, 2, 0, 0xFFFFFFFF}, {30, 6, 0, 0xFFFFFFFF}, {6, 30, 0, 0xFFFFFFFF}});
    ASSERT_TRUE(RenderTarget_Pop());
    Graphics_SetViewport(0, 0, kSize, kSize);
    Graphics_SetView2D(0, 0, kSize, kSize, 0);
    EmitQuad(24, target, 0, 0, 64, 64, 0xFFFFFFFF);
    const RgbaImage image = Screen();
    EXPECT_TRUE(Golden_Matches("msaa_resolve", image));
    ExpectPixel(image, 16, 16, 255, 255, 255);
    ExpectPixel(image, 60, 60, 0, 0, 0);
    GPUTexture_Delete(target);
}

void DrawMarkers()
{
    EmitQuad(16, nullptr, 0, 0, 16, 8, 0xFF0000FFu);     // red, top left
    EmitQuad(16, nullptr, 48, 56, 64, 64, 0xFF00FF00u);  // green, bottom right
}

TEST_F(GoldenScene, PresentedWindowReadsBackUpright)
{
    DrawMarkers();
    RgbaImage presented;
    Display_CaptureNextPresent(&presented.pixels, &presented.width, &presented.height);
    ASSERT_TRUE(End_Frame(true));
    ASSERT_EQ(presented.width, kSize);
    EXPECT_TRUE(Golden_Matches("presented", presented));
    ExpectPixel(presented, 4, 4, 255, 0, 0);
    ExpectPixel(presented, 60, 60, 0, 255, 0);
    ASSERT_TRUE(Start_Frame());
}

TEST_F(GoldenScene, NextFrameMatchesAfterAForcedContextRecreation)
{
    DrawMarkers();
    EXPECT_TRUE(Golden_Matches("presented", Screen()));
    Display_ForceDeviceLoss();
    ASSERT_TRUE(End_Frame(true));
    ASSERT_TRUE(Graphics_IsReady());
    ASSERT_TRUE(Start_Frame());
    Graphics_SetView2D(0.0f, 0.0f, kSize, kSize, 0.0f);
    Graphics_Clear(0xFF402010u, 1.0f, 3);
    DrawMarkers();
    EXPECT_TRUE(Golden_Matches("presented", Screen()));
}

} // namespace
