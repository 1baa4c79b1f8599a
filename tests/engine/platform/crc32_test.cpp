// The CRC register as the runner keys and checks data: the standard CRC-32
// without its final inversion.
#include "engine/platform/crc32.h"
#include "engine/platform/wide_text.h"
#include "engine/runtime/memory_manager.h"

#include <gtest/gtest.h>

namespace {

TEST(Crc32, IsTheComplementOfTheStandardChecksum)
{
    CRC32_BuildTable();
    CRC32_BuildTable();  // a second build changes nothing
    EXPECT_EQ(CRC32_Compute("abc", 3), 0xCADBBE3Du);
    EXPECT_EQ(CRC32_Compute("123456789", 9), ~0xCBF43926u);
    EXPECT_EQ(CRC32_Compute("abc", 0), 0xFFFFFFFFu);
    EXPECT_EQ(CRC32_Compute(nullptr, 5), 0xFFFFFFFFu);
    EXPECT_EQ(CRC32_ComputeString("abc"), 0xCADBBE3Du);
    EXPECT_EQ(CRC32_ComputeString(""), 0xFFFFFFFFu);
    EXPECT_EQ(CRC32_ComputeString(nullptr), 0xFFFFFFFFu);
    const unsigned char zeros[4] = {0, 0, 0, 0};
    EXPECT_EQ(CRC32_Compute(zeros, 4), ~0x2144DF1Cu);  // bytes after a zero still count
}

TEST(WideText, KeepsTheLowByteOfEachUnit)
{
    const uint16_t text[] = {'K', 'a', 0x0141, 0x20AC, '!', 0};
    char* narrow = WideToNarrow(text);
    ASSERT_NE(narrow, nullptr);
    EXPECT_STREQ(narrow, "Ka\x41\xAC!");
    Mem_Free(narrow);
    const uint16_t empty[] = {0};
    narrow = WideToNarrow(empty);
    EXPECT_STREQ(narrow, "");
    Mem_Free(narrow);
    EXPECT_EQ(WideToNarrow(nullptr), nullptr);
}

}  // namespace
