// Rooms end to end: data files with rooms made by the writer, loaded in this
// process against a compiled game of test functions that log what runs; then
// entering the first room, switching rooms with a persistent instance,
// restarting, walking off the end of the room order, ending the game, and
// broken room data that must fail with the chunk and offset.
#include "engine/audio/audio.h"
#include "engine/world/collision_tree.h"
#include "engine/vm/compiled_game.h"
#include "engine/world/event_dispatch.h"
#include "engine/platform/frame_clock.h"
#include "engine/datafile/game_file.h"
#include "engine/datafile/game_header.h"
#include "engine/runner/host.h"
#include "engine/world/objects.h"
#include "engine/world/room.h"
#include "engine/world/room_navigation.h"
#include "engine/world/room_table.h"
#include "engine/world/room_transitions.h"
#include "engine/runtime/gc.h"
#include "engine/world/instance.h"
#include "engine/vm/builtin_registry.h"
#include "engine/vm/code.h"
#include "engine/runtime/runtime_error.h"
#include "engine/vm/script_table.h"
#include "engine/runner/builtin_families.h"
#include "engine/runner/game_start.h"
#include "tests/engine/runner/loader_probe.h"
#include "tools/datafile/data_file_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

std::vector<std::string> g_Log;

void Log(const char* what, CInstance* self) { g_Log.push_back(std::string(what) + " " + std::to_string(self->i_id)); }
void vsl_A_PreCreate(CInstance* self, CInstance*) { Log("pre", self); }
void vsl_A_Create(CInstance* self, CInstance*) { Log("create", self); }
void vsl_A_RoomStart(CInstance* self, CInstance*) { Log("roomstart", self); }
void vsl_A_GameStart(CInstance* self, CInstance*) { Log("gamestart", self); }
void vsl_A_GameEnd(CInstance* self, CInstance*) { Log("gameend", self); }
void vsl_A_RoomEnd(CInstance* self, CInstance*) { Log("roomend", self); }
void vsl_P_Create(CInstance* self, CInstance*) { Log("create", self); }
void vsl_Inst_Code(CInstance* self, CInstance*) { Log("instcode", self); }
void vsl_Inst_PreCode(CInstance* self, CInstance*) { Log("precode", self); }
void vsl_Room_Code(CInstance*, CInstance*) { g_Log.push_back("roomcode"); }
void vsl_GameEnd_Code(CInstance*, CInstance*) { g_Log.push_back("gameendcode"); }

struct CodeName {
    const char* name;
    CompiledFunction function;
};
constexpr CodeName kCode[] = {
    {"vsl_Object_objA_PreCreate_0", &vsl_A_PreCreate}, {"vsl_Object_objA_Create_0", &vsl_A_Create},
    {"vsl_Object_objA_Other_4", &vsl_A_RoomStart},     {"vsl_Object_objA_Other_2", &vsl_A_GameStart},
    {"vsl_Object_objA_Other_3", &vsl_A_GameEnd},       {"vsl_Object_objA_Other_5", &vsl_A_RoomEnd},
    {"vsl_Object_objP_Create_0", &vsl_P_Create},       {"vsl_RoomCC_inst", &vsl_Inst_Code},
    {"vsl_RoomCC_pre", &vsl_Inst_PreCode},             {"vsl_RoomCC_rmOne", &vsl_Room_Code},
    {"vsl_GameEnd_bye", &vsl_GameEnd_Code},
};
constexpr int32_t kCodeCount = static_cast<int32_t>(std::size(kCode));

struct TestGame {
    CompiledCodeEntry table[kCodeCount];
    CompiledNameRef* none[1] = {nullptr};
    CompiledGameInfo info;

    TestGame()
    {
        for (int32_t i = 0; i < kCodeCount; ++i)
            table[i] = {kCode[i].name, kCode[i].function, nullptr};
        info.globalCount = 1;
        info.instanceCount = 1;
        info.codeCount = kCodeCount;
        info.codeTable = table;
        info.variableRefs = none;
        info.functionRefs = none;
    }
};

constexpr int32_t kObjA = 0;
constexpr int32_t kObjP = 1;
constexpr int32_t kPersistentId = 100002;

RoomInstanceEntry Placed(int32_t object, int32_t id, int32_t x, int32_t y)
{
    RoomInstanceEntry entry;
    entry.object = object;
    entry.id = id;
    entry.x = x;
    entry.y = y;
    return entry;
}

// Rooms 0 "rmOne", 1 "rmTwo", 2 empty, 3 "rmThree"; the order 0, 1, 3. The
// persistent object P is placed in rmOne.
GameDescription Describe()
{
    GameDescription game;
    game.general.gameName = "RoomsTest";
    game.general.lastInstanceId = 100100;
    game.general.roomOrder = {0, 1, 3};
    for (const CodeName& code : kCode)
        game.code.push_back(CodeEntry{code.name, 0, 0, 0, {}});
    game.gameEnd = {"vsl_GameEnd_bye"};
    ObjectEntry a;
    a.name = "objA";
    a.events = {{14, 0, "vsl_Object_objA_PreCreate_0"}, {0, 0, "vsl_Object_objA_Create_0"},
                {7, 4, "vsl_Object_objA_Other_4"},      {7, 2, "vsl_Object_objA_Other_2"},
                {7, 3, "vsl_Object_objA_Other_3"},      {7, 5, "vsl_Object_objA_Other_5"}};
    ObjectEntry p;
    p.name = "objP";
    p.persistent = true;
    p.events = {{0, 0, "vsl_Object_objP_Create_0"}};
    game.objects = {a, p};

    RoomEntry one;
    one.name = "rmOne";
    one.caption = "The first";
    one.width = 800;
    one.height = 600;
    one.speed = 45;
    one.colour = 0x102030;
    one.creationCode = "vsl_RoomCC_rmOne";
    one.enableViews = true;
    one.clearDisplayBuffer = false;
    one.formatLevel = 2;
    RoomBackgroundEntry background;
    background.visible = true;
    background.background = 4;
    background.x = 7;
    background.hspeed = 3;
    one.backgrounds = {background};
    RoomViewEntry view;
    view.visible = true;
    view.xview = 16;
    view.wview = 320;
    view.object = kObjP;
    one.views = {view};
    RoomInstanceEntry first = Placed(kObjA, 100001, 10, 20);
    first.creationCode = "vsl_RoomCC_inst";
    first.preCreationCode = "vsl_RoomCC_pre";
    first.colour = 0x80FFFFFFu;
    first.xscale = 2.0f;
    RoomInstanceEntry skipped = Placed(-1, 100009, 0, 0);
    one.instances = {first, Placed(kObjP, kPersistentId, 30, 40), skipped};
    RoomTileEntry tile;
    tile.x = 5;
    tile.depth = 1000;
    tile.id = 10000001;
    tile.colour = 0x40123456u;
    one.tiles = {tile};

    RoomEntry two;
    two.name = "rmTwo";
    two.instances = {Placed(kObjA, 100003, 1, 2)};
    RoomEntry three;
    three.name = "rmThree";
    three.formatLevel = 3;
    three.instances = {Placed(kObjP, kPersistentId, 30, 40), Placed(kObjA, 100004, 3, 4)};
    game.rooms = {one, two, std::nullopt, three};
    return game;
}

uint32_t WordAt(const std::vector<uint8_t>& bytes, size_t at)
{
    uint32_t word = 0;
    std::memcpy(&word, &bytes[at], 4);
    return word;
}
void PutWord(std::vector<uint8_t>& bytes, size_t at, uint32_t word) { std::memcpy(&bytes[at], &word, 4); }

size_t ChunkPayload(const std::vector<uint8_t>& bytes, const char* tag)
{
    for (size_t at = 8; at + 8 <= bytes.size(); at += 8 + WordAt(bytes, at + 4)) {
        if (std::memcmp(&bytes[at], tag, 4) == 0)
            return at + 8;
    }
    return 0;
}

// The offset of room `room`'s record, and of the first record of one of its
// lists (field 0x30 instances, 0x34 tiles ...).
size_t RoomRecord(const std::vector<uint8_t>& bytes, int room) { return WordAt(bytes, ChunkPayload(bytes, "ROOM") + 4 + 4 * room); }
size_t FirstListRecord(const std::vector<uint8_t>& bytes, int room, size_t field)
{
    return WordAt(bytes, WordAt(bytes, RoomRecord(bytes, room) + field) + 4);
}

std::vector<std::string> LogOf(const char* what)
{
    std::vector<std::string> matching;
    for (const std::string& line : g_Log) {
        if (line.rfind(what, 0) == 0)
            matching.push_back(line);
    }
    return matching;
}

class RoomsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_Log.clear();
        GameHeader_Reset();
        GameData_Free();
        RoomTransitions_Reset();
        RoomNavigation_Reset();
        Error_ClearLast();
        g_GameData.path = "rooms.win";
        g_CompiledGame = &m_game.info;
        Running = true;
    }
    void TearDown() override
    {
        Run_EndGame();
        Run_FreeCarryOver();
        RoomTables_Free();
        RoomTransitions_Reset();
        Instance_ClearIdTable();
        CollisionTree_Reset();
        Event_ResetState();
        LoaderProbe_FreeLoadedGame();
        Running = false;
        ExitCode = 0;
    }

    bool Load(const std::vector<uint8_t>& bytes, std::string* printed)
    {
        g_GameData.bytes = bytes;
        testing::internal::CaptureStdout();
        const bool ok = Code_Load(InitVSLFunctions) && LoadGameData() && PrepareGame();
        *printed = testing::internal::GetCapturedStdout();
        return ok;
    }
    void LoadGame(const std::function<void(GameDescription&)>& edit = nullptr)
    {
        GameDescription game = Describe();
        if (edit)
            edit(game);
        std::string printed;
        ASSERT_TRUE(Load(DataFile_Write(game, 17), &printed)) << printed;
    }
    // Runs the start of the game, keeping the console quiet.
    void Start()
    {
        testing::internal::CaptureStdout();
        Run_InitGame();
        testing::internal::GetCapturedStdout();
    }
    // The frame's end: acts on the pending room code.
    bool EndFrame()
    {
        testing::internal::CaptureStdout();
        const bool stop = Run_ProcessPendingRoom();
        m_console = testing::internal::GetCapturedStdout();
        return stop;
    }

    TestGame m_game;
    std::string m_console;
};

TEST_F(RoomsTest, RoomRecordsRoundTrip)
{
    LoadGame();
    ASSERT_EQ(Room_GetCount(), 4);
    EXPECT_EQ(Room_CountDefined(), 3);
    EXPECT_FALSE(Room_Exists(2));
    EXPECT_EQ(Room_Get(2), nullptr);
    EXPECT_EQ(Room_Get(4), nullptr);
    for (int32_t index : {2, -1, 4})
        EXPECT_STREQ(Room_GetName(index), "<undefined>") << index;
    EXPECT_STREQ(Room_GetName(3), "rmThree");
    EXPECT_EQ(Room_FindByName("rmTwo"), 1);
    EXPECT_EQ(Room_FindByName("rmtwo"), -1);
    std::vector<int32_t> ids;
    Room_CollectIds(&ids);
    EXPECT_EQ(ids, (std::vector<int32_t>{0, 1, 3}));
    EXPECT_EQ(g_RoomOrder, (std::vector<int32_t>{0, 1, 3}));
    EXPECT_EQ(g_LastInstanceId, 100100);

    const CRoom& one = *Room_Get(0);
    EXPECT_EQ(one.m_caption, "The first");
    EXPECT_EQ(one.m_width, 800);
    EXPECT_EQ(one.m_height, 600);
    EXPECT_EQ(one.m_speed, 45);
    EXPECT_EQ(one.m_colour, 0x102030u);
    EXPECT_TRUE(one.m_enableViews);
    EXPECT_FALSE(one.m_clearDisplayBuffer);
    EXPECT_FALSE(one.m_persistent);
    ASSERT_NE(one.m_pCreationCode, nullptr);
    EXPECT_STREQ(one.m_pCreationCode->m_name, "vsl_RoomCC_rmOne");
    EXPECT_TRUE(one.m_backgrounds[0].visible);
    EXPECT_EQ(one.m_backgrounds[0].index, 4);
    EXPECT_EQ(one.m_backgrounds[0].x, 7.0f);
    EXPECT_EQ(one.m_backgrounds[1].index, -1) << "unlisted backgrounds keep their defaults";
    EXPECT_EQ(one.m_views[0].xview, 16.0f);
    EXPECT_EQ(one.m_views[0].wview, 320.0f);
    EXPECT_EQ(one.m_views[0].object, kObjP);
    EXPECT_EQ(one.m_views[1].cameraID, -1);
    ASSERT_NE(one.m_instanceRecords, nullptr);
    ASSERT_EQ(one.m_instanceRecords->size(), 3u);
    const RoomInstanceRecord& record = one.m_instanceRecords->front();
    EXPECT_EQ(record.id, 100001);
    EXPECT_EQ(record.colour, 0x80FFFFFFu);
    EXPECT_STREQ(Code_GetByIndex(record.creationCode)->m_name, "vsl_RoomCC_inst");
    EXPECT_STREQ(Code_GetByIndex(record.preCreationCode)->m_name, "vsl_RoomCC_pre");
    EXPECT_EQ(Code_GetByIndex((*one.m_instanceRecords)[1].creationCode), nullptr) << "no creation code";
    ASSERT_NE(one.m_tileRecords, nullptr);
    ASSERT_EQ(one.m_tileRecords->size(), 1u);
    EXPECT_EQ(one.m_tileRecords->front().depth, 1000);
    EXPECT_EQ(Room_Get(1)->m_pCreationCode, nullptr);
}

TEST_F(RoomsTest, EnteringTheFirstRoomCreatesItsInstancesInOrder)
{
    LoadGame();
    Start();
    ASSERT_EQ(g_CurrentRoomIndex, 0);
    ASSERT_NE(g_CurrentRoom, nullptr);
    EXPECT_TRUE(RoomEntered);
    EXPECT_EQ(g_Log, (std::vector<std::string>{"pre 100001", "precode 100001", "create 100001", "instcode 100001",
                                               "create 100002", "gamestart 100001", "roomcode",
                                               "roomstart 100001"}));
    EXPECT_EQ(g_CurrentRoom->m_Active.m_Count, 2) << "a record with object -1 places nothing";
    CInstance* placed = Instance_FindById(100001);
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->i_x, 10.0f);
    EXPECT_EQ(placed->i_imagescalex, 2.0f);
    EXPECT_EQ(placed->i_imageblend, 0xFFFFFFu);
    EXPECT_FLOAT_EQ(placed->i_imagealpha, 128.0f / 255.0f);
    EXPECT_TRUE(placed->HasFlag(kInstFlagCreated));
    EXPECT_TRUE(g_CurrentRoom->m_createdIds.empty());
    ASSERT_EQ(g_CurrentRoom->m_tileCount, 1);
    EXPECT_EQ(g_CurrentRoom->m_tiles[0].depth, 1000.0f);
    EXPECT_EQ(g_CurrentRoom->m_tiles[0].blend, 0x123456);
    EXPECT_FLOAT_EQ(g_CurrentRoom->m_tiles[0].alpha, 64.0f / 255.0f);
    EXPECT_EQ(Room_Get(0)->m_Active.m_Count, 0) << "the definition holds no instances";
}

TEST_F(RoomsTest, PersistentInstancesCrossRoomChangesWithoutBeingCreatedAgain)
{
    LoadGame();
    Start();
    CInstance* persistent = Instance_FindById(kPersistentId);
    ASSERT_NE(persistent, nullptr);
    persistent->i_x = 99.0f;
    g_Log.clear();

    Command_RoomGoto(1);
    EXPECT_EQ(g_PendingRoom, 1);
    EXPECT_FALSE(EndFrame());
    EXPECT_EQ(g_CurrentRoomIndex, 1);
    EXPECT_EQ(Instance_FindById(kPersistentId), persistent);
    EXPECT_EQ(Instance_FindById(100001), nullptr) << "the left room's instances are gone";
    EXPECT_EQ(g_CurrentRoom->m_Active.m_pFirst, persistent) << "carried instances go first";
    EXPECT_EQ(g_CurrentRoom->m_Active.m_Count, 2);
    EXPECT_EQ(g_Log, (std::vector<std::string>{"roomend 100001", "pre 100003", "create 100003", "roomstart 100003"}));

    // Back to the room that places the same id: the carried one is kept
    // and the placed record makes nothing.
    g_Log.clear();
    Command_RoomGoto(0);
    EXPECT_FALSE(EndFrame());
    EXPECT_EQ(Instance_FindById(kPersistentId), persistent);
    EXPECT_EQ(persistent->i_x, 99.0f);
    EXPECT_TRUE(LogOf("create 100002").empty());
    EXPECT_EQ(LogOf("create 100001").size(), 1u);
    int32_t holders = 0;
    for (CInstance* i = g_CurrentRoom->m_Active.m_pFirst; i != nullptr; i = i->m_pNext)
        holders += i->i_id == kPersistentId ? 1 : 0;
    EXPECT_EQ(holders, 1);
    EXPECT_TRUE(g_PersistentCarry.instances.empty());
}

TEST_F(RoomsTest, RestartEndsTheGameAndEntersTheFirstRoomAgain)
{
    LoadGame();
    Start();
    Command_RoomGoto(1);
    EndFrame();
    g_Log.clear();
    Command_GameRestart();
    EXPECT_EQ(g_PendingRoom, kPendingRoomRestart);
    EXPECT_FALSE(EndFrame());
    EXPECT_EQ(g_CurrentRoomIndex, 0);
    EXPECT_EQ(LogOf("gameend"), (std::vector<std::string>{"gameend 100003"}));
    EXPECT_EQ(LogOf("create 100002").size(), 1u) << "the persistent instance is made anew";
    EXPECT_EQ(LogOf("gamestart").size(), 1u);
    EXPECT_EQ(g_CurrentRoom->m_Active.m_Count, 2);
    EXPECT_TRUE(Running);
}

TEST_F(RoomsTest, WalkingPastEitherEndOfTheOrderIsAnErrorThatStopsTheGame)
{
    struct Case {
        int32_t room;
        void (*command)();
        const char* message;
    };
    const Case cases[] = {
        {3, &Command_RoomGotoNext, "Moving to next room after the last room."},
        {0, &Command_RoomGotoPrevious, "Moving to previous room before the first room."},
    };
    LoadGame();
    Start();
    for (const Case& c : cases) {
        Command_RoomGoto(c.room);
        EndFrame();
        ASSERT_EQ(g_CurrentRoomIndex, c.room);
        testing::internal::CaptureStdout();
        c.command();
        testing::internal::GetCapturedStdout();
        EXPECT_STREQ(Error_GetLastText(), c.message);
        EXPECT_EQ(g_PendingRoom, kPendingRoomEndNow);
        EXPECT_TRUE(EndFrame()) << "the run loop stops";
        EXPECT_FALSE(Running);
        Running = true;
        g_PendingRoom = kPendingRoomNone;
    }
    Command_RoomGotoNext();
    EXPECT_EQ(g_PendingRoom, 1) << "next from the first room";
    g_PendingRoom = kPendingRoomNone;
}

TEST_F(RoomsTest, GameEndRunsItsCodeOnceAndRefusesLaterRoomChanges)
{
    LoadGame();
    Start();
    g_Log.clear();
    testing::internal::CaptureStdout();
    Game_End(3);
    Command_RoomGoto(1);
    Game_End(4);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(ExitCode, 4);
    EXPECT_EQ(g_PendingRoom, kPendingRoomEndGame);
    EXPECT_EQ(LogOf("gameendcode").size(), 1u);
    EXPECT_NE(printed.find("###game_end###3\n"), std::string::npos) << printed;
    EXPECT_NE(printed.find("Unable to change room when exiting the game\n"), std::string::npos) << printed;
    EXPECT_TRUE(EndFrame());
    EXPECT_FALSE(Running);
}

TEST_F(RoomsTest, AMissingRoomIsARuntimeErrorNotARoomChange)
{
    LoadGame();
    Start();
    for (int32_t index : {2, 4, -5}) {
        testing::internal::CaptureStdout();
        Command_RoomGoto(index);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(std::string(Error_GetLastText()), "Unexisting room number: " + std::to_string(index));
        EXPECT_EQ(g_PendingRoom, kPendingRoomEndNow);
        g_PendingRoom = kPendingRoomNone;
    }
    EXPECT_EQ(g_CurrentRoomIndex, 0);
}

TEST(RoomOrder, NextAndPreviousScanFromTheirEnds)
{
    struct Case {
        std::vector<int32_t> order;
        int32_t room;
        int32_t next;
        int32_t previous;
    };
    const Case cases[] = {
        {{3, 5, 7}, 5, 7, 3}, {{3, 5, 7}, 7, -1, 5}, {{3, 5, 7}, 3, 5, -1}, {{3, 5, 7}, 4, -1, -1},
        {{3, 5, 3, 8}, 3, 8, 5}, {{3}, 3, -1, -1},   {{}, 0, -1, -1},
    };
    for (const Case& c : cases) {
        RoomOrder_Load(c.order);
        EXPECT_EQ(RoomOrder_Next(c.room), c.next) << c.room;
        EXPECT_EQ(RoomOrder_Previous(c.room), c.previous) << c.room;
    }
    RoomOrder_Load({});
    EXPECT_EQ(RoomOrder_First(), -1);
    EXPECT_EQ(RoomOrder_Last(), -1);
}

TEST_F(RoomsTest, StartingWithoutAUsableFirstRoomIsAClearError)
{
    struct Case {
        std::vector<int32_t> order;
        const char* message;
    };
    const Case cases[] = {
        {{}, "Unable to start the game: the room order is empty"},
    };
    for (const Case& c : cases) {
        LoadGame([&](GameDescription& game) { game.general.roomOrder = c.order; });
        Start();
        EXPECT_STREQ(Error_GetLastText(), c.message);
        EXPECT_FALSE(Running);
        EXPECT_EQ(g_CurrentRoom, nullptr);
        EXPECT_EQ(g_CurrentRoomIndex, -1);
    }
}

TEST_F(RoomsTest, BrokenRoomDataFailsWithTheChunkAndOffset)
{
    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> breakIt;
        const char* message;
        std::function<void(GameDescription&)> edit = nullptr;
    };
    const auto unchanged = [](std::vector<uint8_t>&) {};
    const Case cases[] = {
        {"an instance of no object", unchanged, "names object 7, which does not exist in chunk \"ROOM\" at offset",
         [](GameDescription& g) { g.rooms[1]->instances[0].object = 7; }},
        {"a room order entry naming an empty slot", unchanged,
         "names room 2, which is not defined in chunk \"GEN8\" at offset",
         [](GameDescription& g) { g.general.roomOrder = {0, 2}; }},
        {"a room order entry past the table", unchanged, "names room 9, which is not defined in chunk \"GEN8\"",
         [](GameDescription& g) { g.general.roomOrder = {9}; }},
        {"a creation code outside the code table",
         [](std::vector<uint8_t>& b) { PutWord(b, FirstListRecord(b, 0, 0x30) + 16, 999); },
         "code index 999 lies outside the compiled code table of 11 entries in chunk \"ROOM\" at offset"},
        {"a room's creation code outside the code table",
         [](std::vector<uint8_t>& b) { PutWord(b, RoomRecord(b, 1) + 0x20, 0x80000000u); },
         "code index -2147483648 lies outside the compiled code table"},
        {"a room record outside the file",
         [](std::vector<uint8_t>& b) { PutWord(b, ChunkPayload(b, "ROOM") + 8, 0xFFFFFF00u); },
         "room record offset 4294967040 outside the file in chunk \"ROOM\""},
        {"an instance list running past the file",
         [](std::vector<uint8_t>& b) { PutWord(b, WordAt(b, RoomRecord(b, 0) + 0x30), 0x40000000u); },
         "list count 1073741824 runs past the file in chunk \"ROOM\""},
        {"a tile record outside the file",
         [](std::vector<uint8_t>& b) { PutWord(b, WordAt(b, RoomRecord(b, 0) + 0x34) + 4, 0xFFFFFFF0u); },
         "record offset 4294967280 outside the file in chunk \"ROOM\""},
        {"a room count past the chunk",
         [](std::vector<uint8_t>& b) { PutWord(b, ChunkPayload(b, "ROOM"), 0x10000000u); },
         "room count 268435456 runs past the chunk in chunk \"ROOM\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameDescription game = Describe();
        if (c.edit)
            c.edit(game);
        std::vector<uint8_t> bytes = DataFile_Write(game, 17);
        c.breakIt(bytes);
        std::string printed;
        EXPECT_FALSE(Load(bytes, &printed));
        EXPECT_NE(printed.find(c.message), std::string::npos) << printed;
        EXPECT_EQ(Room_GetCount(), 0) << "a failed load keeps no half-read rooms";
        TearDown();
        EXPECT_EQ(GC_LiveObjectCount(), 0);
        SetUp();
    }
}

TEST(RoomCopy, ClearKeepsEffectLayersAndRecordsKeepPrivateCopies)
{
    CRoom room;
    room.AddEffectLayer(4);
    room.AddEffectLayer(4);
    room.AddEffectLayer(9);
    room.m_backgrounds[0].hspeed = 2.5f;
    room.ScrollBackgrounds();
    room.ScrollBackgrounds();
    EXPECT_EQ(room.m_backgrounds[0].x, 5.0f);
    room.Clear();
    EXPECT_EQ(room.m_effectLayers, (std::vector<int32_t>{4, 9}));
    EXPECT_EQ(room.m_views[3].cameraID, -1);
    EXPECT_EQ(room.m_backgrounds[0].index, -1);
    EXPECT_EQ(room.m_lastTileIndex, -1);

    room.MakeEmptyRecord();
    const int32_t before = g_LastInstanceId;
    EXPECT_EQ(room.AddInstanceRecord(3.7f, -2.2f, 5), before + 1);
    CRoom copy;
    copy.m_ownsRecord = true;
    copy.CopyFrom(room, false, false);
    room.AddInstanceRecord(0, 0, 6);
    ASSERT_NE(copy.m_instanceRecords, nullptr);
    ASSERT_EQ(copy.m_instanceRecords->size(), 1u) << "a duplicate owns its records";
    EXPECT_EQ(copy.m_instanceRecords->front().x, 3);
    EXPECT_EQ(copy.m_instanceRecords->front().y, -2);
    EXPECT_EQ(copy.m_instanceRecords->front().creationCode, -1);
    room.ClearInstanceRecords();
    EXPECT_EQ(room.m_instanceRecords, nullptr);
    g_LastInstanceId = before;
}

} // namespace
