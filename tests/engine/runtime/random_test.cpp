#include "engine/runtime/random.h"

#include <gtest/gtest.h>

namespace {

class RandomTest : public ::testing::Test {
protected:
    void SetUp() override { Random_SaveState(&m_saved); }
    void TearDown() override { Random_RestoreState(&m_saved); }
    RandomState m_saved{};
};

TEST_F(RandomTest, SeedZeroGivesTheKnownSequence)
{
    Random_SetSeed(0);
    EXPECT_EQ(g_RandomState.words[0], 38u);
    EXPECT_EQ(g_RandomState.words[1], 162u);
    EXPECT_EQ(g_RandomState.words[2], 567u);
    EXPECT_EQ(g_RandomState.words[3], 1890u);
    EXPECT_EQ(Random_Next32(), 0xCF0C5FECu);
    EXPECT_EQ(Random_Next32(), 0xE6E40FCEu);
    EXPECT_EQ(Random_Next32(), 0x4D8D590Eu);
}

TEST_F(RandomTest, SameSeedReplaysAndStateRestores)
{
    Random_SetSeed(12345);
    EXPECT_EQ(Random_GetSeed(), 12345u);
    const uint32_t first = Random_Next32();
    RandomState mid;
    Random_SaveState(&mid);
    const uint32_t second = Random_Next32();
    Random_RestoreState(&mid);
    EXPECT_EQ(Random_Next32(), second);
    Random_SetSeed(12345);
    EXPECT_EQ(Random_Next32(), first);
}

TEST_F(RandomTest, IntAndRealStayInRange)
{
    Random_SetSeed(7);
    for (int i = 0; i < 2000; ++i) {
        EXPECT_LT(Random_Int(-6), 6u);
        const double unit = Random_Real(1.0);
        EXPECT_GE(unit, 0.0);
        EXPECT_LT(unit, 1.0);
    }
    EXPECT_LT(Random_Int(INT32_MIN), 0x80000000u);
}

} // namespace
