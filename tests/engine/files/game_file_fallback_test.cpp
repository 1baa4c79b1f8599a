// A game file that is not among the game's own files is looked up in the
// save area: "not in bundle" is printed and the save area's copy is read.
#include "tests/engine/files/file_fixture.h"

#include "engine/platform/run_options.h"
#include "engine/runner/game_start.h"

namespace {

TEST_F(FileTest, AGameFileOutsideTheBundleIsReadFromTheSaveArea)
{
    const bool headless = g_Options.headless;
    g_Options.headless = true;
    LoadSave_WriteSaveFile("downloaded.win", "not a data file", 15);
    GameFilePath = "downloaded.win";
    BuiltinVariable_Reset();
    RunnerLoadGame();
    EXPECT_NE(g_FileLines.find("not in bundle\n"), std::string::npos);
    EXPECT_EQ(GameFilePath, area + "downloaded.win");
    EXPECT_NE(g_FileLines.find("Reading File " + area + "downloaded.win"), std::string::npos);
    g_Options.headless = headless;
}

} // namespace
