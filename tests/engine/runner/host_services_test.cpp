#include "engine/platform/timing.h"
#include "engine/runner/crash_report.h"
#include "engine/datafile/game_header.h"
#include "engine/runner/host.h"
#include "engine/runtime/script_stack.h"
#include "engine/platform/host_state.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>

namespace {

class SavePrePendTest : public ::testing::Test {
protected:
    TempFolder home;
    void SetUp() override
    {
        setenv("XDG_DATA_HOME", (home.Path() + "/data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home.Path() + "/config").c_str(), 1);
        Host_ResetCachedPaths();
        GameHeader_Reset();
    }
    void TearDown() override
    {
        unsetenv("XDG_DATA_HOME");
        unsetenv("XDG_CONFIG_HOME");
        Host_ResetCachedPaths();
        GameHeader_Reset();
    }
};

TEST_F(SavePrePendTest, EmptyUntilTheGameHasAName)
{
    EXPECT_EQ(Win32_GetSavePrePend(), "");
    Host_SetGameIdentity("KAVO", false);
    EXPECT_EQ(Win32_GetSavePrePend(), home.Path() + "/data/KAVO/");
    // Computed once per pass.
    Host_SetGameIdentity("Other", false);
    EXPECT_EQ(Win32_GetSavePrePend(), home.Path() + "/data/KAVO/");
}

TEST_F(SavePrePendTest, RoamingFlagUsesTheConfigFolder)
{
    Host_SetGameIdentity("KAVO", true);
    EXPECT_EQ(Win32_GetSavePrePend(), home.Path() + "/config/KAVO/");
}

TEST(GameDirectory, IsTheFolderOfTheGameFile)
{
    Host_ResetCachedPaths();
    GameFilePath = "/games/kavo/data.win";
    EXPECT_EQ(Win32_GetGameDirectory(), "/games/kavo/");
    Host_ResetCachedPaths();
    GameFilePath = "data.win";
    EXPECT_EQ(Win32_GetGameDirectory(), "./");
    Host_ResetCachedPaths();
    GameFilePath.clear();
}

TEST(SchedulerResolution, SetClampsLowersTheMarginAndUnsetRestoresIt)
{
    testing::internal::CaptureStdout();
    SleepMargin = 10;
    EXPECT_EQ(Win32_GetSchedulerResolution(), -1);
    Win32_SetSchedulerResolution(4);
    EXPECT_EQ(Win32_GetSchedulerResolution(), 4);
    EXPECT_EQ(SleepMargin, 4);
    Win32_SetSchedulerResolution(0);
    EXPECT_EQ(Win32_GetSchedulerResolution(), -1);
    EXPECT_EQ(SleepMargin, 10);
    Win32_SetSchedulerResolution(50);
    EXPECT_EQ(SleepMargin, 10);
    Win32_SetSchedulerResolution(-1);
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_NE(output.find("Setting scheduler resolution to 4\n"), std::string::npos);
    EXPECT_NE(output.find("Unsetting previous scheduler resolution of 4\n"), std::string::npos);
}

// The crash handler ends the process, so it runs in a death test's child.
void CrashInScript(const char* folder)
{
    dup2(2, 1);  // the report goes to standard output; death tests read standard error
    CrashReport_Install(false, folder);
    ScriptStackEntry outer;
    ScriptStackEntry inner;
    ScriptStack_Push(&outer, "vsl_Object_objPlayer_Step_0", 41);
    ScriptStack_Push(&inner, "vsl_Script_fire_gun", -1);
    raise(SIGSEGV);
}

// Sanitizer builds keep their own fatal-signal handlers and install none.
#if defined(KAVO_SANITIZE)
#define SKIP_UNDER_SANITIZERS() GTEST_SKIP() << "sanitizer builds install no crash handler"
#else
#define SKIP_UNDER_SANITIZERS() (void)0
#endif

TEST(CrashReportDeathTest, PrintsTheScriptStackAndWritesAReport)
{
    SKIP_UNDER_SANITIZERS();
    GTEST_FLAG_SET(death_test_style, "fast");
    TempFolder dumps;
    const std::string folder = dumps.Path() + "/dumps";
    EXPECT_EXIT(CrashInScript(folder.c_str()), testing::ExitedWithCode(1),
                "Exception detected during headless!\nVSL stack frame is!\nvsl_Script_fire_gun\n"
                "vsl_Object_objPlayer_Step_0:42\n(.|\n)*Minidump created.(.|\n)*"
                "Exception happened code=0000000b address=0x");
    std::vector<std::filesystem::path> reports;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        reports.push_back(entry.path());
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(std::regex_match(reports[0].filename().string(),
                                 std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}\\.dmp")));
    const std::string report = ReadWholeFile(reports[0].string());
    EXPECT_NE(report.find("signal 11\n"), std::string::npos);
    EXPECT_NE(report.find("vsl_Object_objPlayer_Step_0:42\n"), std::string::npos);
    EXPECT_NE(report.find("backtrace:\n"), std::string::npos);
}

TEST(CrashReportDeathTest, WithoutAFolderNoReportIsWritten)
{
    SKIP_UNDER_SANITIZERS();
    GTEST_FLAG_SET(death_test_style, "fast");
    Host_ResetCachedPaths();
    EXPECT_EXIT(CrashInScript(""), testing::ExitedWithCode(1), "No folder for the crash report");
}

} // namespace
