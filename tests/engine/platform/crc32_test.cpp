// The CRC register as the runner keys and checks data: the standard CRC-32
// without its final inversion.
#include "engine/platform/crc32.h"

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

}  // namespace
