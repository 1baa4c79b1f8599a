#include "engine/platform/timing.h"
#include "engine/runner/command_line.h"
#include "engine/runner/host.h"
#include "engine/runtime/gc.h"

#include <gtest/gtest.h>

namespace {

class CommandLineTest : public ::testing::Test {
protected:
    void SetUp() override { GameFilePath.clear(); }
    void TearDown() override
    {
        GameFilePath.clear();
        Runner_ParseCommandLine(nullptr);
    }
};

TEST_F(CommandLineTest, QuotedPathKeepsItsSpaceAndLosesItsQuotes)
{
    Runner_ParseCommandLine("-game \"/tmp/my game/data.win\" -noaudio");
    EXPECT_EQ(GameFilePath, "/tmp/my game/data.win");
    EXPECT_TRUE(g_Options.noAudio);
    ASSERT_EQ(g_Parameters.size(), 3u);
    EXPECT_EQ(g_Parameters[0], "-game");
    EXPECT_EQ(g_Parameters[1], "/tmp/my game/data.win");
    EXPECT_EQ(g_Parameters[2], "-noaudio");
}

TEST_F(CommandLineTest, TokensSplitAtControlCharactersAndQuotesToggleAnywhere)
{
    Runner_ParseCommandLine("  a\tb\x01\"c d\"e\"\" \"\"");
    ASSERT_EQ(g_Parameters.size(), 4u);
    EXPECT_EQ(g_Parameters[0], "a");
    EXPECT_EQ(g_Parameters[1], "b");
    EXPECT_EQ(g_Parameters[2], "c de");
    EXPECT_EQ(g_Parameters[3], "");
}

TEST_F(CommandLineTest, OverlongTokenIsCutToTheBuffer)
{
    std::string text(5000, 'x');
    Runner_ParseCommandLine(text.c_str());
    ASSERT_EQ(g_Parameters.size(), 1u);
    EXPECT_EQ(g_Parameters[0].size(), kTokenBufferBytes - 1);
}

TEST_F(CommandLineTest, DebugOnlyCountsBeforeAGameFileIsKnown)
{
    Runner_ParseCommandLine("-debug");
    EXPECT_TRUE(g_Options.debugMode);
    EXPECT_EQ(g_Options.overlayOpenMask, kOverlayShownWithFps);
    EXPECT_EQ(g_Options.overlayCollapsedMask, kOverlayShownWithFps);

    Runner_ParseCommandLine("-game x.win -debug");
    EXPECT_FALSE(g_Options.debugMode);
    EXPECT_EQ(g_Options.overlayOpenMask, 0u);

    // A data file found beside the executable counts as known.
    GameFilePath = "/opt/game/data.win";
    Runner_ParseCommandLine("-debug");
    EXPECT_FALSE(g_Options.debugMode);
}

TEST_F(CommandLineTest, OptionsAndTheirArguments)
{
    Runner_ParseCommandLine("-headless -minidumpdir /tmp/dumps -output out.log -debugoutput dbg.log "
                            "-profiledump prof.txt 120 -exit next.win -monitor 2 -multivb -novb -oldexec -steam "
                            "-audiodebug");
    EXPECT_TRUE(g_Options.headless);
    EXPECT_TRUE(g_Options.minidump);
    EXPECT_FALSE(g_Options.fullMinidump);
    EXPECT_FALSE(g_Options.showErrors);
    EXPECT_FALSE(g_GCEnabled);
    EXPECT_EQ(g_Options.minidumpDir, "/tmp/dumps");
    EXPECT_EQ(g_Options.outputFile, "out.log");
    EXPECT_EQ(g_Options.debugOutputFile, "dbg.log");
    EXPECT_EQ(g_Options.profileDumpFile, "prof.txt");
    EXPECT_EQ(g_Options.profileDumpFrames, 120);
    EXPECT_EQ(g_Options.exitGamePath, "next.win");
    EXPECT_EQ(g_Options.monitorMode, 1);
    EXPECT_EQ(g_Options.monitorIndex, 2);
    EXPECT_TRUE(g_Options.vertexBufferMethodGiven);
    EXPECT_FALSE(g_Options.vertexBufferMode1);
    EXPECT_TRUE(g_Options.vertexBufferMode2);
    EXPECT_FALSE(g_CodeExecutionEnabled);
    EXPECT_TRUE(g_Options.externalCallsForbidden);
    EXPECT_EQ(g_Options.overlayOpenMask, kOverlayShownWithAudio);

    // Parsing again starts from the defaults.
    Runner_ParseCommandLine("-fullminidump -monitor span");
    EXPECT_FALSE(g_Options.headless);
    EXPECT_TRUE(g_GCEnabled);
    EXPECT_TRUE(g_CodeExecutionEnabled);
    EXPECT_TRUE(g_Options.minidump);
    EXPECT_TRUE(g_Options.fullMinidump);
    EXPECT_EQ(g_Options.monitorMode, 2);
}

TEST_F(CommandLineTest, SleepMarginFromTheCommandLineIsMarkedGivenAndNeverNegative)
{
    Runner_ParseCommandLine("-sleepmargin 4");
    EXPECT_EQ(SleepMargin, 4);
    EXPECT_TRUE(g_Options.sleepMarginGiven);
    Runner_ParseCommandLine("-sleepmargin -3");
    EXPECT_EQ(SleepMargin, 0);
    Runner_ParseCommandLine("");
    EXPECT_EQ(SleepMargin, 10);
    EXPECT_FALSE(g_Options.sleepMarginGiven);
}

TEST_F(CommandLineTest, UnknownTokenIsIgnoredWithoutTakingTheNextOne)
{
    Runner_ParseCommandLine("-bogus -noaudio");
    EXPECT_TRUE(g_Options.noAudio);
    EXPECT_EQ(g_Parameters.size(), 2u);
}

TEST_F(CommandLineTest, OptionMissingItsArgumentKeepsItsValue)
{
    GameFilePath = "/found/data.win";
    Runner_ParseCommandLine("-game");
    EXPECT_EQ(GameFilePath, "/found/data.win");
}

TEST(CommandLineBuild, ArgumentsAreJoinedAndQuotedWhereNeeded)
{
    const char* argv[] = {"kavo", "-game", "/tmp/a b/data.win", "", "-noaudio"};
    std::string line;
    ASSERT_TRUE(Runner_BuildCommandLine(5, const_cast<char**>(argv), &line));
    EXPECT_EQ(line, "-game \"/tmp/a b/data.win\" \"\" -noaudio");

    Runner_ParseCommandLine(line.c_str());
    ASSERT_EQ(g_Parameters.size(), 4u);
    EXPECT_EQ(g_Parameters[1], "/tmp/a b/data.win");
    EXPECT_EQ(g_Parameters[2], "");
    GameFilePath.clear();
}

TEST(CommandLineBuild, ArgumentWithADoubleQuoteIsRefused)
{
    const char* argv[] = {"kavo", "-game", "say\"hi\""};
    std::string line;
    EXPECT_FALSE(Runner_BuildCommandLine(3, const_cast<char**>(argv), &line));
}

} // namespace
