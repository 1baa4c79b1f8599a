// The textured quad emitters: where each puts its corners and uv values,
// which colour each vertex takes, the angle thresholds, part clipping,
// the size-0 repairs, tiling of whole textures and of page entries, and
// the refusals (no entry, tiny scales, bounding size 0).
#include "engine/render/gpu_texture.h"
#include "engine/render/quad_emitters.h"
#include "engine/render/texture_page_entry.h"
#include "engine/render/texture_table.h"
#include "tests/engine/draw/draw_fixture.h"

#include <cmath>
#include <vector>

namespace {

constexpr int32_t kTexW = 32;
constexpr int32_t kTexH = 16;

class QuadEmitters : public DrawTest {
protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        std::vector<uint32_t> pixels(kTexW * kTexH, 0xFF00FF00u);
        m_texture = Texture_CreateFromPixels(kTexW, kTexH, pixels.data(), pixels.size() * 4, kFormatRGBA8);
        ASSERT_GE(m_texture, 0);
        // A 16 x 8 image trimmed out of a 20 x 14 frame, stored at (8, 4) on the page.
        m_entry = TexturePageEntry{8, 4, 16, 8, 2, 3, 16, 8, 20, 14, static_cast<int16_t>(m_texture)};
        TexturePageEntry_Register(&m_entry);
        Batches();
    }
    void TearDown() override
    {
        TexturePageEntry_Unregister(&m_entry);
        Texture_Free(m_texture);
        View_SetArea(ViewArea{0.0f, 0.0f, static_cast<float>(kWidth), static_cast<float>(kHeight), 0.0f});
        DrawTest::TearDown();
    }
    // The only batch: a six-vertex triangle list.
    RecordedBatch OneQuad()
    {
        std::vector<RecordedBatch> batches = Batches();
        EXPECT_EQ(batches.size(), 1u);
        if (batches.empty())
            return {};
        EXPECT_EQ(batches[0].kind, kPrimTriangles);
        EXPECT_EQ(batches[0].Count(), 6);
        return batches[0];
    }

    int32_t m_texture = -1;
    TexturePageEntry m_entry{};
};

constexpr float kTexel = 1.0f / kTexW;
constexpr float kTexelY = 1.0f / kTexH;

TEST_F(QuadEmitters, PageEntryDrawExtTrimsScalesAndStretches)
{
    ASSERT_TRUE(TexturePageEntry_DrawExt(&m_entry, 10, 7, 50, 40, 2, 3, 0, 0xFFFFFF, 1));
    const RecordedBatch q = OneQuad();
    // left = (2 - 10) x 2, right = (2 - 10 + 16) x 2; top = (3 - 7) x 3, bottom = (3 - 7 + 8) x 3.
    const float expected[4][4] = {// x, y, u, v of TL, TR, BR, BL
                                  {34, 28, 8 * kTexel, 4 * kTexelY},
                                  {66, 28, 24 * kTexel, 4 * kTexelY},
                                  {66, 52, 24 * kTexel, 12 * kTexelY},
                                  {34, 52, 8 * kTexel, 12 * kTexelY}};
    const int32_t vertexOfCorner[4] = {0, 1, 2, 4};
    for (int32_t corner = 0; corner < 4; ++corner) {
        const BatchVertex24 v = q.V24(vertexOfCorner[corner]);
        EXPECT_FLOAT_EQ(v.x, expected[corner][0]) << corner;
        EXPECT_FLOAT_EQ(v.y, expected[corner][1]) << corner;
        EXPECT_FLOAT_EQ(v.u, expected[corner][2]) << corner;
        EXPECT_FLOAT_EQ(v.v, expected[corner][3]) << corner;
        EXPECT_EQ(v.colour, 0xFFFFFFFFu);
    }
    EXPECT_EQ(q.bytes.size(), 6u * 24u);
    EXPECT_EQ(0, std::memcmp(q.bytes.data() + 5 * 24, q.bytes.data(), 24)) << "last vertex closes at top-left";
    EXPECT_EQ(0, std::memcmp(q.bytes.data() + 3 * 24, q.bytes.data() + 2 * 24, 24));
}

TEST_F(QuadEmitters, AngleThresholdsDiffer)
{
    const struct {
        const char* label;
        bool general;
        float angle;
        bool rotated;
    } cases[] = {
        {"ext 0.0005", false, 0.0005f, false},
        {"ext 0.002", false, 0.002f, true},
        {"general 0.0005", true, 0.0005f, true},
        {"general 0.00005", true, 0.00005f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        if (c.general)
            TexturePageEntry_DrawGeneral(&m_entry, 2, 3, 16, 8, 0, 0, 1, 1, c.angle, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF,
                                         0xFFFFFF, 1);
        else
            TexturePageEntry_DrawExt(&m_entry, 2, 3, 0, 0, 1, 1, c.angle, 0xFFFFFF, 1);
        const RecordedBatch q = OneQuad();
        // The top-right corner leaves the line y = 0 only when rotated.
        EXPECT_EQ(q.V24(1).y != 0.0f, c.rotated) << q.V24(1).y;
    }
}

TEST_F(QuadEmitters, RotationIsCounterClockwiseOnScreen)
{
    TexturePageEntry_DrawExt(&m_entry, 2, 3, 0, 0, 1, 1, static_cast<float>(M_PI / 2), 0xFFFFFF, 1);
    const RecordedBatch q = OneQuad();
    // The top-right corner (16, 0) turns to point up the screen.
    EXPECT_NEAR(q.V24(1).x, 0.0f, 1e-4);
    EXPECT_NEAR(q.V24(1).y, -16.0f, 1e-4);
}

TEST_F(QuadEmitters, ZeroTargetWidthIsDrawnOneWideAndStored)
{
    m_entry.targetWidth = 0;
    ASSERT_TRUE(TexturePageEntry_DrawExt(&m_entry, 0, 0, 10, 10, 1, 1, 0, 0xFFFFFF, 1));
    RecordedBatch q = OneQuad();
    EXPECT_FLOAT_EQ(q.V24(1).x - q.V24(0).x, 1.0f);
    EXPECT_EQ(m_entry.targetWidth, 1);
    m_entry.targetHeight = 0;
    ASSERT_TRUE(TexturePageEntry_DrawAt(&m_entry, 0, 0));
    q = OneQuad();
    EXPECT_FLOAT_EQ(q.V24(4).y - q.V24(0).y, 1.0f);
    EXPECT_EQ(m_entry.targetHeight, 1);
}

TEST_F(QuadEmitters, TextureOfSizeZeroDrawsEightByEight)
{
    TextureEntry* entry = Texture_Find(m_texture);
    ASSERT_NE(entry, nullptr);
    entry->width = 0;
    entry->height = 0;
    ASSERT_TRUE(Texture_DrawExt(m_texture, 0, 0, 5, 5, 1, 1, 0, 0xFFFFFF, 1));
    const RecordedBatch q = OneQuad();
    EXPECT_FLOAT_EQ(q.V24(2).x, 13.0f);
    EXPECT_FLOAT_EQ(q.V24(2).y, 13.0f);
    EXPECT_FLOAT_EQ(q.V24(2).u, 1.0f);
    EXPECT_FLOAT_EQ(q.V24(2).v, 1.0f);
    EXPECT_EQ(entry->width, 8);
    EXPECT_EQ(entry->textureHeight, 8);
    EXPECT_FLOAT_EQ(entry->texelWidth, 0.125f);
}

TEST_F(QuadEmitters, OneWordColourFromColourAndAlpha)
{
    const struct {
        float alpha;
        uint32_t word;
    } cases[] = {{1.0f, 0xFF0000FFu}, {0.5f, 0x7F0000FFu}, {2.0f, 0xFF0000FFu}, {-1.0f, 0x000000FFu}};
    for (const auto& c : cases) {
        Texture_DrawExt(m_texture, 0, 0, 0, 0, 1, 1, 0, 0xAB0000FFu, c.alpha);
        const RecordedBatch q = OneQuad();
        for (int32_t i = 0; i < 6; ++i)
            EXPECT_EQ(q.V24(i).colour, c.word) << c.alpha;
    }
}

TEST_F(QuadEmitters, PartClippedToTheTrimmedImage)
{
    // Columns 4..14 of the frame, rows 0..20: rows 0..3 lie above the image.
    ASSERT_TRUE(TexturePageEntry_DrawPartExt(&m_entry, 4, 0, 10, 20, 100, 50, 1, 1, 0, 0xFFFFFF, 1));
    RecordedBatch q = OneQuad();
    EXPECT_FLOAT_EQ(q.V24(0).x, 100.0f);
    EXPECT_FLOAT_EQ(q.V24(0).y, 53.0f);
    EXPECT_FLOAT_EQ(q.V24(2).x, 110.0f);
    EXPECT_FLOAT_EQ(q.V24(2).y, 61.0f) << "held to the image's 8 rows";
    EXPECT_FLOAT_EQ(q.V24(0).u, 10 * kTexel);
    EXPECT_FLOAT_EQ(q.V24(2).u, 20 * kTexel);
    EXPECT_FLOAT_EQ(q.V24(0).v, 4 * kTexelY);
    EXPECT_FLOAT_EQ(q.V24(2).v, 12 * kTexelY);

    // A part wholly outside the image: nothing, but a valid request.
    EXPECT_TRUE(TexturePageEntry_DrawPartExt(&m_entry, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0xFFFFFF, 1));
    EXPECT_TRUE(Batches().empty());
    // The general form emits whatever size remains.
    EXPECT_TRUE(TexturePageEntry_DrawGeneral(&m_entry, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF,
                                             0xFFFFFF, 1));
    q = OneQuad();
    EXPECT_FLOAT_EQ(q.V24(1).x - q.V24(0).x, -1.0f);
}

TEST_F(QuadEmitters, PartOfAnImageStoredSmallerIsStretched)
{
    m_entry.sourceWidth = 8;  // stored at half its width
    ASSERT_TRUE(TexturePageEntry_DrawPartExt(&m_entry, 2, 3, 16, 8, 0, 0, 1, 1, 0, 0xFFFFFF, 1));
    const RecordedBatch q = OneQuad();
    EXPECT_FLOAT_EQ(q.V24(1).x, 16.0f);
    EXPECT_FLOAT_EQ(q.V24(1).u, 16 * kTexel);
}

TEST_F(QuadEmitters, CornerColoursAndCornerIds)
{
    TexturePageEntry_DrawGeneral(&m_entry, 2, 3, 16, 8, 0, 0, 1, 1, 0, 0x000001, 0x000002, 0x000003, 0x000004, 0.5);
    RecordedBatch q = OneQuad();
    const uint32_t expected[6] = {1, 2, 3, 3, 4, 1};
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_EQ(q.V24(i).colour, 0x80000000u | expected[i]) << "alpha rounded to 128, vertex " << i;

    Draw_SetCornerIds(true);
    TexturePageEntry_DrawGeneral(&m_entry, 2, 3, 16, 8, 0, 0, 1, 1, 0, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 1);
    q = OneQuad();
    const uint32_t topRight = q.V24(1).colour;
    EXPECT_EQ(topRight & 1u, 1u) << "lowest red bit set";
    EXPECT_EQ(topRight & 0x10000u, 0u) << "lowest blue bit clear";
    EXPECT_EQ(q.V24(0).colour, 0xFFFEFFFEu);
    EXPECT_EQ(q.V24(2).colour, 0xFFFFFFFEu);
    EXPECT_EQ(q.V24(4).colour, 0xFFFFFFFFu);
    // The sprite path takes the same words from the draw state.
    TexturePageEntry_DrawExt(&m_entry, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
    q = OneQuad();
    EXPECT_EQ(q.V24(1).colour, 0xFFFEFFFFu);
}

TEST_F(QuadEmitters, QuadTakesFourPointsUnclipped)
{
    ASSERT_TRUE(TexturePageEntry_DrawQuad(&m_entry, 0, 0, 10, 2, 12, 12, 1, 9, 0xFFFFFF, 1));
    const RecordedBatch q = OneQuad();
    EXPECT_FLOAT_EQ(q.V24(2).x, 12.0f);
    EXPECT_FLOAT_EQ(q.V24(4).y, 9.0f);
    EXPECT_FLOAT_EQ(q.V24(2).u, 24 * kTexel);
}

TEST_F(QuadEmitters, MissingEntriesDrawNothing)
{
    EXPECT_FALSE(TexturePageEntry_DrawExt(nullptr, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1));
    EXPECT_FALSE(Texture_DrawAt(9999, 0, 0));
    EXPECT_FALSE(Texture_DrawAt(-1, 0, 0));
    TexturePageEntry orphan = m_entry;
    orphan.texturePage = 4000;
    EXPECT_FALSE(TexturePageEntry_DrawAt(&orphan, 0, 0));
    EXPECT_TRUE(Batches().empty());
}

TEST_F(QuadEmitters, TextureTiledIsOneFanPerTile)
{
    ASSERT_TRUE(Texture_DrawTiled(m_texture, 0, 0, 5, 3, 1, 1, true, true, 0, 0, 64, 32, 0x0000FF, 1));
    const std::vector<RecordedBatch> batches = Batches();
    // Columns from 5 - 32 = -27 step 32 to below 64; rows from 3 - 16 = -13 to below 32.
    ASSERT_EQ(batches.size(), 3u * 3u);
    for (const RecordedBatch& b : batches) {
        EXPECT_EQ(b.kind, kPrimTriangleFan);
        EXPECT_EQ(b.Count(), 4);
        EXPECT_EQ(b.V24(0).colour, 0xFF0000FFu);
    }
    EXPECT_FLOAT_EQ(batches[0].V24(0).x, -27.0f);
    EXPECT_FLOAT_EQ(batches[0].V24(0).y, -13.0f);
    EXPECT_FLOAT_EQ(batches[1].V24(0).x, 5.0f);

    // Not tiled: one tile at the anchor.
    ASSERT_TRUE(Texture_DrawTiled(m_texture, 0, 0, 5, 3, 1, 1, false, false, 0, 0, 64, 32, 0x0000FF, 1));
    EXPECT_EQ(Batches().size(), 1u);
    // A tile below one pixel wide: nothing, and false.
    EXPECT_FALSE(Texture_DrawTiled(m_texture, 0, 0, 0, 0, 0.01f, 1, true, true, 0, 0, 64, 32, 0x0000FF, 1));
    EXPECT_FALSE(Texture_DrawTiled(m_texture, 0, 0, 0, 0, 1, 1, true, true, 0, 0, 1e12f, 1e12f, 0x0000FF, 1));
    EXPECT_TRUE(Batches().empty());
}

TEST_F(QuadEmitters, PageEntryTiledColumnsOverTheView)
{
    m_entry = TexturePageEntry{0, 0, 16, 8, 0, 0, 16, 8, 30, 14, static_cast<int16_t>(m_texture)};
    View_SetArea(ViewArea{0.0f, 0.0f, 100.0f, 100.0f, 0.0f});
    Draw_SetCornerIds(true);
    ASSERT_TRUE(TexturePageEntry_DrawTiled(&m_entry, 0, 0, 5, 0, 1, 1, true, false, 0, 0, 0, 0, 0xFFFFFF, 1));
    const std::vector<RecordedBatch> batches = Batches();
    ASSERT_EQ(batches.size(), 1u);
    ASSERT_EQ(batches[0].Count(), 6 * 6);
    const float columns[6] = {-25, 5, 35, 65, 95, 125};
    for (int32_t i = 0; i < 6; ++i) {
        const BatchVertex24 topLeft = batches[0].V24(i * 6 + 1);
        EXPECT_FLOAT_EQ(topLeft.x, columns[i]);
        EXPECT_FLOAT_EQ(topLeft.y, 0.0f);
    }
    // Written bottom-left, top-left, top-right, top-right, bottom-right,
    // bottom-left: each with its own corner's number.
    const uint32_t corner[6] = {0xFFFFFFFFu, 0xFFFEFFFEu, 0xFFFEFFFFu, 0xFFFEFFFFu, 0xFFFFFFFEu, 0xFFFFFFFFu};
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_EQ(batches[0].V24(i).colour, corner[i]) << i;
}

TEST_F(QuadEmitters, PageEntryTiledRefusals)
{
    View_SetArea(ViewArea{0.0f, 0.0f, 100.0f, 100.0f, 0.0f});
    // Untiled: a single copy.
    EXPECT_TRUE(TexturePageEntry_DrawTiled(&m_entry, 0, 0, 5, 0, 1, 1, false, false, 0, 0, 0, 0, 0xFFFFFF, 1));
    EXPECT_EQ(Batches().size(), 1u);
    const struct {
        const char* label;
        int16_t boundingWidth;
        float scale;
    } cases[] = {{"bounding size 0", 0, 1.0f}, {"scale below 0.0001", 30, 0.00005f},
                 {"more tiles than pixels", 30, 0.001f}};
    for (const auto& c : cases) {
        m_entry.boundingWidth = c.boundingWidth;
        m_entry.boundingHeight = c.boundingWidth;
        EXPECT_FALSE(TexturePageEntry_DrawTiled(&m_entry, 0, 0, 5, 0, c.scale, c.scale, true, true, 0, 0, 0, 0,
                                                0xFFFFFF, 1))
            << c.label;
        EXPECT_TRUE(Batches().empty()) << c.label;
    }
}

TEST_F(QuadEmitters, EmittersTakeTheCurrentDepth)
{
    Draw_SetCurrentDepth(250.0f);
    Texture_DrawAt(m_texture, 0, 0);
    EXPECT_EQ(OneQuad().V24(3).z, 250.0f);
}

} // namespace
