// Sprite frames drawn through each operation into one picture: origins kept
// under scaling, rotation (counter-clockwise on screen) and mirroring, the
// simple draw in the draw alpha, stretched frames from their top-left,
// parts, corner colours, skewed quads and an instance's own draw.
#include "engine/draw/typed_entries.h"
#include "engine/render/vertex_batch.h"
#include "tests/engine/draw/sprite_draw_fixture.h"

namespace {

class SpriteDrawGolden : public SpriteDrawTest {
protected:
    void SetUp() override
    {
        SpriteDrawTest::SetUp();
        VertexBatch_SetObserver(nullptr);
        Draw_SetColourWord(0xFFFFFFFFu);
        Graphics_Clear(0xFF302020u, 1.0f, 3);
    }
    static void ExpectPixel(const RgbaImage& image, int32_t x, int32_t y, uint8_t r, uint8_t g, uint8_t b)
    {
        const uint8_t* p = image.At(x, y);
        EXPECT_NEAR(p[0], r, 2) << x << "," << y;
        EXPECT_NEAR(p[1], g, 2) << x << "," << y;
        EXPECT_NEAR(p[2], b, 2) << x << "," << y;
    }
};

TEST_F(SpriteDrawGolden, FramesThroughEveryDraw)
{
    // Top row, origin (4, 4) at the position: plain, turned a quarter,
    // mirrored, and the simple draw at half alpha.
    SpriteDraw(m_sprite, 0.0f, 16, 16, 2, 2, 0, 0xFFFFFF, 1);
    SpriteDraw(m_sprite, 1.0f, 48, 16, 2, 2, 90, 0xFFFFFF, 1);
    SpriteDraw(m_sprite, 2.0f, 80, 16, -2, 2, 0, 0xFFFFFF, 1);
    Draw_SetAlpha(0.5f);
    SpriteDrawSimple(m_sprite, 3.0f, 112, 16);
    Draw_SetAlpha(1.0f);
    // Middle row: stretched from its top-left, the right half of a frame,
    // four corner colours, a skewed quad.
    m_sprite->DrawFrameStretched(0, 4, 36, 40, 12, 0xFFFFFF, 1);
    m_sprite->DrawFramePart(1, 4, 0, 4, 8, 52, 36, 2, 2, 0xFFFFFF, 1);
    m_sprite->DrawFrameGeneral(2, 0, 0, 8, 8, 68, 36, 3, 3, 0, 0xFFFFFF, 0x0000FF, 0x00FF00, 0xFF0000, 1);
    m_sprite->DrawFramePos(3, 100, 36, 124, 40, 120, 60, 96, 56, 0xFFFFFF, 1);
    // Bottom: an instance drawing itself turned 45 degrees in a blend colour,
    // and the default draw of the same instance untransformed.
    m_instance->i_x = 32;
    m_instance->i_y = 96;
    m_instance->i_imagescalex = 3;
    m_instance->i_imagescaley = 3;
    m_instance->i_imageangle = 45;
    m_instance->i_imageblend = 0x80FF80;
    m_instance->i_imageindex = 1;
    Draw_Self(m_instance);
    m_instance->i_x = 96;
    m_sprite->DrawForInstance(m_instance);
    const RgbaImage image = Golden_ReadScreen();
    EXPECT_TRUE(Golden_Matches("sprite_draw_frames", image));
    ExpectPixel(image, 8, 8, 255, 255, 255);     // plain: the mark at the top-left
    ExpectPixel(image, 41, 22, 255, 255, 255);   // a quarter turn: the mark at the bottom-left
    ExpectPixel(image, 87, 8, 255, 255, 255);    // mirrored: the mark at the top-right
    ExpectPixel(image, 4, 36, 255, 255, 255);    // stretched from the position itself
    ExpectPixel(image, 53, 37, 0, 255, 0);       // the part starts past the mark
}

} // namespace
