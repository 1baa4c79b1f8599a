#include "engine/runner/command_line.h"
#include "engine/runner/host.h"
#include "engine/world/room_transitions.h"
#include "engine/runner/startup.h"
#include "engine/runner/window.h"
#include "engine/runtime/gc.h"
#include "engine/vm/compiled_game.h"
#include "engine/runner/game_start.h"
#include "engine/datafile/game_file.h"
#include "engine/platform/host_state.h"
#include "engine/platform/run_options.h"
#include "tests/support/game_files.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const CompiledGameInfo kNoGameCode{};

// Runs the runner in this process, in a temporary working folder, and keeps
// what it printed.
struct RunResult {
    int exitCode;
    std::string output;
};

RunResult RunKavo(const TempFolder& folder, std::vector<std::string> arguments)
{
    std::vector<char*> argv;
    std::string program = "kavo";
    argv.push_back(program.data());
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    ScopedWorkingFolder inside(folder.Path());
    testing::internal::CaptureStdout();
    const int exitCode = Runner_Main(static_cast<int>(argv.size()), argv.data(), &kNoGameCode);
    return {exitCode, testing::internal::GetCapturedStdout()};
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(Startup, HeadlessRunStartsAndShutsDownAgainAndAgain)
{
    TempFolder folder;
    WriteEmptyGame(folder.File("game.win"));
    for (int pass = 0; pass < 2; ++pass) {
        const RunResult result = RunKavo(folder, {"-headless", "-game", folder.File("game.win")});
        EXPECT_EQ(result.exitCode, 0) << result.output;
        EXPECT_TRUE(Contains(result.output, "RunnerLoadGame: " + folder.File("game.win")));
        EXPECT_TRUE(Contains(result.output, "Entering main loop.\n"));
        EXPECT_EQ(Window_GetMain(), nullptr) << "the window is gone after the shutdown";
        EXPECT_EQ(GC_LiveObjectCount(), 0) << "the shutdown frees every script object";
    }
    // Headless turns the collector off for the run; the next run starts fresh.
    EXPECT_FALSE(g_GCEnabled);
}

TEST(Startup, StartupLinesAreSilentUnlessDebugOutputIsGiven)
{
    TempFolder folder;
    WriteEmptyGame(folder.File("game.win"));
    RunResult quiet = RunKavo(folder, {"-headless", "-game", folder.File("game.win")});
    EXPECT_FALSE(Contains(quiet.output, "Create Window\n"));
    RunResult loud = RunKavo(folder, {"-headless", "-game", folder.File("game.win"), "-debugoutput", folder.File("debug.log")});
    EXPECT_TRUE(Contains(loud.output, "Create Window\n"));
    EXPECT_TRUE(Contains(loud.output, "Process Chunk: GEN8   "));
    EXPECT_TRUE(Contains(ReadWholeFile(folder.File("debug.log")), "InitVSLFunctions\n"));
}

TEST(Startup, StartupStepsRunInTheirOrder)
{
    TempFolder folder;
    WriteEmptyGame(folder.File("game.win"));
    const RunResult result =
        RunKavo(folder, {"-headless", "-game", folder.File("game.win"), "-debugoutput", folder.File("debug.log")});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    const char* steps[] = {
        "Create Error Form\n", "Ruxo Games Runner v2024.2(0)[r163]", "RunnerLoadGame: ", "Get Resolution\n",
        "Get Header Information\n", "InitVSLFunctions\n", "HighScore..", "Game..", "Math..", "Graphic..", "File..",
        "Resource..", "Interaction..", "3D..", "Particle..", "Misc..", "Time..", "DS..", "Sound..", "Physics..",
        "Gamepad..", "Buffers..", "Networking..", "Shaders..", "Ruxo..", "Multiplayer..", "Fini\n",
        "Create Window\n", "Init Graphics\n", "IO Init\n", "Process Messages\n", "Splash!\n", "Start Frame\n",
        "Part Create Textures\n", "Debug Init Remote Interface\n", "VM Init\n", "Create Load Form\n",
        "Do The Work\n", "LoadGameData()\n", "Variable_Global_Init()\n", "PrepareGame()\n", "Audio_Init()\n",
        "Game_Prepare()\n", "Script_Prepare() \n", "TimeLine_Prepare() \n", "Object_Prepare() \n",
        "Room_Prepare() \n", "Finished PrepareGame() \n", "Run_Start\n", "Entering main loop.\n",
    };
    size_t at = 0;
    for (const char* step : steps) {
        const size_t found = result.output.find(step, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << step << "\n" << result.output;
        at = found + 1;
    }
}

TEST(Startup, FailuresExitNonZeroWithAMessage)
{
    TempFolder folder;
    WriteBytes(folder.File("notform.win"), "JUNKJUNKJUNK");
    WriteBytes(folder.File("short.win"), std::string("FORM\x10\x00\x00\x00GEN8", 12));
    WriteBytes(folder.File("overrun.win"), std::string("FORM\x0c\x00\x00\x00GEN8\xff\x00\x00\x00\x00\x00\x00\x00", 20));
    struct Case {
        const char* file;
        const char* message;
    };
    const Case cases[] = {
        {"missing.win", "FAILED to load File"},
        {"notform.win", "not a game data file"},
        {"short.win", "unexpected size 12 szFORM 16"},
        {"overrun.win", "chunk \"GEN8\" runs past the end of the file at offset 8"},
    };
    for (const Case& c : cases) {
        const RunResult result = RunKavo(folder, {"-headless", "-game", folder.File(c.file)});
        EXPECT_EQ(result.exitCode, 1) << c.file;
        EXPECT_TRUE(Contains(result.output, c.message)) << c.file << ":\n" << result.output;
        EXPECT_FALSE(Contains(result.output, "Entering main loop.")) << c.file;
    }
}

size_t CountOf(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// The banner names the game's own folder, once per start, also when the
// same process starts a second game from another folder.
TEST(Startup, TheWorkingFolderBannerIsPrintedOncePerStart)
{
    TempFolder first;
    TempFolder second;
    for (const TempFolder* folder : {&first, &second}) {
        WriteEmptyGame(folder->File("game.win"));
        const RunResult result = RunKavo(*folder, {"-headless", "-game", folder->File("game.win")});
        ASSERT_EQ(result.exitCode, 0) << result.output;
        EXPECT_EQ(CountOf(result.output, "####!!!!$$$$$$ pwd - "), 1u) << result.output;
        EXPECT_TRUE(Contains(result.output, "####!!!!$$$$$$ pwd - " + folder->Path() + "/\n")) << result.output;
    }
}

// A game named without a folder is in the working folder, and so is its
// options file.
TEST(Startup, AGameNamedWithoutAFolderFindsItsOptionsInTheWorkingFolder)
{
    TempFolder folder;
    WriteEmptyGame(folder.File("data.win"));
    folder.Write("options.ini", "[Windows]\nSleepMargin=7\n");
    const RunResult result = RunKavo(folder, {"-headless", "-game", "data.win"});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_TRUE(Contains(result.output, "INIFile " + folder.File("options.ini") + " Exists, loading....\n"))
        << result.output;
    EXPECT_EQ(g_Options.sleepMargin, 7);

    // The loader itself, given the bare name, reads the options beside it.
    Runner_ParseCommandLine("");
    GameFilePath = "data.win";
    {
        ScopedWorkingFolder inside(folder.Path());
        testing::internal::CaptureStdout();
        const bool loaded = RunnerLoadGame();
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(loaded) << printed;
        EXPECT_TRUE(Contains(printed, "INIFile options.ini Exists, loading....\n")) << printed;
    }
    EXPECT_EQ(g_Options.sleepMargin, 7);
    GameData_Free();
    GameFilePath.clear();
    Runner_ParseCommandLine(nullptr);
}

TEST(Startup, TheProfileDumpIsWrittenAtTheEnd)
{
    TempFolder folder;
    WriteEmptyGame(folder.File("game.win"));
    const RunResult result =
        RunKavo(folder, {"-headless", "-game", folder.File("game.win"), "-profiledump", folder.File("profile.txt"), "37"});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    ASSERT_TRUE(PathExists(folder.File("profile.txt"))) << result.output;
    EXPECT_TRUE(Contains(ReadWholeFile(folder.File("profile.txt")), "frames 37\n"));
}

TEST(Startup, RelaunchCommandLines)
{
    Runner_ParseCommandLine("-exit \"/games/next game.win\"");
    Relaunch = false;
    Runner_PrepareRelaunch();
    EXPECT_TRUE(Relaunch);
    EXPECT_EQ(g_RelaunchCommandLine, "-game \"/games/next game.win\"");
    EXPECT_TRUE(g_Options.exitGamePath.empty());

    // game_change with an exit game takes precedence.
    Runner_ParseCommandLine("-exit /games/ignored.win");
    g_GameChangeFile = "/games/b.win";
    g_GameChangeExitFile = "/games/a.win";
    Relaunch = false;
    testing::internal::CaptureStdout();
    Runner_PrepareRelaunch();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "-game \"/games/b.win\" -exit \"/games/a.win\"\n");
    EXPECT_TRUE(Relaunch);
    EXPECT_EQ(g_RelaunchCommandLine, "-game \"/games/b.win\" -exit \"/games/a.win\"");
    EXPECT_TRUE(g_GameChangeFile.empty());

    Runner_ParseCommandLine("");
    Relaunch = false;
    Runner_PrepareRelaunch();
    EXPECT_FALSE(Relaunch);
}

TEST(Startup, SpelledFilesAreMovedAtEntry)
{
    TempFolder folder;
    WriteEmptyGame(folder.File("levels@game.win"));
    const RunResult result = RunKavo(folder, {"-headless", "-game", folder.File("levels/game.win")});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_TRUE(PathExists(folder.File("levels/game.win")));
}

} // namespace
