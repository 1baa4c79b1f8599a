// A saved game loaded while the layer system is installed: every instance of
// the restored current room stands on one of that room's layers, its layer
// id and on-layer bit agreeing with the element that holds it.
#include "engine/layers/layers_hooks.h"
#include "engine/platform/ibuffer.h"
#include "engine/world/game_save.h"
#include "engine/world/room_layer_lookups.h"
#include "tests/engine/io/save_area_fixture.h"
#include "tests/support/saved_game_world.h"

#include <cstring>
#include <vector>

namespace {

class SavedGameLayersTest : public SaveAreaTest {
protected:
    SavedGameWorld world;

    void SetUp() override
    {
        SaveAreaTest::SetUp();
        Layers_InstallHooks();
        testing::internal::CaptureStdout();
        const bool loaded = SavedGameWorld_Load(&world, SavedGameWorld_Describe());
        if (loaded)
            SavedGameWorld_Start();
        const std::string printed = testing::internal::GetCapturedStdout();
        ASSERT_TRUE(loaded) << printed;
        ASSERT_NE(g_CurrentRoom, nullptr);
    }
    void TearDown() override
    {
        SavedGameWorld_Free();
        SaveAreaTest::TearDown();
    }
};

TEST_F(SavedGameLayersTest, LoadedInstancesStandOnTheirRoomsLayers)
{
    const int32_t slot = Buffer_Create(64, BUFFER_GROW, 1);
    ASSERT_TRUE(Game_SaveToBuffer(slot));
    Buffer_Get(slot)->m_cursor = 0;
    ASSERT_TRUE(Game_LoadFromBuffer(slot));
    testing::internal::CaptureStdout();
    const bool loaded = Run_QueuedGameLoad();
    testing::internal::GetCapturedStdout();
    Buffer_Free(slot);
    ASSERT_TRUE(loaded) << g_SaveAreaLines;

    int32_t placed = 0;
    for (CInstance* instance = g_CurrentRoom->m_Active.m_pFirst; instance != nullptr; instance = instance->m_pNext) {
        EXPECT_TRUE(instance->HasFlag(kInstFlagOnLayer)) << instance->i_id;
        const CRoomLayer* layer = RoomLayers_LayerById(g_CurrentRoom, instance->m_layerID);
        ASSERT_NE(layer, nullptr) << instance->i_id;
        bool held = false;
        for (const CRoomLayerElement* element = layer->elements.head; element != nullptr; element = element->next)
            held = held || (element->kind == kLayerElementInstance &&
                            static_cast<const CRoomLayerInstanceElement*>(element)->instance == instance);
        EXPECT_TRUE(held) << instance->i_id;
        ++placed;
    }
    EXPECT_GT(placed, 0);
}

} // namespace
