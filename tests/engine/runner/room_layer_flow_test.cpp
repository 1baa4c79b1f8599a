// Instances on layers across the room flow, on rooms made by the writer:
// the placed instances stand on the layer of their element at room entry (an
// instance without element on a layer of its depth), elements without an
// instance are gone once the room has started, and a carried instance
// enters each next room on the layer of its layer's name (made when the room
// has none, and taking over its own element when the room places it too).
#include "engine/datafile/game_file.h"
#include "engine/datafile/game_header.h"
#include "engine/layers/room_layers.h"
#include "engine/runner/builtin_variable_order.h"
#include "engine/runner/game_start.h"
#include "engine/runner/host.h"
#include "engine/runtime/builtin_variables.h"
#include "engine/runtime/runtime_error.h"
#include "engine/runtime/rvalue.h"
#include "engine/vm/builtin_registry.h"
#include "engine/vm/code.h"
#include "engine/vm/compiled_game.h"
#include "engine/runner/builtin_families.h"
#include "engine/world/collision_tree.h"
#include "engine/world/event_dispatch.h"
#include "engine/world/instance.h"
#include "engine/world/room.h"
#include "engine/world/room_navigation.h"
#include "engine/world/room_table.h"
#include "engine/world/room_transitions.h"
#include "tests/engine/runner/loader_probe.h"
#include "tools/datafile/data_file_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr int32_t kObjA = 0;
constexpr int32_t kObjP = 1;
constexpr int32_t kCarriedId = 100002;
constexpr int32_t kUnplacedId = 100009;  // an element whose instance no record makes

RoomInstanceEntry Placed(int32_t object, int32_t id)
{
    RoomInstanceEntry entry;
    entry.object = object;
    entry.id = id;
    return entry;
}

RoomLayerEntry Layer(const char* name, int32_t id, int32_t depth, std::vector<int32_t> instances)
{
    RoomLayerEntry layer;
    layer.name = name;
    layer.id = id;
    layer.depth = depth;
    layer.type = static_cast<int32_t>(RoomLayerType::Instances);
    layer.instances = std::move(instances);
    return layer;
}

// rmOne: "Actors" (10, depth 100) holds 100001, the persistent 100002 and the
// unplaced 100009; "Front" (11, depth -50) holds 100003; 100004 has no element.
// rmTwo: "Actors" (20, depth 40) holds 100201; "Walkers" (21, depth 7) is
// empty. rmThree has only "Other" (30, depth 0).
GameDescription Describe()
{
    GameDescription game;
    game.general.gameName = "RoomFlowTest";
    game.general.lastInstanceId = 105000;
    game.general.roomOrder = {0, 1, 2};
    ObjectEntry a;
    a.name = "objA";
    a.depth = 60;
    ObjectEntry p;
    p.name = "objP";
    p.persistent = true;
    game.objects = {a, p};

    RoomEntry one;
    one.name = "rmOne";
    one.formatLevel = 2;
    one.instances = {Placed(kObjA, 100001), Placed(kObjP, kCarriedId), Placed(kObjA, 100003), Placed(kObjA, 100004)};
    RoomLayerEntry ground = Layer("Ground", 12, 300, {});
    ground.type = static_cast<int32_t>(RoomLayerType::Background);
    one.layers = {Layer("Actors", 10, 100, {100001, kCarriedId, kUnplacedId}), Layer("Front", 11, -50, {100003}),
                  ground};

    RoomEntry two;
    two.name = "rmTwo";
    two.formatLevel = 2;
    two.instances = {Placed(kObjA, 100201)};
    two.layers = {Layer("Actors", 20, 40, {100201}), Layer("Walkers", 21, 7, {})};

    RoomEntry three;
    three.name = "rmThree";
    three.formatLevel = 2;
    three.layers = {Layer("Other", 30, 0, {})};
    game.rooms = {one, two, three};
    return game;
}

struct NoLayerFlowCode {
    CompiledNameRef* none[1] = {nullptr};
    CompiledGameInfo info;
    NoLayerFlowCode()
    {
        info.globalCount = 1;
        info.instanceCount = 1;
        info.variableRefs = none;
        info.functionRefs = none;
    }
};

class RoomFlowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GameHeader_Reset();
        GameData_Free();
        RoomTransitions_Reset();
        RoomNavigation_Reset();
        Error_ClearLast();
        BuiltinVariable_Init();
        g_GameData.path = "roomflow.win";
        g_CompiledGame = &m_code.info;
        Running = true;
        g_GameData.bytes = DataFile_Write(Describe(), 17);
        testing::internal::CaptureStdout();
        const bool loaded = Code_Load(InitVSLFunctions) && LoadGameData() && PrepareGame();
        const std::string printed = testing::internal::GetCapturedStdout();
        ASSERT_TRUE(loaded) << printed;
        testing::internal::CaptureStdout();
        Run_InitGame();
        testing::internal::GetCapturedStdout();
        ASSERT_NE(g_CurrentRoom, nullptr);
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
        BuiltinVariable_Reset();
        Running = false;
    }

    static void GoTo(int32_t room)
    {
        Command_RoomGoto(room);
        testing::internal::CaptureStdout();
        Run_ProcessPendingRoom();
        testing::internal::GetCapturedStdout();
        ASSERT_EQ(g_CurrentRoomIndex, room);
    }
    static CRoomLayer* Named(const char* name) { return RoomLayers_LayerByName(g_CurrentRoom, name); }
    // A layer's instance elements as instance ids, head to tail.
    static std::vector<int32_t> Members(const CRoomLayer* layer)
    {
        std::vector<int32_t> ids;
        for (const CRoomLayerElement* e = layer != nullptr ? layer->elements.head : nullptr; e != nullptr; e = e->next) {
            if (e->kind == kLayerElementInstance)
                ids.push_back(static_cast<const CRoomLayerInstanceElement*>(e)->instanceId);
        }
        return ids;
    }
    static double LayerVariable(CInstance* instance)
    {
        RValue value;
        value.flags = 0;
        BuiltinVariable_Get(instance, BuiltinVariable_Find("layer"), 0, &value);
        return value.real;
    }
    static void SetLayerVariable(CInstance* instance, double id)
    {
        RValue value;
        value.flags = 0;
        value.kind = VALUE_REAL;
        value.real = id;
        BuiltinVariable_Set(instance, BuiltinVariable_Find("layer"), 0, &value);
    }
    // Whether the instance stands on the layer, as its flag, its layer id,
    // the room's map and the layer's list all say.
    static void ExpectOn(CInstance* instance, const CRoomLayer* layer)
    {
        ASSERT_NE(instance, nullptr);
        ASSERT_NE(layer, nullptr);
        EXPECT_TRUE(instance->HasFlag(kInstFlagOnLayer));
        EXPECT_EQ(instance->m_layerID, layer->id);
        EXPECT_EQ(RoomLayers_InstanceLayerId(g_CurrentRoom, instance->i_id), layer->id);
        const std::vector<int32_t> members = Members(layer);
        EXPECT_EQ(std::count(members.begin(), members.end(), instance->i_id), 1);
        EXPECT_EQ(instance->i_depth, static_cast<float>(layer->depth));
    }

    NoLayerFlowCode m_code;
};

TEST_F(RoomFlowTest, PlacedInstancesStandOnTheLayerOfTheirElement)
{
    CRoomLayer* actors = Named("Actors");
    CRoomLayer* front = Named("Front");
    ExpectOn(Instance_FindById(100001), actors);
    ExpectOn(Instance_FindById(kCarriedId), actors);
    ExpectOn(Instance_FindById(100003), front);
    EXPECT_EQ(Members(actors), (std::vector<int32_t>{100001, kCarriedId})) << "the data's order, 100009's element gone";
    EXPECT_EQ(LayerVariable(Instance_FindById(100003)), 11.0);

    // No element: a layer made for the object's depth, which the layer
    // variable does not name.
    CInstance* loose = Instance_FindById(100004);
    ASSERT_NE(loose, nullptr);
    const CRoomLayer* own = RoomLayers_LayerById(g_CurrentRoom, loose->m_layerID);
    ASSERT_NE(own, nullptr);
    EXPECT_TRUE(own->dynamic);
    EXPECT_EQ(own->depth, 60);
    EXPECT_EQ(LayerVariable(loose), -1.0);
    EXPECT_NE(Named("Ground"), nullptr) << "a layer without instances stays";
}

TEST_F(RoomFlowTest, AnElementWithoutInstanceIsRemovedAtStart)
{
    EXPECT_EQ(RoomLayers_InstanceLayerId(g_CurrentRoom, kUnplacedId), -1);
    EXPECT_EQ(Named("Actors")->elements.count, 2);
    // The definition keeps it: the next visit starts from the same data.
    EXPECT_EQ(RoomLayers_InstanceLayerId(Room_Get(0), kUnplacedId), 10);
}

TEST_F(RoomFlowTest, ACarriedInstanceEntersOnTheLayerOfItsLayersName)
{
    CInstance* carried = Instance_FindById(kCarriedId);
    GoTo(1);
    ASSERT_EQ(Instance_FindById(kCarriedId), carried);
    ExpectOn(carried, Named("Actors"));
    EXPECT_EQ(LayerVariable(carried), 20.0);
    EXPECT_EQ(Members(Named("Actors")), (std::vector<int32_t>{kCarriedId, 100201}));

    // It moves itself to "Walkers"; the next room has no such layer and
    // makes one (named, not dynamic) at its depth.
    SetLayerVariable(carried, 21.0);
    ExpectOn(carried, Named("Walkers"));
    GoTo(2);
    CRoomLayer* made = Named("Walkers");
    ExpectOn(carried, made);
    EXPECT_FALSE(made->dynamic);
    EXPECT_EQ(made->depth, 7);
    EXPECT_EQ(LayerVariable(carried), static_cast<double>(made->id));

    // Back in the room that places it: its own element there follows it
    // onto the layer of its name.
    GoTo(0);
    ASSERT_EQ(Instance_FindById(kCarriedId), carried);
    ExpectOn(carried, Named("Walkers"));
    EXPECT_EQ(Members(Named("Actors")), (std::vector<int32_t>{100001}));
}

} // namespace
