// A two-room game for the saved-game tests, the save's fuzz target and its
// benchmark: written with the project's writer, loaded in this process
// against a compiled game of no functions, with two globals ("g_score",
// "g_list"), objects objA and objB, the persistent room rmOne (caption,
// views, one tile, two instances) and rmTwo (no caption, one instance).
// SavedGameWorld_Start enters rmOne; SavedGameWorld_Free frees everything.
#pragma once

#include <optional>
#include <string>

#include "engine/audio/audio.h"
#include "engine/buffers/buffer_table.h"
#include "engine/datafile/game_file.h"
#include "engine/datafile/game_header.h"
#include "engine/platform/frame_clock.h"
#include "engine/platform/host_state.h"
#include "engine/runner/builtin_families.h"
#include "engine/runner/game_start.h"
#include "engine/runtime/gc.h"
#include "engine/runtime/runtime_error.h"
#include "engine/runtime/slot_names.h"
#include "engine/vm/builtin_registry.h"
#include "engine/vm/code.h"
#include "engine/vm/compiled_game.h"
#include "engine/vm/script_table.h"
#include "engine/world/collision_events.h"
#include "engine/world/collision_tree.h"
#include "engine/world/event_dispatch.h"
#include "engine/world/game_load.h"
#include "engine/world/instance.h"
#include "engine/world/objects.h"
#include "engine/world/room.h"
#include "engine/world/room_navigation.h"
#include "engine/world/room_table.h"
#include "engine/world/room_transitions.h"
#include "tools/datafile/data_file_writer.h"

constexpr int32_t kSavedWorldObjA = 0;
constexpr int32_t kSavedWorldObjB = 1;

struct SavedGameWorld {
    CompiledNameRef score{"g_score", -1};
    CompiledNameRef list{"g_list", -1};
    CompiledNameRef* variables[3] = {&score, &list, nullptr};
    CompiledNameRef* none[1] = {nullptr};
    CompiledGameInfo info;

    SavedGameWorld()
    {
        info.globalCount = 2;
        info.instanceCount = 1;
        info.codeCount = 0;
        info.codeTable = nullptr;
        info.variableRefs = variables;
        info.functionRefs = none;
    }
};

inline RoomInstanceEntry SavedWorld_Placed(int32_t object, int32_t id, int32_t x, int32_t y)
{
    RoomInstanceEntry entry;
    entry.object = object;
    entry.id = id;
    entry.x = x;
    entry.y = y;
    return entry;
}

inline GameDescription SavedGameWorld_Describe()
{
    GameDescription game;
    game.general.gameName = "SavedGames";
    game.general.gameId = 4242;
    game.general.lastInstanceId = 100100;
    game.general.lastTileId = 10000100;
    game.general.roomOrder = {0, 1};
    ObjectEntry a;
    a.name = "objA";
    ObjectEntry b;
    b.name = "objB";
    b.solid = true;
    b.depth = -10;
    game.objects = {a, b};

    RoomEntry one;
    one.name = "rmOne";
    one.caption = "The first";
    one.width = 800;
    one.height = 600;
    one.persistent = true;
    one.enableViews = true;
    RoomViewEntry view;
    view.visible = true;
    view.xview = 16;
    view.wview = 320;
    one.views = {view};
    RoomTileEntry tile;
    tile.x = 5;
    tile.depth = 1000;
    tile.id = 10000001;
    tile.width = 16;
    tile.height = 16;
    one.tiles = {tile};
    one.instances = {SavedWorld_Placed(kSavedWorldObjA, 100001, 10, 20),
                     SavedWorld_Placed(kSavedWorldObjB, 100002, 30, 40)};
    RoomEntry two;
    two.name = "rmTwo";
    two.instances = {SavedWorld_Placed(kSavedWorldObjA, 100003, 1, 2)};
    game.rooms = {one, two};
    return game;
}

inline void SavedGameWorld_Free()
{
    GameLoad_Reset();
    Run_EndGame();
    Run_FreeCarryOver();
    RoomTables_Free();
    RoomTransitions_Reset();
    Instance_ClearIdTable();
    CollisionTree_Reset();
    Event_ResetState();
    Buffer_FreeAll();
    Audio_End();
    Script_Free();
    ObjectTable_Free();
    Code_Free();
    BuiltinFunction_FreeTable();
    GC_ReleaseRoots();
    GC_CollectAll();
    GC_Reset();
    GameData_Free();
    GameHeader_Reset();
    Variable_FreeCodeLocals();
    Variable_ResetNameTables(0, 0);
    GameClock.SetFixedFPS(0);
    g_CompiledGame = nullptr;
    Running = false;
}

// Loads the game; false when the load failed.
inline bool SavedGameWorld_Load(SavedGameWorld* world, const GameDescription& game)
{
    GameHeader_Reset();
    GameData_Free();
    RoomTransitions_Reset();
    RoomNavigation_Reset();
    world->score.id = -1;
    world->list.id = -1;
    g_GameData.path = "saved_games.win";
    g_GameData.bytes = DataFile_Write(game, 17);
    g_CompiledGame = &world->info;
    Running = true;
    return Code_Load(InitVSLFunctions) && LoadGameData() && PrepareGame();
}

inline void SavedGameWorld_Start() { Run_InitGame(); }
