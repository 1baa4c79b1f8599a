#include "engine/runtime/startup_state.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(StartupState, RandomStateHoldsTheStartupSequence)
{
    EXPECT_EQ(g_RandomState.words[0], 38u);
    EXPECT_EQ(g_RandomState.words[1], 162u);
    EXPECT_EQ(g_RandomState.words[2], 567u);
    EXPECT_EQ(g_RandomState.words[3], 1890u);
    uint64_t s = 0;
    for (int i = 0; i < 16; ++i) {
        s = ((s * 214013 + 2531011) % (uint64_t{1} << 32)) >> 16;
        EXPECT_EQ(g_RandomState.words[i], s) << "word " << i;
    }
    EXPECT_EQ(g_RandomState.index, 0u);
}

TEST(StartupState, FixedTextsAreConstantStringValues)
{
    struct Case {
        const RValue* value;
        const char* text;
    };
    for (const Case c : {Case{&g_DefaultFontName, "Times New Roman"}, Case{&g_DefaultHighscoreName, "<nobody>"}}) {
        ASSERT_EQ(RValue_GetKind(c.value), VALUE_STRING);
        ASSERT_NE(c.value->str, nullptr);
        EXPECT_STREQ(c.value->str->text, c.text);
        EXPECT_TRUE(StringRecord_IsConstant(c.value->str));
        EXPECT_EQ(StringRecord_Length(c.value->str), static_cast<int32_t>(std::strlen(c.text)));
    }
    EXPECT_STREQ(g_RollbackLinkStatusText[0], "DISCONNECTED");
    EXPECT_STREQ(g_RollbackLinkStatusText[1], "INTERRUPTED");
    EXPECT_STREQ(g_RollbackLinkStatusText[2], "RESUMED");
}

} // namespace
