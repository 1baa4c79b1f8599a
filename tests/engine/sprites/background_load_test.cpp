// The BGND reader and the background table: both record versions, tile ids
// read in place, empty slots, name lookups, tile animation frames, and the
// load errors of bad records and tile ids.
#include "engine/sprites/background_table.h"
#include "tests/engine/sprites/sprite_file.h"

namespace {

class BackgroundLoadTest : public testing::Test {
protected:
    void TearDown() override { Background_FreeAll(); }

    static GameDescription WithBackgrounds(std::vector<std::optional<BackgroundEntry>> backgrounds)
    {
        GameDescription game;
        game.general.gameName = "Backgrounds";
        game.backgrounds = std::move(backgrounds);
        game.texturePageEntries.resize(3);
        game.texturePageEntries[1].boundingWidth = 96;
        game.texturePageEntries[1].boundingHeight = 40;
        return game;
    }

    // Reads BGND of the file into the table; errors land in SpriteFileErrors().
    static bool Load(const SpriteFile& file)
    {
        SpriteFileErrors().clear();
        Console_SetOutputCallback([](const char* text) { SpriteFileErrors() += text; });
        uint32_t size = 0;
        const size_t payload = file.Payload("BGND", &size);
        const DataBlock block(file.Bytes(), file.Size());
        const bool ok = Background_LoadChunk(block, payload, size);
        Console_SetOutputCallback(nullptr);
        return ok;
    }

    static size_t Record(const SpriteFile& file, size_t i) { return file.Word(file.Payload("BGND") + 4 + 4 * i); }
};

// A 4-tile set of 2 frames per tile on page entry 1.
BackgroundEntry TileSet(const std::string& name)
{
    BackgroundEntry entry;
    entry.name = name;
    entry.texturePageEntry = 1;
    entry.prefetch = true;
    entry.tileWidth = 16;
    entry.tileHeight = 8;
    entry.hSeparator = 2;
    entry.vSeparator = 1;
    entry.tileColumns = 3;
    entry.framesPerTile = 2;
    entry.tileCount = 4;
    entry.further = 7;
    entry.frameLengthMicros = 250000;
    entry.tileIds = {0, 0, 1, 2, 3, 3, 2, 1};
    return entry;
}

TEST_F(BackgroundLoadTest, BothVersionsEmptySlotsAndNameLookups)
{
    BackgroundEntry plain;
    plain.name = "bgSky";
    plain.version = 1;
    plain.flag1 = true;
    plain.texturePageEntry = 1;
    BackgroundEntry twin = TileSet("tiles");
    twin.texturePageEntry = -1;
    SpriteFile file(WithBackgrounds({plain, TileSet("tiles"), std::nullopt, std::nullopt, twin}));
    ASSERT_TRUE(Load(file)) << SpriteFileErrors();

    const CBackground* sky = Background_Get(0);
    ASSERT_NE(sky, nullptr);
    EXPECT_TRUE(sky->flag1);
    EXPECT_FALSE(sky->flag2);
    EXPECT_EQ(sky->width, 96);
    EXPECT_EQ(sky->height, 40);
    EXPECT_EQ(sky->textureId, -1);
    EXPECT_EQ(sky->tileCount, 0) << "a version 1 record has no tile-set block";
    EXPECT_EQ(sky->framesPerTile, 0);
    EXPECT_EQ(sky->further, -1);
    EXPECT_EQ(sky->TileIdCount(), 0);

    const CBackground* tiles = Background_Get(1);
    ASSERT_NE(tiles, nullptr);
    EXPECT_TRUE(tiles->prefetch);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(tiles->GetTexture()), file.Bytes() + file.Word(Record(file, 1) + 16))
        << "the page entry is the data file's record, used in place";
    EXPECT_EQ(tiles->tileWidth, 16);
    EXPECT_EQ(tiles->tileHeight, 8);
    EXPECT_EQ(tiles->hSeparator, 2);
    EXPECT_EQ(tiles->vSeparator, 1);
    EXPECT_EQ(tiles->tileColumns, 3);
    EXPECT_EQ(tiles->further, 7);
    EXPECT_EQ(tiles->frameLengthMicros, 250000);
    EXPECT_EQ(tiles->TileId(4), 3);

    EXPECT_EQ(Background_Get(4)->GetTexture(), nullptr);
    EXPECT_EQ(Background_Get(4)->width, 0);
    for (int32_t index : {2, 3, -1, 5}) {
        EXPECT_FALSE(Background_Exists(index)) << index;
        EXPECT_STREQ(Background_GetName(index), "<undefined>") << index;
    }
    std::vector<int32_t> indices;
    Background_ListIndices(&indices);
    EXPECT_EQ(indices, (std::vector<int32_t>{0, 1, 4}));
    EXPECT_STREQ(Background_GetName(1), "tiles");
    EXPECT_EQ(Background_Find("tiles"), 1) << "the lowest index of a shared name";
    EXPECT_EQ(Background_Find("TILES"), -1) << "names compare case-sensitively";
    EXPECT_EQ(Background_Find("bgSky"), 0);
    EXPECT_EQ(Background_Find("bgSk"), -1);
}

TEST_F(BackgroundLoadTest, FramesOfATileAreTakenModuloTheFramesPerTile)
{
    SpriteFile file(WithBackgrounds({TileSet("tiles")}));
    ASSERT_TRUE(Load(file)) << SpriteFileErrors();
    const CBackground* tiles = Background_Get(0);
    struct Case {
        int64_t tile, frame;
        int32_t shows;
    };
    for (const Case& c : {Case{1, 0, 1}, Case{1, 1, 2}, Case{1, 3, 2}, Case{2, 4, 3}, Case{3, 1, 1},
                          Case{3, -1, 1}, Case{4, 0, 0}, Case{-1, 0, 0}, Case{0, 1, 0}}) {
        EXPECT_EQ(tiles->FrameTile(c.tile, c.frame), c.shows) << "tile " << c.tile << " frame " << c.frame;
    }
}

TEST_F(BackgroundLoadTest, BadRecordsAndTileIdsAreLoadErrorsWithTheirOffset)
{
    struct Case {
        const char* name;
        size_t at;         // from the record (or, with fromPayload, the payload)
        uint32_t word;
        size_t reported;   // from the record; SIZE_MAX: the patched place
        bool fromPayload = false;
    };
    constexpr size_t kPatched = SIZE_MAX;
    const Case cases[] = {
        {"count past the chunk", 0, 1000, kPatched, true},
        {"record outside the file", 4, 0x7FFFFFF0, kPatched, true},
        {"name outside the file", 0, 0x7FFFFFF0, 0},
        {"page entry outside the file", 16, 0x7FFFFFF0, 16},
        {"page entry at an odd offset", 16, 3, 16},
        {"negative tile width", 24, 0xFFFFFFFF, 24},
        {"negative frames per tile", 44, 0xFFFFFFFE, 44},
        {"tile ids past the file", 48, 0x10000000, 48},
        {"tile id not a tile of the set", 64 + 4 * 3, 4, 64 + 4 * 3},
        {"negative tile id", 64 + 4 * 7, 0x80000000, 64 + 4 * 7},
        {"negative frame length", 60, 0x80000000, 56},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SpriteFile file(WithBackgrounds({TileSet("tiles")}));
        const size_t base = c.fromPayload ? file.Payload("BGND") : Record(file, 0);
        file.Patch(base + c.at, c.word);
        EXPECT_FALSE(Load(file));
        const size_t reported = c.reported == kPatched ? base + c.at : Record(file, 0) + c.reported;
        EXPECT_NE(SpriteFileErrors().find("in chunk \"BGND\" at offset " + std::to_string(reported)),
                  std::string::npos)
            << SpriteFileErrors();
    }
}

TEST_F(BackgroundLoadTest, TheWriterRefusesTileIdsThatDoNotFitTheSet)
{
    BackgroundEntry wrongCount = TileSet("tiles");
    wrongCount.tileIds.pop_back();
    BackgroundEntry outside = TileSet("tiles");
    outside.tileIds[2] = 4;
    BackgroundEntry noEntry = TileSet("tiles");
    noEntry.texturePageEntry = 3;
    for (const BackgroundEntry& entry : {wrongCount, outside, noEntry})
        EXPECT_THROW(DataFile_Write(WithBackgrounds({entry}), 17), DataFileError);
}

} // namespace
