// Two start-ups in one process, the second a relaunch of the first's game
// ("-exit" names it): each boot sees the same built-in table, as many
// entries as a first boot, and a built-in keeps its id. A table that kept
// the previous boot's entries would grow by a full copy per relaunch.
#include "engine/draw/font_table.h"
#include "engine/runner/host.h"
#include "engine/runtime/gc.h"
#include "engine/vm/builtin_registry.h"
#include "engine/vm/compiled_game.h"
#include "engine/world/room_navigation.h"
#include "tests/support/temp_folder.h"
#include "tools/datafile/data_file_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// What the room's creation code saw, once per boot.
struct BootSeen {
    int32_t builtins;
    int32_t idOfFirst;  // the id of the table's first entry, found by its name
    int32_t idOfAncestorTest;  // a resource family member's id
    int32_t fonts;  // the font table's size
};
std::vector<BootSeen> g_Boots;

void vsl_RoomCC_count(CInstance*, CInstance*)
{
    const BuiltinFunction* first = BuiltinFunction_Get(0);
    g_Boots.push_back({BuiltinFunction_GetCount(), first != nullptr ? BuiltinFunction_FindIndex(first->name) : -2,
                       BuiltinFunction_FindIndex("object_is_ancestor"), Font_Count()});
    // The relaunch is not headless (its command line names the game only):
    // it ends after its first frame.
    Game_End(0);
}

int RunKavoCompiled(const TempFolder& folder, std::vector<std::string> arguments, const CompiledGameInfo* game)
{
    std::vector<char*> argv;
    std::string program = "kavo";
    argv.push_back(program.data());
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    ScopedWorkingFolder inside(folder.Path());
    testing::internal::CaptureStdout();
    const int exitCode = Runner_Main(static_cast<int>(argv.size()), argv.data(), game);
    testing::internal::GetCapturedStdout();
    return exitCode;
}

TEST(RelaunchBuiltins, EveryBootInOneProcessHasTheFirstBootsTable)
{
    TempFolder folder;
    GameDescription description;
    description.code.push_back(CodeEntry{"vsl_RoomCC_count", 0, 0, 0, {}});
    RoomEntry room;
    room.name = "room_count";
    room.creationCode = "vsl_RoomCC_count";
    description.rooms.emplace_back(room);
    description.general.roomOrder = {0};
    const std::string path = folder.File("game.win");
    ASSERT_TRUE(DataFile_WriteFile(path, DataFile_Write(description, 17)));

    CompiledCodeEntry table[] = {{"vsl_RoomCC_count", &vsl_RoomCC_count, nullptr}};
    CompiledGameInfo game;
    game.codeCount = 1;
    game.codeTable = table;
    game.instanceCount = 1;

    g_Boots.clear();
    // A boot, then the relaunch that "-exit" asks for: two boots in one run.
    EXPECT_EQ(RunKavoCompiled(folder, {"-headless", "-game", path, "-exit", path}, &game), 0);
    // And a boot of a second run in the same process.
    EXPECT_EQ(RunKavoCompiled(folder, {"-headless", "-game", path}, &game), 0);
    ASSERT_EQ(g_Boots.size(), 3u) << "the room's creation code runs once per boot";
    EXPECT_GT(g_Boots[0].builtins, 0);
    EXPECT_GE(g_Boots[0].idOfAncestorTest, 0);
    for (size_t boot = 1; boot < g_Boots.size(); ++boot) {
        EXPECT_EQ(g_Boots[boot].builtins, g_Boots[0].builtins) << "boot " << boot;
        EXPECT_EQ(g_Boots[boot].idOfFirst, 0) << "boot " << boot;
        EXPECT_EQ(g_Boots[boot].idOfAncestorTest, g_Boots[0].idOfAncestorTest) << "boot " << boot;
        EXPECT_EQ(g_Boots[boot].fonts, g_Boots[0].fonts) << "boot " << boot;
    }
    EXPECT_EQ(BuiltinFunction_GetCount(), 0) << "the shutdown frees the table";
    EXPECT_FALSE(BuiltinFunction_IsFilled());
    EXPECT_EQ(GC_LiveObjectCount(), 0);
}

} // namespace
