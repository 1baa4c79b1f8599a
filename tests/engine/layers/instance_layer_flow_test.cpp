// Instances on the current room's layers as the world moves them: creation
// by depth and on a layer (by id and by name, and the failures of both),
// the deferred depth and activation flushes, destruction, and the layer
// variable.
#include <cstdarg>
#include <cstdio>

#include "engine/layers/layer_elements.h"
#include "engine/layers/room_layers.h"
#include "engine/platform/console.h"
#include "engine/runtime/runtime_error.h"
#include "engine/world/instance_commands.h"
#include "engine/world/step_state.h"
#include "tests/engine/runner/event_fixture.h"

namespace {

class TextConsole final : public tagIConsole {
public:
    void Output(const char* format, ...) override
    {
        char line[512];
        va_list args;
        va_start(args, format);
        std::vsnprintf(line, sizeof line, format, args);
        va_end(args);
        text += line;
    }
    std::string text;
};

class InstanceLayerFlowTest : public EventTest {
protected:
    void SetUp() override
    {
        EventTest::SetUp();
        AddObject(0);
        Prepare();
        m_savedConsole = RunnerConsole;
        RunnerConsole = &m_console;
        Error_ClearLast();
    }

    void TearDown() override
    {
        RunnerConsole = m_savedConsole;
        for (RoomInstanceList* list : {&m_room->m_Active, &m_room->m_Deactive}) {
            for (CInstance* instance = list->m_pFirst; instance != nullptr; instance = instance->m_pNext) {
                instance->m_pObject = nullptr;
                GC_RemoveRoot(instance);
            }
        }
        g_DepthChanges.Clear();
        EventTest::TearDown();
    }

    CRoom* room() { return m_room.get(); }
    CInstance* AtDepth(int32_t depth) { return Command_CreateInstanceDepth(0, 1, 2, depth, nullptr, nullptr); }
    CRoomLayer* LayerOf(const CInstance* instance) { return RoomLayers_LayerById(room(), instance->m_layerID); }
    std::string Layers()
    {
        std::string out;
        for (CRoomLayer* layer = RoomLayers_State(room())->head; layer != nullptr; layer = layer->next)
            out += std::to_string(layer->depth) + (layer->dynamic ? "d " : " ");
        return out;
    }
    static std::vector<int32_t> Members(const CRoomLayer* layer)
    {
        std::vector<int32_t> ids;
        for (CRoomLayerElement* e = layer->elements.head; e != nullptr; e = e->next)
            ids.push_back(static_cast<CRoomLayerInstanceElement*>(e)->instanceId);
        return ids;
    }
    static RValue Real(double value)
    {
        RValue v;
        v.flags = 0;
        v.kind = VALUE_REAL;
        v.real = value;
        return v;
    }
    static double Get(CInstance* instance, const char* name)
    {
        RValue value;
        value.flags = 0;
        BuiltinVariable_Get(instance, BuiltinVariable_Find(name), 0, &value);
        return value.real;
    }
    static void Set(CInstance* instance, const char* name, double to)
    {
        const RValue value = Real(to);
        BuiltinVariable_Set(instance, BuiltinVariable_Find(name), 0, &value);
    }

    TextConsole m_console;
    tagIConsole* m_savedConsole = nullptr;
};

TEST_F(InstanceLayerFlowTest, CreationPutsTheInstanceOnItsLayer)
{
    CRoomLayer* named = RoomLayers_CreateLayer(room(), 40, "Actors");
    CInstance* byDepth = AtDepth(25);
    ASSERT_NE(byDepth, nullptr);
    EXPECT_TRUE(LayerOf(byDepth)->dynamic);
    EXPECT_EQ(Get(byDepth, "layer"), -1.0) << "a layer made for a depth is not named by the variable";

    struct Case {
        const char* what;
        std::function<CInstance*()> create;
        bool made;
        const char* console;
        const char* error;
    };
    const int32_t namedId = named->id;
    const Case cases[] = {
        {"by id", [&] { return Command_CreateInstanceLayer(0, 1, 2, namedId, nullptr, nullptr); }, true, "", ""},
        {"by name in another case",
         [] { return Command_CreateInstanceLayerByName(0, 1, 2, "aCTORS", nullptr, nullptr); }, true, "", ""},
        {"an id naming no layer",
         [] { return Command_CreateInstanceLayer(0, 1, 2, 999, nullptr, nullptr); }, false,
         "Specified layer does not exist\n", ""},
        {"a name naming no layer",
         [] { return Command_CreateInstanceLayerByName(0, 1, 2, "Nope", nullptr, nullptr); }, false, "",
         "instance_create_layer :: specified layer \"Nope\" does not exist"},
        {"no name", [] { return Command_CreateInstanceLayerByName(0, 1, 2, nullptr, nullptr, nullptr); }, false, "",
         "instance_create_layer :: specified layer \"\" does not exist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_console.text.clear();
        Error_ClearLast();
        const int32_t before = room()->m_Active.m_Count;
        CInstance* made = c.create();
        EXPECT_EQ(made != nullptr, c.made);
        EXPECT_EQ(room()->m_Active.m_Count, before + (c.made ? 1 : 0));
        EXPECT_EQ(m_console.text.find("Specified layer does not exist\n") != std::string::npos, c.console[0] != '\0');
        EXPECT_STREQ(Error_GetLastText(), c.error);
        if (made == nullptr)
            continue;
        EXPECT_EQ(LayerOf(made), named);
        EXPECT_EQ(made->i_depth, 40.0f) << "the layer's depth";
        EXPECT_EQ(Get(made, "layer"), static_cast<double>(namedId));
        EXPECT_EQ(Members(named).front(), made->i_id) << "a new instance element goes to the head";
    }
}

TEST_F(InstanceLayerFlowTest, TheDepthFlushMovesInstancesAndLayers)
{
    CInstance* alone = AtDepth(0);
    const int32_t ownLayer = alone->m_layerID;
    Set(alone, "depth", 10);
    EXPECT_EQ(Layers(), "0d ") << "nothing moves before the flush";
    UpdateActiveLists();
    EXPECT_EQ(alone->m_layerID, ownLayer) << "a lone instance carries its layer";
    EXPECT_EQ(Layers(), "10d ");

    Set(alone, "depth", 50);
    UpdateActiveLists();
    EXPECT_NE(alone->m_layerID, ownLayer) << "a jump of 20 or more leaves the layer";
    EXPECT_EQ(Layers(), "50d ");
    EXPECT_EQ(RoomLayers_LayerById(room(), ownLayer), nullptr) << "the emptied dynamic layer is gone";
}

TEST_F(InstanceLayerFlowTest, TheActivationFlushReordersTheLayersList)
{
    CInstance* a = AtDepth(5);
    CInstance* b = AtDepth(5);
    CRoomLayer* layer = LayerOf(a);
    ASSERT_EQ(Members(layer), (std::vector<int32_t>{b->i_id, a->i_id}));
    CInstance_Deactivate(b);
    UpdateActiveLists();
    EXPECT_EQ(Members(layer), (std::vector<int32_t>{a->i_id, b->i_id})) << "deactivated: to the tail";
    EXPECT_TRUE(b->HasFlag(kInstFlagOnLayer));
    CInstance_Activate(b);
    UpdateActiveLists();
    EXPECT_EQ(Members(layer), (std::vector<int32_t>{b->i_id, a->i_id})) << "active again: to the head";
}

TEST_F(InstanceLayerFlowTest, ADestroyedInstanceLeavesItsLayer)
{
    CInstance* gone = AtDepth(7);
    CInstance* stays = AtDepth(8);
    const int32_t goneId = gone->i_id;
    const int32_t goneLayer = gone->m_layerID;
    Command_DestroyInstance(gone);
    room()->ProcessPendingDestroys(false);
    EXPECT_EQ(RoomLayers_InstanceLayerId(room(), goneId), -1);
    EXPECT_EQ(RoomLayers_LayerById(room(), goneLayer), nullptr);
    EXPECT_EQ(Layers(), "8d ");
    EXPECT_TRUE(stays->HasFlag(kInstFlagOnLayer));
}

TEST_F(InstanceLayerFlowTest, TheLayerVariableMovesTheInstance)
{
    CRoomLayer* named = RoomLayers_CreateLayer(room(), 3, "Walkers");
    CInstance* instance = AtDepth(90);
    Set(instance, "layer", named->id);
    EXPECT_EQ(LayerOf(instance), named);
    EXPECT_EQ(Get(instance, "layer"), static_cast<double>(named->id));
    EXPECT_EQ(instance->i_depth, 3.0f);
    EXPECT_EQ(Layers(), "3 ") << "the emptied dynamic layer at 90 is gone";

    Set(instance, "layer", 12345);
    EXPECT_FALSE(instance->HasFlag(kInstFlagOnLayer)) << "no such layer: on none";
    EXPECT_EQ(instance->m_layerID, 12345);
    EXPECT_EQ(Get(instance, "layer"), -1.0);
    EXPECT_TRUE(named->elements.count == 0);
}

} // namespace
