// The writer's sprite, texture page entry and options chunks: their layout
// and the faults of a description they cannot hold.
#include "tools/datafile/data_file_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

uint32_t WordAt(const std::vector<uint8_t>& bytes, size_t at)
{
    uint32_t word = 0;
    std::memcpy(&word, &bytes[at], 4);
    return word;
}

size_t Payload(const std::vector<uint8_t>& bytes, const char* tag)
{
    for (size_t at = 8; at + 8 <= bytes.size(); at += 8 + WordAt(bytes, at + 4))
        if (std::memcmp(&bytes[at], tag, 4) == 0)
            return at + 8;
    return 0;
}

GameDescription SpriteGame()
{
    GameDescription game;
    SpriteEntry sprite;
    sprite.name = "spr";
    sprite.width = 16;
    sprite.height = 5;
    sprite.frames = {0, 1};
    sprite.masks = {std::vector<uint8_t>(10, 0xF0)};
    game.sprites = {sprite};
    game.texturePageEntries.resize(2);
    game.texturePageEntries[1].sourceX = 0x1234;
    game.options = OptionsEntry{2, 1ull << 27, 0x00FF00};
    return game;
}

TEST(DataFileSprites, RecordsEntriesAndOptionsSitWhereTheLoaderReadsThem)
{
    const std::vector<uint8_t> bytes = DataFile_Write(SpriteGame(), 17);
    const size_t record = WordAt(bytes, Payload(bytes, "SPRT") + 4);
    EXPECT_EQ(WordAt(bytes, record + 4), 16u);
    EXPECT_EQ(WordAt(bytes, record + 56), 0u);
    EXPECT_EQ(WordAt(bytes, record + 60), 2u);
    const size_t first = WordAt(bytes, record + 64);
    const size_t second = WordAt(bytes, record + 68);
    EXPECT_EQ(second, first + 22) << "texture page entries are 22 bytes";
    EXPECT_EQ(bytes[second] | bytes[second + 1] << 8, 0x1234);
    EXPECT_EQ(WordAt(bytes, record + 72), 1u) << "one mask";
    EXPECT_EQ(bytes[record + 76], 0xF0);
    EXPECT_EQ(bytes[record + 76 + 9], 0xF0) << "16 x 5 pixels: 10 mask bytes";

    const size_t options = Payload(bytes, "OPTN");
    EXPECT_LT(static_cast<int32_t>(WordAt(bytes, options)), 0);
    EXPECT_EQ(WordAt(bytes, options + 4), 2u);
    EXPECT_EQ(WordAt(bytes, options + 8), 1u << 27);
    EXPECT_EQ(WordAt(bytes, options + 20), 0x00FF00u);
}

struct SpriteFault {
    const char* name;
    void (*spoil)(SpriteEntry&);
    const char* path;
};

const SpriteFault kSpriteFaults[] = {
    {"MaskOfTheWrongSize", [](SpriteEntry& s) { s.masks[0].pop_back(); }, "$.sprites[0].masks[0]"},
    {"FramePastTheEntries", [](SpriteEntry& s) { s.frames[1] = 2; }, "$.sprites[0].frames[1]"},
    {"UnknownLayout", [](SpriteEntry& s) { s.layout = 4; }, "$.sprites[0].layout"},
    {"SequenceBeforeLayout2", [](SpriteEntry& s) { s.sequence = SpriteSequenceEntry{}; }, "$.sprites[0].sequence"},
    {"NineSliceBeforeLayout3",
     [](SpriteEntry& s) {
         s.layout = 2;
         s.nineSlice = NineSliceEntry{};
     },
     "$.sprites[0].nineSlice"},
    {"LegacyCountAt56WithoutFrames",
     [](SpriteEntry& s) {
         s.layout = -1;
         s.frames.clear();
     },
     "$.sprites[0].frames"},
};

class DataFileSpriteFaults : public testing::TestWithParam<SpriteFault> {};

TEST_P(DataFileSpriteFaults, ReportThePlaceInTheDescription)
{
    GameDescription game = SpriteGame();
    GetParam().spoil(*game.sprites[0]);
    try {
        DataFile_Write(game, 17);
        FAIL() << "no error";
    } catch (const DataFileError& error) {
        EXPECT_EQ(error.Path(), GetParam().path) << error.what();
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DataFileSpriteFaults, testing::ValuesIn(kSpriteFaults),
                         [](const testing::TestParamInfo<SpriteFault>& info) { return info.param.name; });

}  // namespace
