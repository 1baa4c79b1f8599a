// The high-score table: insertion below equal scores, the file image and
// the reader's refusals.
#include "engine/io/high_scores.h"
#include "engine/io/whole_files.h"
#include "tests/engine/io/save_area_fixture.h"

#include <cstring>
#include <vector>

namespace {

class HighScoreTest : public SaveAreaTest {
protected:
    void SetUp() override
    {
        SaveAreaTest::SetUp();
        HighScore_Clear();
        HighScore_Load();
    }
    static void PutWord(std::vector<uint8_t>* image, size_t at, uint32_t value)
    {
        std::memcpy(image->data() + at, &value, 4);
    }
};

TEST_F(HighScoreTest, NewScoresGoBelowEqualOnes)
{
    for (int i = 0; i < 10; ++i)
        HighScore_Add("five", 5);
    EXPECT_STREQ(HighScore_GetName(10), "five");
    HighScore_Add("another five", 5);
    for (int place = 1; place <= 10; ++place)
        EXPECT_STREQ(HighScore_GetName(place), "five");
    HighScore_Add("six", 6);
    EXPECT_STREQ(HighScore_GetName(1), "six");
    EXPECT_EQ(HighScore_GetValue(1), 6);
    EXPECT_EQ(HighScore_GetValue(10), 5);
    EXPECT_EQ(HighScore_GetName(0), nullptr);
    EXPECT_EQ(HighScore_GetName(11), nullptr);
    EXPECT_EQ(HighScore_GetValue(0), 0);
    EXPECT_EQ(HighScore_GetValue(11), 0);
}

TEST_F(HighScoreTest, FileImageLayout)
{
    const std::vector<uint8_t> empty = HighScore_Serialise();
    EXPECT_EQ(empty.size(), 168u);
    EXPECT_EQ(std::memcmp(empty.data(), "HISC", 4), 0);
    EXPECT_EQ(empty[4], 168);
    HighScore_Clear();
    HighScore_Add("abcde", 7);
    const std::vector<uint8_t> image = HighScore_Serialise();
    // Length 5, "abcde", three bytes of 0xF0, then the score.
    const uint8_t record[] = {5, 0, 0, 0, 'a', 'b', 'c', 'd', 'e', 0xF0, 0xF0, 0xF0, 7, 0, 0, 0};
    EXPECT_EQ(std::memcmp(image.data() + 8, record, sizeof record), 0);
    EXPECT_EQ(image.size(), 168u);
}

TEST_F(HighScoreTest, SavedAtShutdownOnlyWhenChangedAndLoadedBack)
{
    HighScore_Save();
    EXPECT_FALSE(LoadSave_SaveFileExists("hiscore.dat"));
    HighScore_Add("ann", 30);
    HighScore_Add("bob", 20);
    HighScore_Save();
    EXPECT_FALSE(HighScore_IsDirty());
    HighScore_Clear();
    HighScore_Load();
    EXPECT_STREQ(HighScore_GetName(1), "ann");
    EXPECT_STREQ(HighScore_GetName(2), "bob");
    EXPECT_EQ(HighScore_GetValue(2), 20);
    EXPECT_STREQ(HighScore_GetName(3), "<nobody>");
}

TEST_F(HighScoreTest, ReaderRefusesForeignShortAndOverlongFiles)
{
    HighScore_Add("ann", 30);
    std::vector<uint8_t> good = HighScore_Serialise();

    std::vector<uint8_t> longWord = good;
    PutWord(&longWord, 4, static_cast<uint32_t>(good.size() + 1));
    HighScore_Clear();
    HighScore_ReadImage(longWord.data(), static_cast<int32_t>(longWord.size()));
    EXPECT_STREQ(HighScore_GetName(1), "<nobody>");

    std::vector<uint8_t> foreign = good;
    foreign[0] = 'X';
    HighScore_ReadImage(foreign.data(), static_cast<int32_t>(foreign.size()));
    EXPECT_STREQ(HighScore_GetName(1), "<nobody>");

    // Place 2 claims a name of 300 bytes: place 1 is read, the rest kept.
    std::vector<uint8_t> overlong = good;
    PutWord(&overlong, 8 + 4 + 4 + 4, 300);
    HighScore_Clear();
    HighScore_ReadImage(overlong.data(), static_cast<int32_t>(overlong.size()));
    EXPECT_STREQ(HighScore_GetName(1), "ann");
    EXPECT_STREQ(HighScore_GetName(2), "<nobody>");

    // A file cut short keeps what was read before the cut.
    HighScore_Clear();
    HighScore_ReadImage(good.data(), 30);
    EXPECT_STREQ(HighScore_GetName(1), "<nobody>");
}

} // namespace
