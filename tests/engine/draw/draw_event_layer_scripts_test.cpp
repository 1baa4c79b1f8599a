// A layer's begin and end scripts around the instances' Pre Draw events:
// method values stored on the layer run before and after the layer's
// instances, and a layer without scripts runs none.
#include <string>
#include <vector>

#include "engine/draw/draw_events.h"
#include "engine/layers/layer_elements.h"
#include "engine/layers/room_layers.h"
#include "engine/vm/entry_points.h"
#include "tests/engine/runner/event_fixture.h"

namespace {

std::vector<std::string>* g_scriptLog = nullptr;

RValue* BeginScript(CInstance*, CInstance*, RValue* result, int32_t, RValue**)
{
    g_scriptLog->push_back("begin");
    return result;
}

RValue* EndScript(CInstance*, CInstance*, RValue* result, int32_t, RValue**)
{
    g_scriptLog->push_back("end");
    return result;
}

class DrawEventLayerScriptsTest : public EventTest {
protected:
    void SetUp() override
    {
        EventTest::SetUp();
        RValue_SetMethodMaker(&RValue_MakeMethod);
        g_scriptLog = &m_scripts;
        AddObject(0);
        AddEvent(0, kEventDrawType, kDrawPre, [this](CInstance*, CInstance*) { m_scripts.push_back("event"); });
        Prepare();
    }
    void TearDown() override
    {
        RoomLayers_ClearRoom(room());
        for (CInstance* instance = m_room->m_Active.m_pFirst; instance != nullptr; instance = instance->m_pNext) {
            instance->m_pObject = nullptr;
            GC_RemoveRoot(instance);
        }
        RValue_SetMethodMaker(nullptr);
        g_scriptLog = nullptr;
        EventTest::TearDown();
    }
    CRoom* room() { return m_room.get(); }

    std::vector<std::string> m_scripts;
};

TEST_F(DrawEventLayerScriptsTest, BeginAndEndScriptsRunAroundTheLayersInstances)
{
    for (const bool withScripts : {false, true}) {
        SCOPED_TRACE(withScripts ? "with scripts" : "without");
        RoomLayers_ClearRoom(room());
        RoomLayerIdMap_Init(&room()->m_layers.layerIdMap);
        RoomElementIdMap_Init(&room()->m_layers.elementIdMap);
        RoomInstanceElementMap_Init(&room()->m_layers.instanceIdMap);
        if (m_room->m_Active.m_pFirst == nullptr)
            NewInstance(0);
        CInstance* instance = m_room->m_Active.m_pFirst;
        instance->m_Instflags &= ~kInstFlagOnLayer;
        instance->m_layerID = -1;
        CRoomLayer* layer = RoomLayers_CreateLayer(room(), 0, "scripted");
        CRoomLayerInstanceElement* element = InstanceElementPool_Take();
        element->instanceId = instance->i_id;
        RoomLayers_AddElementToLayer(room(), layer, element, true);
        if (withScripts) {
            RValue begin;
            RValue_InitMethod(&begin, &BeginScript, nullptr);
            layer->SetBeginScript(&begin);
            RValue end;
            RValue_InitMethod(&end, &EndScript, nullptr);
            layer->SetEndScript(&end);
        }
        m_scripts.clear();
        DrawEvent_FirePreDraw(CullRectangle{}, kEventDrawType, kDrawPre, false);
        const std::vector<std::string> want =
            withScripts ? std::vector<std::string>{"begin", "event", "end"} : std::vector<std::string>{"event"};
        EXPECT_EQ(m_scripts, want);
    }
}

} // namespace
