// The SPRT reader: record layouts, fields as stored, masks and frame
// entries pointing into the file, names, and the load errors of bad counts
// and offsets.
#include "tests/engine/sprites/sprite_file.h"

namespace {

class SpriteLoadTest : public testing::Test {
protected:
    void TearDown() override { Sprite_FreeAll(); }
};

struct LayoutCase {
    int32_t layout;
    size_t countAt;  // where the frame count lies in the record
};

TEST_F(SpriteLoadTest, EveryLayoutFindsItsFrameListWhereItLies)
{
    for (const LayoutCase& c : {LayoutCase{-1, 56}, LayoutCase{0, 60}, LayoutCase{1, 76}, LayoutCase{2, 80},
                                LayoutCase{3, 84}}) {
        SCOPED_TRACE("layout " + std::to_string(c.layout));
        SpriteEntry entry = BitmapSprite("spr", 8, 8, 2);
        entry.layout = c.layout;
        entry.frames = {3, -1};
        SpriteFile file(SpriteFile::WithSprites({entry}));
        ASSERT_TRUE(file.Load()) << SpriteFileErrors();
        const size_t record = file.Record(0);
        EXPECT_EQ(file.Word(record + c.countAt), 2u);
        if (c.layout == 0) {
            EXPECT_EQ(file.Word(record + 56), 0u);
        }
        const CSprite* sprite = Sprite_Get(0);
        ASSERT_NE(sprite, nullptr);
        EXPECT_EQ(sprite->frameCount, 2);
        ASSERT_EQ(sprite->frames.size(), 2u);
        const uint32_t firstFrame = file.Word(record + c.countAt + 4);
        EXPECT_EQ(reinterpret_cast<const uint8_t*>(sprite->frames[0]), file.Bytes() + firstFrame);
        EXPECT_EQ(sprite->frames[1], nullptr) << "frame offset 0 gives no entry";
        EXPECT_TRUE(sprite->fromDataFile);
    }
}

TEST_F(SpriteLoadTest, HeadFieldsAndTheVersionedFieldsReachTheRecord)
{
    SpriteEntry entry = BitmapSprite("sprBox", 12, 14, 1);
    entry.bboxLeft = 2;
    entry.bboxRight = 10;
    entry.bboxBottom = 12;
    entry.bboxTop = 3;
    entry.xOrigin = 5;
    entry.yOrigin = 6;
    entry.collisionKind = 2;
    entry.bboxMode = 2;
    entry.transparent = false;
    entry.layout = 3;
    entry.playbackSpeed = 12.5f;
    entry.playbackSpeedType = 1;
    entry.nineSlice = NineSliceEntry{1, 2, 3, 4, true, {0, 1, 2, 3, 4}};
    SpriteFile file(SpriteFile::WithSprites({entry}));
    ASSERT_TRUE(file.Load()) << SpriteFileErrors();
    const CSprite* sprite = Sprite_Get(0);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ((std::vector<float>{sprite->bboxLeft, sprite->bboxTop, sprite->bboxRight, sprite->bboxBottom}),
              (std::vector<float>{2, 3, 10, 12}));
    EXPECT_EQ(sprite->width, 12);
    EXPECT_EQ(sprite->height, 14);
    EXPECT_EQ(sprite->xOrigin, 5);
    EXPECT_EQ(sprite->collisionKind, 2);
    EXPECT_EQ(sprite->bboxMode, 2);
    EXPECT_FALSE(sprite->transparent);
    EXPECT_FLOAT_EQ(sprite->playbackSpeed, 12.5f);
    EXPECT_EQ(sprite->playbackSpeedType, 1);
    EXPECT_EQ(sprite->cullRadius, 11) << "from origin (5, 6) to the corner (12, 14): sqrt(113) rounded up";
    ASSERT_NE(sprite->nineSlice, nullptr);
    EXPECT_EQ(sprite->nineSlice->m_kind, 20);
    EXPECT_TRUE(sprite->nineSlice->enabled);
    EXPECT_EQ(sprite->nineSlice->right, 3);
    EXPECT_EQ(sprite->nineSlice->tileModes[4], 4);
}

TEST_F(SpriteLoadTest, ASequencesOriginReplacesTheHeads)
{
    SpriteEntry entry = BitmapSprite("sprSeq", 8, 8, 1);
    entry.xOrigin = 1;
    entry.yOrigin = 1;
    entry.layout = 2;
    entry.sequence = SpriteSequenceEntry{};
    entry.sequence->xOrigin = 7;
    entry.sequence->yOrigin = 3;
    SpriteFile file(SpriteFile::WithSprites({entry}));
    ASSERT_TRUE(file.Load()) << SpriteFileErrors();
    const CSprite* sprite = Sprite_Get(0);
    ASSERT_NE(sprite->sequence, nullptr);
    EXPECT_EQ(sprite->xOrigin, 7);
    EXPECT_EQ(sprite->yOrigin, 3);
}

TEST_F(SpriteLoadTest, OneMaskForManyFramesServesEveryFrame)
{
    SpriteEntry shared = BitmapSprite("sprShared", 10, 4, 4);
    shared.masks = {SolidMask(10, 4)};
    SpriteEntry own = BitmapSprite("sprOwn", 10, 4, 2);
    own.masks = {SolidMask(10, 4), std::vector<uint8_t>(8, 0)};
    SpriteFile file(SpriteFile::WithSprites({shared, own}));
    ASSERT_TRUE(file.Load()) << SpriteFileErrors();
    const CSprite* one = Sprite_Get(0);
    EXPECT_FALSE(one->perFrameMasks);
    EXPECT_EQ(one->FrameCollisionMask(3), one->fileMasks);
    const CSprite* two = Sprite_Get(1);
    EXPECT_TRUE(two->perFrameMasks);
    EXPECT_EQ(two->FrameCollisionMask(1), two->fileMasks + 8);
    EXPECT_EQ(two->fileMasks, file.Bytes() + file.Record(1) + 60 + 4 + 2 * 4 + 4);
}

TEST_F(SpriteLoadTest, MasksOfWideRowsKeepTheirBytes)
{
    SpriteEntry entry = BitmapSprite("sprWide", 17, 3, 2);
    std::vector<uint8_t> first(9, 0);
    first[8] = 0x80;  // pixel (16, 2)
    entry.masks = {first, std::vector<uint8_t>(9, 0xFF)};
    SpriteFile file(SpriteFile::WithSprites({entry}));
    ASSERT_TRUE(file.Load()) << SpriteFileErrors();
    const CSprite* sprite = Sprite_Get(0);
    EXPECT_TRUE(sprite->MaskPixelSolid(16, 2, sprite->FrameCollisionMask(0)));
    EXPECT_FALSE(sprite->MaskPixelSolid(15, 2, sprite->FrameCollisionMask(0)));
    EXPECT_EQ(sprite->FrameCollisionMask(1), sprite->fileMasks + 9);
    EXPECT_TRUE(sprite->MaskPixelSolid(0, 0, sprite->FrameCollisionMask(1)));
}

TEST_F(SpriteLoadTest, NamesFindTheirSlotsAndEmptySlotsStayEmpty)
{
    SpriteFile file(SpriteFile::WithSprites({BitmapSprite("sprA", 4, 4, 1), std::nullopt, BitmapSprite("sprB", 4, 4, 1)}));
    ASSERT_TRUE(file.Load()) << SpriteFileErrors();
    EXPECT_EQ(Sprite_Count(), 3);
    EXPECT_EQ(Sprite_CountExisting(), 2);
    EXPECT_EQ(Sprite_IndexFromName("sprB"), 2);
    EXPECT_EQ(Sprite_IndexFromName("sprC"), -1);
    EXPECT_STREQ(Sprite_GetName(0), "sprA");
    EXPECT_STREQ(Sprite_GetName(1), "<undefined>");
    EXPECT_STREQ(Sprite_Get(2)->name, "sprB");
    EXPECT_EQ(Sprite_Get(2)->index, 2);

    // Deleting keeps the slot count; the next sprite is appended.
    EXPECT_TRUE(Sprite_Delete(0));
    EXPECT_FALSE(Sprite_Delete(0));
    EXPECT_EQ(Sprite_IndexFromName("sprA"), -1);
    EXPECT_EQ(Sprite_IndexFromName("sprB"), 2);
    EXPECT_EQ(Sprite_NewEmpty(), 3);
    EXPECT_STREQ(Sprite_GetName(3), "__newsprite3");
    EXPECT_EQ(Sprite_IndexFromName("__newsprite3"), 3);
}

// Bad counts and offsets: a load error naming the chunk, never a read
// outside the file.
struct BadFile {
    const char* what;
    void (*corrupt)(SpriteFile& file);
};

TEST_F(SpriteLoadTest, BadCountsAndOffsetsAreLoadErrors)
{
    const BadFile cases[] = {
        {"a sprite count past the chunk", [](SpriteFile& f) { f.Patch(f.Payload("SPRT"), 0x10000000u); }},
        {"a record offset outside the file", [](SpriteFile& f) { f.Patch(f.Payload("SPRT") + 4, 0xFFFFFF00u); }},
        {"a name offset outside the file", [](SpriteFile& f) { f.Patch(f.Record(0), 0x7FFFFFF0u); }},
        {"a frame offset outside the file",
         [](SpriteFile& f) { f.Patch(f.Record(0) + 64, static_cast<uint32_t>(f.Size() - 10)); }},
        {"a frame count past the file", [](SpriteFile& f) { f.Patch(f.Record(0) + 60, 0x40000000u); }},
        {"a negative frame count", [](SpriteFile& f) { f.Patch(f.Record(0) + 60, 0xFFFFFFFEu); }},
        {"masks past the file", [](SpriteFile& f) { f.Patch(f.Record(0) + 68, 1000000u); }},
        {"width x height overflowing", [](SpriteFile& f) {
             f.Patch(f.Record(0) + 4, 0x7FFFFFFFu);
             f.Patch(f.Record(0) + 8, 0x7FFFFFFFu);
         }},
        {"a negative size", [](SpriteFile& f) { f.Patch(f.Record(0) + 8, 0xFFFFFFFFu); }},
    };
    for (const BadFile& c : cases) {
        SCOPED_TRACE(c.what);
        SpriteEntry entry = BitmapSprite("spr", 8, 2, 1);
        entry.masks = {SolidMask(8, 2)};
        SpriteFile file(SpriteFile::WithSprites({entry}));
        c.corrupt(file);
        EXPECT_FALSE(file.Load());
        EXPECT_NE(SpriteFileErrors().find("in chunk \"SPRT\" at offset"), std::string::npos) << SpriteFileErrors();
    }
}

TEST_F(SpriteLoadTest, BadSequenceAndNineSliceOffsetsAreLoadErrors)
{
    for (const size_t field : {size_t{76}, size_t{80}}) {
        SpriteEntry entry = BitmapSprite("spr", 8, 2, 1);
        entry.layout = 3;
        SpriteFile file(SpriteFile::WithSprites({entry}));
        file.Patch(file.Record(0) + field, static_cast<uint32_t>(file.Size() - 8));
        EXPECT_FALSE(file.Load()) << field;
        EXPECT_NE(SpriteFileErrors().find("offset " + std::to_string(file.Record(0) + field)), std::string::npos)
            << SpriteFileErrors();
    }
}

}  // namespace
