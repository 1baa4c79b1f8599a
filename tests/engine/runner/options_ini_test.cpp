#include "engine/io/ini_file.h"
#include "engine/platform/timing.h"
#include "engine/runner/command_line.h"
#include "engine/runner/options_ini.h"

#include <gtest/gtest.h>

namespace {

class OptionsIniTest : public ::testing::Test {
protected:
    void TearDown() override { Runner_ParseCommandLine(nullptr); }
};

TEST_F(OptionsIniTest, IniValuesBySectionAndKey)
{
    auto ini = IniFile::Parse("; comment\n[Windows]\n SleepMargin = 8 \r\n# other\n[DEFAULT]\nDebug=\"True\"\nnoequals\n");
    ASSERT_NE(ini, nullptr);
    EXPECT_STREQ(ini->GetValue("Windows", "SleepMargin"), "8");
    // Sections and keys are exact: letter case tells names apart.
    EXPECT_EQ(ini->GetValue("windows", "sleepmargin"), nullptr);
    EXPECT_STREQ(ini->GetValue("DEFAULT", "Debug"), "True");
    EXPECT_EQ(ini->GetValue("DEFAULT", "Missing"), nullptr);
    EXPECT_EQ(ini->GetValue("Nowhere", "Debug"), nullptr);
    EXPECT_EQ(IniFile::Load("/nonexistent/options.ini"), nullptr);
}

TEST_F(OptionsIniTest, CommandLineWinsOverTheFile)
{
    auto ini = IniFile::Parse("[Windows]\nSleepMargin=8\nAlternateSyncMethod=1\nVertexBufferMethod=2\n");
    Runner_ParseCommandLine("-sleepmargin 4 -novb");
    Options_LoadIni(ini.get());
    EXPECT_EQ(SleepMargin, 4);
    EXPECT_TRUE(g_Options.vertexBufferMode1);  // "-novb" gave the method
    EXPECT_TRUE(g_Options.manualVsync);

    Runner_ParseCommandLine("");
    Options_LoadIni(ini.get());
    EXPECT_EQ(SleepMargin, 8);
    EXPECT_FALSE(g_Options.vertexBufferMode1);
    EXPECT_TRUE(g_Options.vertexBufferMode2);
}

TEST_F(OptionsIniTest, DefaultSectionSwitches)
{
    struct Case {
        const char* text;
        bool debug;
        bool trace;
        int32_t sleepMargin;
    };
    // A negative margin is clamped to 0, not kept and not left at the default.
    const Case cases[] = {
        {"[DEFAULT]\nDebug=True\nTrace=0\n", true, false, 10},
        {"[DEFAULT]\nDebug=False\nTrace=2\n", false, true, 10},
        {"[DEFAULT]\nDebug=7\n", true, false, 10},
        {"[Windows]\nSleepMargin=-5\n", false, false, 0},
    };
    for (const Case& c : cases) {
        Runner_ParseCommandLine("");
        Options_LoadIni(IniFile::Parse(c.text).get());
        EXPECT_EQ(g_Options.debugMode, c.debug) << c.text;
        EXPECT_EQ(g_Options.trace, c.trace) << c.text;
        EXPECT_EQ(SleepMargin, c.sleepMargin) << c.text;
        EXPECT_EQ(g_Options.sleepMargin, c.sleepMargin) << c.text;
    }
}

TEST_F(OptionsIniTest, PathBesideTheGameFile)
{
    EXPECT_EQ(Options_IniPathFor("/games/kavo/data.win"), "/games/kavo/options.ini");
    EXPECT_EQ(Options_IniPathFor("data.win"), "options.ini");
}

} // namespace
