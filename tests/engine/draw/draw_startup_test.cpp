// What a run sets up for drawing: the circle tables at precision 24 at
// start-up, the draw colour's whole word set to the start colour (white,
// opaque) when the game is prepared, and the graphics family registered.
#include "engine/draw/circle_tables.h"
#include "engine/render/draw_state.h"
#include "engine/runner/host.h"
#include "engine/vm/builtin_registry.h"
#include "engine/vm/compiled_game.h"
#include "tests/support/game_files.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(DrawStartup, RunStartsWithCircleTablesAndTheStartColour)
{
    static const CompiledGameInfo noGameCode{};
    TempFolder folder;
    WriteEmptyGame(folder.File("game.win"));
    Draw_SetCirclePrecision(8);
    Draw_SetColourWord(0x12345678u);
    std::vector<std::string> arguments = {"kavo", "-headless", "-game", folder.File("game.win")};
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    {
        ScopedWorkingFolder inside(folder.Path());
        testing::internal::CaptureStdout();
        EXPECT_EQ(Runner_Main(static_cast<int>(argv.size()), argv.data(), &noGameCode), 0);
        testing::internal::GetCapturedStdout();
    }
    EXPECT_EQ(Draw_GetCirclePrecision(), 24);
    EXPECT_EQ(Draw_GetColour(), 0xFFFFFFFFu);
    EXPECT_EQ(Draw_GetAlphaByte(), 255);
    DrawState_Reset();
}

} // namespace
