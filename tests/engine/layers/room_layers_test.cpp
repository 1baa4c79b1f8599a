// Instances on room layers: placement by truncated depth on dynamic layers
// (between data layers, -0.5 to 0), adding twice, depth changes that carry
// a lone instance's layer, merge it, or move the instance; layer depth
// changes among equals; activation order; and the flush that brings a
// room's layers in line with its instance lists.
#include <cstdarg>
#include <cstdio>

#include "engine/layers/room_layers.h"
#include "engine/platform/console.h"
#include "tests/engine/runner/event_fixture.h"

namespace {

class LineConsole final : public tagIConsole {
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

class RoomLayersTest : public EventTest {
protected:
    void SetUp() override
    {
        EventTest::SetUp();
        AddObject(0);
        Prepare();
        m_savedConsole = DebugConsole;
        DebugConsole = &m_console;
    }

    void TearDown() override
    {
        DebugConsole = m_savedConsole;
        RoomLayers_FreeAll();
        for (RoomInstanceList* list : {&m_room->m_Active, &m_room->m_Deactive}) {
            for (CInstance* instance = list->m_pFirst; instance != nullptr; instance = instance->m_pNext) {
                instance->m_pObject = nullptr;
                GC_RemoveRoot(instance);
            }
        }
        EventTest::TearDown();
    }

    CInstance* At(float depth)
    {
        CInstance* instance = NewInstance(0);
        instance->i_depth = depth;
        return instance;
    }
    // A layer as room data makes it: not dynamic.
    CRoomLayer* DataLayer(int32_t depth)
    {
        CRoomLayer* layer = RoomLayers_CreateDynamicLayer(room(), depth);
        layer->dynamic = false;
        return layer;
    }
    CRoom* room() { return m_room.get(); }
    // The layer list as "depth[d]" entries (d for dynamic), head to tail.
    std::string Layers()
    {
        std::string out;
        for (CRoomLayer* layer = RoomLayers_State(room())->head; layer != nullptr; layer = layer->next)
            out += std::to_string(layer->depth) + (layer->dynamic ? "d " : " ");
        return out;
    }
    // A layer's elements as instance ids, head to tail.
    static std::vector<int32_t> Members(const CRoomLayer* layer)
    {
        std::vector<int32_t> ids;
        for (CRoomLayerElement* e = layer->elements.head; e != nullptr; e = e->next)
            ids.push_back(static_cast<CRoomLayerInstanceElement*>(e)->instanceId);
        return ids;
    }
    CRoomLayer* LayerOf(const CInstance* instance) { return RoomLayers_LayerById(room(), instance->m_layerID); }

    LineConsole m_console;
    tagIConsole* m_savedConsole = nullptr;
};

TEST_F(RoomLayersTest, InstancesGoOnDynamicLayersOfTheirTruncatedDepth)
{
    DataLayer(100);
    RoomLayers_CreateDynamicLayer(room(), 200);
    CInstance* between = At(150.7f);
    RoomLayers_PlaceInstance(room(), between);
    EXPECT_EQ(Layers(), "100 150d 200d ");
    EXPECT_EQ(between->i_depth, 150.0f);
    EXPECT_TRUE(between->HasFlag(kInstFlagOnLayer));
    CInstance* nearZero = At(-0.5f);
    RoomLayers_PlaceInstance(room(), nearZero);
    EXPECT_EQ(LayerOf(nearZero)->depth, 0);
    CInstance* data = At(100.0f);
    RoomLayers_PlaceInstance(room(), data);
    EXPECT_TRUE(LayerOf(data)->dynamic) << "a data layer of that depth is not used";
    EXPECT_EQ(Layers(), "0d 100 100d 150d 200d ");
    EXPECT_EQ(RoomLayers_InstanceLayerId(room(), between->i_id), between->m_layerID);
    EXPECT_EQ(RoomLayers_InstanceLayerId(nullptr, between->i_id), -1);
    EXPECT_EQ(RoomLayers_LayerById(nullptr, between->m_layerID), nullptr);
}

TEST_F(RoomLayersTest, RunTimeLayerIdsRiseAboveEveryDataId)
{
    g_MaxDataLayerId = 500;
    const int32_t first = RoomLayers_CreateDynamicLayer(room(), 1)->id;
    const int32_t second = RoomLayers_CreateDynamicLayer(room(), 2)->id;
    EXPECT_EQ(first, 501);
    EXPECT_EQ(second, 502);
}

TEST_F(RoomLayersTest, AddingTwiceChangesNothingAndSpeaksOnlyForABoundElement)
{
    CInstance* instance = At(5);
    RoomLayers_PlaceInstance(room(), instance);
    CRoomLayer* layer = LayerOf(instance);
    RoomLayers_AddInstanceToLayer(room(), layer, instance);
    EXPECT_EQ(m_console.text, "");
    instance->m_Instflags &= ~kInstFlagOnLayer;
    RoomLayers_AddInstanceToLayer(room(), layer, instance);
    EXPECT_EQ(m_console.text, "Attempting to add instance " + std::to_string(instance->i_id) + " multiple times to a layer\n");
    EXPECT_EQ(layer->elements.count, 1);
    EXPECT_FALSE(instance->HasFlag(kInstFlagOnLayer));
}

TEST_F(RoomLayersTest, DepthChangesCarryMergeOrMove)
{
    struct Case {
        const char* what;
        float newDepth;
        bool otherAtTen;  // a dynamic layer at 10 holding another instance
        bool sameLayer;   // the instance's layer kept its id
        const char* layers;
    };
    const Case cases[] = {
        {"a small step carries the layer", 10, false, true, "10d "},
        {"meeting a dynamic layer merges into it", 10, true, false, "10d "},
        {"a jump of 20 or more moves the instance", 30, false, false, "30d "},
        {"a jump onto an existing layer joins it", 30, true, false, "10d 30d "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RoomLayers_FreeAll();
        CInstance* mover = At(0);
        RoomLayers_PlaceInstance(room(), mover);
        const int32_t before = mover->m_layerID;
        CInstance* other = nullptr;
        if (c.otherAtTen) {
            other = At(10);
            RoomLayers_PlaceInstance(room(), other);
        }
        mover->i_depth = c.newDepth;
        RoomLayers_InstanceDepthChanged(room(), mover);
        EXPECT_EQ(Layers(), c.layers);
        EXPECT_EQ(mover->m_layerID == before, c.sameLayer);
        EXPECT_EQ(LayerOf(mover)->depth, static_cast<int32_t>(c.newDepth));
        if (other != nullptr && c.newDepth == 10) {
            EXPECT_EQ(mover->m_layerID, other->m_layerID) << "the existing layer stays";
            EXPECT_EQ(LayerOf(mover)->elements.count, 2);
        }
        EXPECT_EQ(RoomLayers_LayerById(room(), before) != nullptr, c.sameLayer) << "a left or merged layer is gone";
    }
}

TEST_F(RoomLayersTest, AnInstanceLeavesADataLayerWhichStaysEmpty)
{
    CRoomLayer* data = DataLayer(40);
    CInstance* instance = At(40);
    RoomLayers_AddInstanceToLayer(room(), data, instance);
    instance->i_depth = 41;
    RoomLayers_InstanceDepthChanged(room(), instance);
    EXPECT_EQ(Layers(), "40 41d ");
    EXPECT_EQ(data->elements.count, 0);
}

TEST_F(RoomLayersTest, LayerDepthChangesGoAfterOrBeforeEqualLayers)
{
    CRoomLayer* shallow = DataLayer(0);
    DataLayer(5)->name = "a";
    DataLayer(5)->name = "b";
    CRoomLayer* deep = DataLayer(10);
    RoomLayers_SetLayerDepth(room(), shallow, 5, false);
    EXPECT_EQ(RoomLayers_State(room())->head->name, std::string("a"));
    EXPECT_EQ(deep->previous, shallow) << "moving down: after both";
    RoomLayers_SetLayerDepth(room(), deep, 5, false);
    EXPECT_EQ(RoomLayers_State(room())->head, deep) << "moving up: before all three";
    EXPECT_EQ(Layers(), "5 5 5 5 ");
}

TEST_F(RoomLayersTest, TheFlushFollowsTheRoomsInstanceLists)
{
    CInstance* a = At(3);
    CInstance* b = At(3);
    CInstance* c = At(-8);
    RoomLayers_SyncRoom(room());
    EXPECT_EQ(Layers(), "-8d 3d ");
    CRoomLayer* three = LayerOf(a);
    EXPECT_EQ(Members(three), (std::vector<int32_t>{b->i_id, a->i_id}));
    EXPECT_EQ(a->m_layerID, b->m_layerID);

    // b is deactivated: its element goes to the tail; back again: the head.
    m_room->m_Active.Remove(b);
    b->m_Instflags |= kInstFlagDeactivated | kInstFlagOnDeactivatedList;
    m_room->m_Deactive.Append(b);
    RoomLayers_SyncRoom(room());
    EXPECT_EQ(Members(three), (std::vector<int32_t>{a->i_id, b->i_id}));
    m_room->m_Deactive.Remove(b);
    b->m_Instflags &= ~(kInstFlagDeactivated | kInstFlagOnDeactivatedList);
    m_room->m_Active.Append(b);
    RoomLayers_SyncRoom(room());
    EXPECT_EQ(Members(three), (std::vector<int32_t>{b->i_id, a->i_id}));

    // c changes depth; a leaves the room (its element goes, a is not read).
    c->i_depth = 2;
    m_room->m_Active.Remove(a);
    const int32_t aId = a->i_id;
    a->m_pObject = nullptr;
    GC_RemoveRoot(a);
    RoomLayers_SyncRoom(room());
    EXPECT_EQ(Layers(), "2d 3d ");
    EXPECT_EQ(Members(three), (std::vector<int32_t>{b->i_id}));
    EXPECT_EQ(RoomLayers_InstanceLayerId(room(), aId), -1);
    RoomLayers_SyncRoom(room());
    EXPECT_EQ(Layers(), "2d 3d ") << "a second flush changes nothing";
}

TEST_F(RoomLayersTest, ARoomsLayersGoWithTheRoom)
{
    auto other = std::make_unique<CRoom>();
    RoomLayers_CreateDynamicLayer(other.get(), 4);
    EXPECT_NE(RoomLayers_State(other.get())->head, nullptr);
    CRoom* const gone = other.get();
    other.reset();
    auto again = std::make_unique<CRoom>();
    if (again.get() == gone) {
        EXPECT_EQ(RoomLayers_State(again.get())->head, nullptr) << "a new room at the old address starts empty";
    }
    EXPECT_EQ(RoomLayers_CreateDynamicLayer(nullptr, 1), nullptr);
}

} // namespace
