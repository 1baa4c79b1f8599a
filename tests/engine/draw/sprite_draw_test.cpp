// Drawing sprite frames: which frame each draw picks (floor, truncation,
// wrapping, the sequence rule, saturation of huge and NaN frames), the
// sphere cull (scaled radius, the simple draws' unscaled one, the part of
// the general draw, the suppression switch), the console lines of failed
// draws and the nine-slice refusals.
#include "engine/render/matrix.h"
#include "engine/runtime/runtime_error.h"
#include "engine/sequences/sequence_record.h"
#include "tests/engine/draw/sprite_draw_fixture.h"

#include <limits>
#include <memory>
#include <string>

namespace {

enum class Op { Draw, Simple, InstanceExt, Instance, Stretched, Tiled, Part, General, Pos };

// Runs one draw at (x, y) with frame and scale, as each operation takes them.
void RunOp(CSprite* sprite, CInstance* instance, Op op, double frame, float x, float y, float xScale = 1.0f,
           float yScale = 1.0f)
{
    const auto whole = static_cast<int32_t>(frame);
    switch (op) {
    case Op::Draw:
        SpriteDraw(sprite, static_cast<float>(frame), x, y, xScale, yScale, 0.0f, 0xFFFFFF, 1.0f);
        break;
    case Op::Simple:
        SpriteDrawSimple(sprite, static_cast<float>(frame), x, y);
        break;
    case Op::InstanceExt:
    case Op::Instance:
        instance->i_x = x;
        instance->i_y = y;
        instance->i_imagescalex = xScale;
        instance->i_imagescaley = yScale;
        instance->i_imageindex = static_cast<float>(frame);
        if (op == Op::Instance)
            sprite->DrawForInstance(instance);
        else
            sprite->DrawForInstanceExt(instance);
        break;
    case Op::Stretched:
        sprite->DrawFrameStretched(whole, x, y, 8.0f * xScale, 8.0f * yScale, 0xFFFFFF, 1.0f);
        break;
    case Op::Tiled:
        sprite->DrawFrameTiled(whole, x, y, xScale, yScale, false, false, 0, 0, 0, 0, 0xFFFFFF, 1.0f);
        break;
    case Op::Part:
        sprite->DrawFramePart(whole, 0, 0, 8, 8, x, y, xScale, yScale, 0xFFFFFF, 1.0f);
        break;
    case Op::General:
        sprite->DrawFrameGeneral(whole, 0, 0, 8, 8, x, y, xScale, yScale, 0.0f, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF,
                                 0xFFFFFF, 1.0f);
        break;
    case Op::Pos:
        sprite->DrawFramePos(whole, x, y, x + 8, y, x + 8, y + 8, x, y + 8, 0xFFFFFF, 1.0f);
        break;
    }
}

struct FrameCase {
    const char* what;
    Op op;
    double frame;
    bool sequence;
    int32_t expected;  // -1: nothing drawn
};

constexpr double kHuge = 1e30;
const double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST_F(SpriteDrawTest, EachDrawPicksItsFrame)
{
    const FrameCase cases[] = {
        {"7.9 floored, 7 mod 4", Op::Draw, 7.9, false, 3},
        {"7.9 truncated, 7 mod 4", Op::Simple, 7.9, false, 3},
        {"-1.5 floored to -2, wrapped", Op::Draw, -1.5, false, 2},
        {"-1.5 truncated to -1, wrapped", Op::Simple, -1.5, false, 3},
        {"-1 without a sequence is the last frame", Op::Draw, -1, false, 3},
        {"stretched -1 without a sequence", Op::Stretched, -1, false, 3},
        {"part wraps its integer", Op::Part, 6, false, 2},
        {"general wraps its integer", Op::General, -3, false, 1},
        {"pos wraps its integer", Op::Pos, -1, false, 3},
        {"tiled wraps its integer", Op::Tiled, 5, false, 1},
        {"instance draws truncate", Op::InstanceExt, -1.5, false, 3},
        {"simple instance draw truncates", Op::Instance, 2.9, false, 2},
        {"-1 with a sequence: SpriteDraw", Op::Draw, -1, true, -1},
        {"-1 with a sequence: simple", Op::Simple, -1, true, -1},
        {"-1 with a sequence: stretched", Op::Stretched, -1, true, -1},
        {"-1 with a sequence: tiled", Op::Tiled, -1, true, -1},
        {"-1 with a sequence: part", Op::Part, -1, true, -1},
        {"-1 with a sequence: general", Op::General, -1, true, -1},
        {"-1 with a sequence: pos", Op::Pos, -1, true, -1},
        {"-0.5 with a sequence is negative too", Op::Draw, -0.5, true, -1},
        {"the instance draws ignore the sequence", Op::InstanceExt, -1, true, 3},
        {"a huge frame saturates to the largest int32", Op::Draw, kHuge, false, 3},
        {"a huge frame saturates when truncated", Op::Simple, kHuge, false, 3},
        {"a huge negative frame saturates to the smallest", Op::Draw, -kHuge, false, 0},
        {"a NaN frame is 0", Op::Draw, kNaN, false, 0},
        {"a NaN frame is 0 when truncated", Op::Simple, kNaN, false, 0},
        {"a NaN image index is 0", Op::InstanceExt, kNaN, false, 0},
    };
    for (const FrameCase& c : cases) {
        m_sprite->sequence = c.sequence ? std::make_unique<CSequence>() : nullptr;
        RunOp(m_sprite, m_instance, c.op, c.frame, 64.0f, 64.0f);
        const std::vector<int32_t> frames = DrawnFrames();
        if (c.expected < 0) {
            EXPECT_TRUE(frames.empty()) << c.what;
        } else {
            ASSERT_FALSE(frames.empty()) << c.what;
            EXPECT_EQ(frames.front(), c.expected) << c.what;
        }
    }
    m_sprite->sequence = nullptr;
}

TEST_F(SpriteDrawTest, FrameConversionsSaturate)
{
    EXPECT_EQ(SpriteFrame_Floor(1e30), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(SpriteFrame_Floor(-1e30), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(SpriteFrame_Floor(kNaN), 0);
    EXPECT_EQ(SpriteFrame_Floor(std::numeric_limits<double>::infinity()), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(SpriteFrame_Floor(-2147483648.5), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(SpriteFrame_Floor(-0.5), -1);
    EXPECT_EQ(SpriteFrame_Truncate(-0.5), 0);
    EXPECT_EQ(SpriteFrame_Truncate(2147483647.9), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(SpriteFrame_Wrap(std::numeric_limits<int32_t>::min(), 3), 1);
    EXPECT_EQ(SpriteFrame_Wrap(-4, 4), 0);
    EXPECT_EQ(SpriteFrame_Wrap(5, 0), 0);
}

TEST_F(SpriteDrawTest, AnEmptySpriteDrawsNothing)
{
    m_sprite->frameCount = 0;
    for (Op op : {Op::Draw, Op::Simple, Op::InstanceExt, Op::Instance, Op::Stretched, Op::Tiled, Op::Part,
                  Op::General, Op::Pos})
        RunOp(m_sprite, m_instance, op, 0, 64.0f, 64.0f);
    EXPECT_EQ(QuadCount(), 0);
}

struct CullCase {
    const char* what;
    Op op;
    float x;
    float y;
    float xScale;
    float yScale;
    bool suppressed;
    int64_t quads;
};

// The view is 128 x 128 from (0, 0); the sprite's cull radius is 10.
TEST_F(SpriteDrawTest, TheSphereCullUsesTheScaledRadius)
{
    const CullCase cases[] = {
        {"inside", Op::Draw, 64, 64, 1, 1, false, 1},
        {"25 left of the view, radius 10", Op::Draw, -25, 64, 1, 1, false, 0},
        {"x scale -3 culls as radius 30", Op::Draw, -25, 64, -3, 1, false, 1},
        {"the larger scale counts", Op::Draw, -25, 64, 1, 3, false, 1},
        {"just reaching in", Op::Draw, -9.5f, 64, 1, 1, false, 1},
        {"below the view", Op::Draw, 64, 140, 1, 1, false, 0},
        {"right of the view with scale 0.5", Op::Draw, 136, 64, 0.5f, 0.5f, false, 0},
        {"the simple draw keeps radius 10", Op::Simple, -25, 64, -3, 1, false, 0},
        {"the simple draw inside", Op::Simple, -9.5f, 64, 1, 1, false, 1},
        {"the instance draw scales", Op::InstanceExt, -25, 64, -3, 1, false, 1},
        {"the untransformed instance draw does not", Op::Instance, -25, 64, -3, 1, false, 0},
        {"suppressed: far outside still drawn", Op::Draw, -1000, -1000, 1, 1, true, 1},
        {"suppressed: simple", Op::Simple, 5000, 64, 1, 1, true, 1},
        {"suppressed: instance", Op::InstanceExt, 5000, 64, 1, 1, true, 1},
        // The general draw culls its part: centre (x + 4 xs, y + 4), radius half the diagonal.
        {"general part outside", Op::General, -20, 64, 1, 1, false, 0},
        {"general part reaching in when scaled", Op::General, -20, 64, 4, 1, false, 1},
        {"general suppressed", Op::General, -2000, 64, 1, 1, true, 1},
        {"stretched never culls", Op::Stretched, -2000, 64, 1, 1, false, 1},
        {"part never culls", Op::Part, -2000, 64, 1, 1, false, 1},
        {"pos never culls", Op::Pos, -2000, 64, 1, 1, false, 1},
    };
    for (const CullCase& c : cases) {
        CullSuppressed = c.suppressed ? 1 : 0;
        RunOp(m_sprite, m_instance, c.op, 0, c.x, c.y, c.xScale, c.yScale);
        EXPECT_EQ(QuadCount(), c.quads) << c.what;
    }
}

TEST_F(SpriteDrawTest, TheCullFollowsTheWorldMatrix)
{
    // A world matrix moving everything 200 to the right puts x = -150 inside.
    Matrix world = Matrix_Identity();
    world.m[12] = 200.0f;
    Matrix_Set(kMatrixWorld, world);
    EXPECT_TRUE(Sprite_SphereInView(-150.0f, 64.0f, 0.0f, 1.0f));
    EXPECT_FALSE(Sprite_SphereInView(64.0f, 64.0f, 0.0f, 1.0f));
    // Scaled by 3: the radius grows with it.
    world = Matrix_Identity();
    world.m[0] = 3.0f;
    Matrix_Set(kMatrixWorld, world);
    EXPECT_TRUE(Sprite_SphereInView(-8.0f, 20.0f, 0.0f, 10.0f));
    EXPECT_FALSE(Sprite_SphereInView(-12.0f, 20.0f, 0.0f, 3.0f));
    Matrix_Set(kMatrixWorld, Matrix_Identity());
}

struct ErrorCase {
    Op op;
    const char* pageEntryLine;  // null: nothing written
    const char* textureLine;
};

// Frames whose page entries are missing, then frames made at run time whose
// textures are missing: each draw names itself in its console line.
TEST_F(SpriteDrawTest, FailedDrawsWriteTheirLineAndGoOn)
{
    const std::string name = m_sprite->name;
    const ErrorCase cases[] = {
        {Op::Draw, "Error attempting to draw sprite ", "Error attempting to draw sprite "},
        {Op::InstanceExt, "Error attempting to draw sprite (3) ", "Error attempting to draw sprite (4) "},
        {Op::Pos, "Error attempting to draw sprite (5) ", nullptr},
        {Op::Simple, "Error attempting to draw sprite (7) ", "Error attempting to draw sprite (6) "},
        {Op::Instance, "Error attempting to draw sprite (9) ", "Error attempting to draw sprite (8) "},
        {Op::Stretched, "Error attempting to draw sprite (10) ", "Error attempting to draw sprite (11) "},
        {Op::Part, "Error attempting to draw sprite (12) ", "Error attempting to draw sprite (13) "},
        {Op::General, "Error attempting to draw sprite (14) ", "Error attempting to draw sprite (15) "},
        {Op::Tiled, "Error attempting to draw sprite (16) ", "Error attempting to draw sprite (17) "},
    };
    for (bool runtimeFrames : {false, true}) {
        m_sprite->frames.clear();
        m_sprite->textures.clear();
        if (runtimeFrames)
            m_sprite->textures.assign(kFrames, -1);
        else
            m_sprite->frames.assign(kFrames, nullptr);
        for (const ErrorCase& c : cases) {
            testing::internal::CaptureStdout();
            RunOp(m_sprite, m_instance, c.op, 1, 64.0f, 64.0f);
            const std::string out = testing::internal::GetCapturedStdout();
            const char* line = runtimeFrames ? c.textureLine : c.pageEntryLine;
            EXPECT_EQ(out, line == nullptr ? std::string() : std::string(line) + name + "\n")
                << static_cast<int>(c.op) << (runtimeFrames ? " textures" : " page entries");
        }
    }
    EXPECT_EQ(QuadCount(), 0);
    EXPECT_STREQ(Error_GetLastText(), "") << "failed draws raise nothing to the script";
}

TEST_F(SpriteDrawTest, NineSliceSpritesAreRefusedByThePartDraws)
{
    CNineSliceData settings;
    settings.enabled = true;
    m_sprite->nineSlice = &settings;
    const char* refusal = "This function can't be used to draw sprites that have nine-slice drawing enabled";
    for (Op op : {Op::Tiled, Op::Part, Op::Pos, Op::General}) {
        Error_ClearLast();
        RunOp(m_sprite, m_instance, op, 0, 64.0f, 64.0f);
        EXPECT_STREQ(Error_GetLastText(), refusal) << static_cast<int>(op);
    }
    // The general draw culls first: outside the view it reports nothing.
    Error_ClearLast();
    RunOp(m_sprite, m_instance, Op::General, 0, -500.0f, 64.0f);
    EXPECT_STREQ(Error_GetLastText(), "");
    // The whole-frame and stretched draws hand it to the nine-slice drawer.
    for (Op op : {Op::Draw, Op::Simple, Op::InstanceExt, Op::Instance, Op::Stretched})
        RunOp(m_sprite, m_instance, op, 0, 64.0f, 64.0f);
    EXPECT_STREQ(Error_GetLastText(), "");
    EXPECT_EQ(QuadCount(), 0);
    settings.enabled = false;
    RunOp(m_sprite, m_instance, Op::Part, 0, 64.0f, 64.0f);
    EXPECT_EQ(QuadCount(), 1) << "a disabled nine-slice draws as a bitmap";
}

TEST_F(SpriteDrawTest, TheInstanceDrawsClearThePendingImageAdd)
{
    for (Op op : {Op::Instance, Op::InstanceExt}) {
        m_instance->m_pendingImageAdd = 4.0f;
        RunOp(m_sprite, m_instance, op, 1, 64.0f, 64.0f);
        EXPECT_EQ(m_instance->m_pendingImageAdd, 0.0f);
        // The carry is not part of a bitmap's frame.
        EXPECT_EQ(DrawnFrames(), std::vector<int32_t>{1});
        // Culled, the draw still took it.
        m_instance->m_pendingImageAdd = 4.0f;
        RunOp(m_sprite, m_instance, op, 1, -500.0f, 64.0f);
        EXPECT_EQ(m_instance->m_pendingImageAdd, 0.0f);
    }
    m_sprite->kind = kSpriteKindSkeletal;
    m_instance->m_pendingImageAdd = 4.0f;
    RunOp(m_sprite, m_instance, Op::InstanceExt, 1, 64.0f, 64.0f);
    EXPECT_EQ(m_instance->m_pendingImageAdd, 0.0f);
    EXPECT_EQ(CurrentDrawInstance, nullptr);
}

TEST_F(SpriteDrawTest, TheQuadsCarryScaleColourAndAlpha)
{
    SpriteDraw(m_sprite, 0.0f, 40.0f, 30.0f, 2.0f, 3.0f, 0.0f, 0x00FF00, 0.5f);
    Draw_SetAlpha(0.25f);
    SpriteDrawSimple(m_sprite, 0.0f, 40.0f, 30.0f);
    const std::vector<RecordedBatch> batches = Batches();
    ASSERT_EQ(batches.size(), 1u);
    ASSERT_EQ(batches[0].Count(), 12);
    const BatchVertex24 ext = batches[0].V24(0);
    EXPECT_FLOAT_EQ(ext.x, 40.0f - 4.0f * 2.0f);
    EXPECT_FLOAT_EQ(ext.y, 30.0f - 4.0f * 3.0f);
    EXPECT_EQ(ext.colour, 0x7F00FF00u);
    const BatchVertex24 extBottomRight = batches[0].V24(2);
    EXPECT_FLOAT_EQ(extBottomRight.x, 40.0f + 4.0f * 2.0f);
    EXPECT_FLOAT_EQ(extBottomRight.y, 30.0f + 4.0f * 3.0f);
    const BatchVertex24 simple = batches[0].V24(6);
    EXPECT_FLOAT_EQ(simple.x, 36.0f);
    EXPECT_FLOAT_EQ(simple.y, 26.0f);
    EXPECT_EQ(simple.colour, 0x3FFFFFFFu) << "white in the draw alpha";
}

} // namespace
