// 16-bit text narrowed to its low bytes (plain ASCII text only).
#include "engine/runtime/wide_text.h"

#include <gtest/gtest.h>

#include "engine/runtime/memory_manager.h"

namespace {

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

} // namespace
