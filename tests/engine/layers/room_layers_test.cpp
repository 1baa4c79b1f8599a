// Instances on room layers: placement (by layer id, by truncated depth on
// dynamic layers, never on a data layer of that depth), adding twice, the
// integrity report, depth changes that carry a lone instance's layer, merge
// it into another dynamic layer or move the instance, layer depth changes
// among equal depths, the three runs of a merge, and re-ordering by
// activation.
#include <cstdarg>
#include <cstdio>
#include <map>

#include "engine/layers/layer_elements.h"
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

    // An instance of the room on no layer yet.
    CInstance* At(float depth)
    {
        CInstance* instance = NewInstance(0);
        instance->i_depth = depth;
        return instance;
    }
    CInstance* PlacedAt(float depth)
    {
        CInstance* instance = At(depth);
        RoomLayers_PlaceInstance(room(), instance);
        return instance;
    }
    // A deactivated instance, moved to the room's deactivated list.
    CInstance* Deactivated(CInstance* instance)
    {
        m_room->m_Active.Remove(instance);
        instance->m_Instflags |= kInstFlagDeactivated | kInstFlagOnDeactivatedList;
        m_room->m_Deactive.Append(instance);
        return instance;
    }
    // A layer as room data or layer_create makes it: not dynamic.
    CRoomLayer* DataLayer(int32_t depth, const char* name = nullptr)
    {
        return RoomLayers_CreateLayer(room(), depth, name);
    }
    CRoomLayerSpriteElement* Sprite(CRoomLayer* layer)
    {
        CRoomLayerSpriteElement* element = SpriteElementPool_Take();
        RoomLayers_AddElementToLayer(room(), layer, element, false);
        return element;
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
    // A layer's elements head to tail: instance ids, "s" for a sprite.
    static std::string Members(const CRoomLayer* layer)
    {
        std::string out;
        for (const CRoomLayerElement* e = layer->elements.head; e != nullptr; e = e->next) {
            if (!out.empty())
                out += ' ';
            if (e->kind == kLayerElementInstance)
                out += std::to_string(static_cast<const CRoomLayerInstanceElement*>(e)->instanceId);
            else
                out += "s" + std::to_string(e->id);
        }
        return out;
    }
    CRoomLayer* LayerOf(const CInstance* instance) { return RoomLayers_LayerById(room(), instance->m_layerID); }

    LineConsole m_console;
    tagIConsole* m_savedConsole = nullptr;
};

TEST_F(RoomLayersTest, PlacementChoosesTheNamedLayerElseADynamicLayerOfTheTruncatedDepth)
{
    struct Case {
        const char* what;
        float depth;
        bool byLayerId;      // the instance's layer id names the data layer at 100
        const char* layers;  // after placing
        int32_t layerDepth;
        bool dynamic;
    };
    const Case cases[] = {
        {"150.7 between 100 and 200: a new layer at 150", 150.7f, false, "100 150d 200d ", 150, true},
        {"-0.5 truncates to 0", -0.5f, false, "0d 100 200d ", 0, true},
        {"a data layer of the depth is not used", 100.0f, false, "100 100d 200d ", 100, true},
        {"a dynamic layer of the depth is joined", 200.9f, false, "100 200d ", 200, true},
        {"the layer of its layer id, whatever its depth", 5.0f, true, "100 200d ", 100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RoomLayers_FreeAll();
        CRoomLayer* data = DataLayer(100);
        RoomLayers_CreateDynamicLayer(room(), 200);
        CInstance* instance = At(c.depth);
        if (c.byLayerId)
            instance->m_layerID = data->id;
        RoomLayers_PlaceInstance(room(), instance);
        EXPECT_EQ(Layers(), c.layers);
        ASSERT_NE(LayerOf(instance), nullptr);
        EXPECT_EQ(LayerOf(instance)->depth, c.layerDepth);
        EXPECT_EQ(LayerOf(instance)->dynamic, c.dynamic);
        EXPECT_EQ(instance->i_depth, static_cast<float>(c.layerDepth)) << "the instance takes the layer's depth";
        EXPECT_TRUE(instance->HasFlag(kInstFlagOnLayer));
        EXPECT_EQ(RoomLayers_InstanceLayerId(room(), instance->i_id), instance->m_layerID);
        instance->m_Instflags &= ~kInstFlagOnLayer;
    }
    EXPECT_EQ(RoomLayers_InstanceLayerId(nullptr, 1), -1);
}

TEST_F(RoomLayersTest, AddingTwiceChangesNothingAndSpeaksOnlyForABoundElement)
{
    CInstance* instance = PlacedAt(5);
    CRoomLayer* layer = LayerOf(instance);
    RoomLayers_AddInstanceToLayer(room(), layer, instance);
    EXPECT_EQ(m_console.text, "") << "an instance on a layer is left as it is";
    instance->m_Instflags &= ~kInstFlagOnLayer;
    RoomLayers_AddInstanceToLayer(room(), layer, instance);
    EXPECT_EQ(m_console.text, "Attempting to add instance " + std::to_string(instance->i_id) + " multiple times to a layer\n");
    EXPECT_EQ(layer->elements.count, 1);
    EXPECT_FALSE(instance->HasFlag(kInstFlagOnLayer));
}

TEST_F(RoomLayersTest, RemovingFromTheWrongLayerReportsAndKeepsEverything)
{
    CInstance* instance = PlacedAt(5);
    CRoomLayer* other = DataLayer(9);
    RoomLayers_RemoveInstanceFromLayer(room(), other, instance);
    EXPECT_EQ(m_console.text, "Layer system integrity compromised, instance " + std::to_string(instance->i_id) +
                                  " not on layer " + std::to_string(other->id) + "\n");
    EXPECT_TRUE(instance->HasFlag(kInstFlagOnLayer));
    EXPECT_EQ(LayerOf(instance)->elements.count, 1);
    RoomLayers_RemoveInstance(room(), instance);
    EXPECT_EQ(instance->m_layerID, -1);
    EXPECT_EQ(Layers(), "9 ") << "the emptied dynamic layer went, the data layer stays";
}

TEST_F(RoomLayersTest, AReusedElementFollowsTheInstanceToTheGivenLayer)
{
    // An element made for the instance (as room data makes it) on one layer;
    // the instance joins another (a carried instance by its layer's name).
    CRoomLayer* data = DataLayer(1, "Actors");
    CRoomLayer* named = DataLayer(2, "Walkers");
    CInstance* instance = At(0);
    CRoomLayerInstanceElement* element = InstanceElementPool_Take();
    element->instanceId = instance->i_id;
    RoomLayers_AddElementToLayer(room(), data, element, false);
    RoomLayers_AddInstanceToLayer(room(), named, instance);
    EXPECT_EQ(element->instance, instance);
    EXPECT_EQ(element->layer, named);
    EXPECT_EQ(data->elements.count, 0);
    EXPECT_EQ(named->elements.count, 1);
    EXPECT_EQ(RoomLayers_InstanceLayerId(room(), instance->i_id), named->id);
    CRoomLayer* found = nullptr;
    EXPECT_EQ(RoomLayers_ElementById(room(), element->id, &found), element);
    EXPECT_EQ(found, named);
}

TEST_F(RoomLayersTest, DepthChangesCarryMergeOrMove)
{
    struct Case {
        const char* what;
        float from;
        float to;
        const char* setup;     // other layers: "d10" a dynamic layer at 10 with an instance, "data" the mover
                               // starts on a data layer, "shared" another instance on the mover's layer
        bool sameLayer;        // the mover's layer kept its id
        const char* layers;
    };
    const Case cases[] = {
        {"a small step carries the layer", 0, 10, "", true, "10d "},
        {"a small step up carries it too", 0, -19.5f, "", true, "-19d "},
        {"meeting a dynamic layer merges into it", 0, 10, "d10", false, "10d "},
        {"a jump of 20 or more moves the instance", 0, 30, "", false, "30d "},
        {"a jump onto an existing layer joins it", 0, 30, "d10", false, "10d 30d "},
        {"a fraction that truncates to the same depth: nothing", 0, 0.9f, "", true, "0d "},
        {"from a data layer by 1: a dynamic layer; the data layer stays", 40, 41, "data", false, "40 41d "},
        {"a shared dynamic layer stays; the instance moves", 0, 5, "shared", false, "0d 5d "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RoomLayers_FreeAll();
        const std::string setup = c.setup;
        CInstance* mover = At(c.from);
        if (setup == "data")
            RoomLayers_AddInstanceToLayer(room(), DataLayer(static_cast<int32_t>(c.from)), mover);
        else
            RoomLayers_PlaceInstance(room(), mover);
        if (setup == "shared")
            PlacedAt(c.from);
        CInstance* other = setup == "d10" ? PlacedAt(10) : nullptr;
        const int32_t before = mover->m_layerID;
        mover->i_depth = c.to;
        RoomLayers_InstanceDepthChanged(room(), mover);
        EXPECT_EQ(Layers(), c.layers);
        EXPECT_EQ(mover->m_layerID == before, c.sameLayer);
        EXPECT_EQ(LayerOf(mover)->depth, RoomLayers_TruncatedDepth(c.to));
        if (other != nullptr && c.to == 10) {
            EXPECT_EQ(mover->m_layerID, other->m_layerID) << "the existing layer stays";
            EXPECT_EQ(LayerOf(mover)->elements.count, 2);
        }
        for (CInstance* gone : {mover, other}) {
            if (gone != nullptr)
                gone->m_Instflags &= ~kInstFlagOnLayer;
        }
    }
}

TEST_F(RoomLayersTest, LayerDepthChangesGoAfterOrBeforeEqualLayers)
{
    CRoomLayer* shallow = DataLayer(0);
    DataLayer(5, "a");
    DataLayer(5, "b");
    CRoomLayer* deep = DataLayer(10);
    RoomLayers_SetLayerDepth(room(), shallow, 5, false);
    EXPECT_STREQ(RoomLayers_State(room())->head->name, "a");
    EXPECT_EQ(deep->previous, shallow) << "moving down: after both";
    RoomLayers_SetLayerDepth(room(), deep, 5, false);
    EXPECT_EQ(RoomLayers_State(room())->head, deep) << "moving up: before all three";
    EXPECT_EQ(Layers(), "5 5 5 5 ");
    RoomLayers_SetLayerDepth(room(), deep, 5, true);
    EXPECT_EQ(RoomLayers_State(room())->head, deep) << "the same depth: nothing";
}

TEST_F(RoomLayersTest, AMergeKeepsEachRunInItsPlace)
{
    // L (moving) holds active instances a1 a2, a sprite, a deactivated d1;
    // the target T is one of three shapes.
    struct Case {
        const char* what;
        bool targetActive;       // T holds an active instance b1 first
        bool targetSprite;       // then a sprite
        bool targetDeactivated;  // then a deactivated instance e1
        const char* expected;    // names, head to tail
    };
    const Case cases[] = {
        {"T with every run", true, true, true, "a1 a2 b1 S TS d1 e1"},
        {"T without active instances", false, true, true, "a1 a2 S TS d1 e1"},
        {"T without deactivated instances", true, true, false, "a1 a2 b1 S TS d1"},
        {"an empty T", false, false, false, "a1 a2 S d1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RoomLayers_FreeAll();
        std::map<intptr_t, std::string> names;  // instance id, or minus a sprite's element id
        CRoomLayer* target = RoomLayers_CreateDynamicLayer(room(), 10);
        CRoomLayer* moving = RoomLayers_CreateDynamicLayer(room(), 0);
        const int32_t targetId = target->id;
        auto name = [&](CInstance* instance, const char* as) { names[instance->i_id] = as; };
        // Deactivated ones first (they go to the tail), then the sprite, then
        // the active ones (each pushed at the head).
        CInstance* d1 = Deactivated(At(0));
        RoomLayers_AddInstanceToLayer(room(), moving, d1);
        name(d1, "d1");
        names[-Sprite(moving)->id] = "S";
        for (const char* as : {"a2", "a1"}) {
            CInstance* a = At(0);
            RoomLayers_AddInstanceToLayer(room(), moving, a);
            name(a, as);
        }
        if (c.targetDeactivated) {
            CInstance* e1 = Deactivated(At(10));
            RoomLayers_AddInstanceToLayer(room(), target, e1);
            name(e1, "e1");
        }
        if (c.targetSprite)
            names[-Sprite(target)->id] = "TS";
        if (c.targetActive) {
            CInstance* b1 = At(10);
            RoomLayers_AddInstanceToLayer(room(), target, b1);
            name(b1, "b1");
        }
        const int32_t count = target->elements.count + moving->elements.count;
        RoomLayers_SetLayerDepth(room(), moving, 10, true);
        ASSERT_EQ(RoomLayers_State(room())->count, 1) << "the moved layer is gone";
        ASSERT_EQ(RoomLayers_LayerById(room(), targetId), target);
        std::string order;
        for (const CRoomLayerElement* e = target->elements.head; e != nullptr; e = e->next) {
            const intptr_t key = e->kind == kLayerElementInstance
                                     ? static_cast<const CRoomLayerInstanceElement*>(e)->instanceId
                                     : -e->id;
            order += (order.empty() ? "" : " ") + names.at(key);
            EXPECT_EQ(e->layer, target);
            if (e->kind == kLayerElementInstance) {
                EXPECT_EQ(static_cast<const CRoomLayerInstanceElement*>(e)->instance->m_layerID, targetId);
            }
        }
        EXPECT_EQ(order, c.expected);
        EXPECT_EQ(target->elements.count, count);
        for (RoomInstanceList* list : {&m_room->m_Active, &m_room->m_Deactive}) {
            for (CInstance* i = list->m_pFirst; i != nullptr; i = i->m_pNext)
                i->m_Instflags &= ~kInstFlagOnLayer;
        }
    }
}

TEST_F(RoomLayersTest, ReorderingFollowsActivation)
{
    CInstance* a = PlacedAt(3);
    CInstance* b = PlacedAt(3);
    CRoomLayer* layer = LayerOf(a);
    const std::string aId = std::to_string(a->i_id);
    const std::string bId = std::to_string(b->i_id);
    const std::string s = "s" + std::to_string(Sprite(layer)->id);
    EXPECT_EQ(Members(layer), bId + " " + aId + " " + s);
    b->m_Instflags |= kInstFlagDeactivated;
    RoomLayers_ReorderInstance(room(), b);
    EXPECT_EQ(Members(layer), aId + " " + s + " " + bId) << "deactivated: the tail";
    b->m_Instflags &= ~kInstFlagDeactivated;
    RoomLayers_ReorderInstance(room(), b);
    EXPECT_EQ(Members(layer), bId + " " + aId + " " + s) << "active: the head";
    CInstance* off = At(3);
    RoomLayers_ReorderInstance(room(), off);
    EXPECT_EQ(layer->elements.count, 3) << "an instance on no layer: nothing";
}

TEST_F(RoomLayersTest, RunTimeLayerIdsRiseAboveEveryDataId)
{
    const int32_t savedMax = g_MaxDataLayerId;
    g_MaxDataLayerId = std::max(g_LastRuntimeLayerId, g_MaxDataLayerId) + 1000;
    const int32_t first = RoomLayers_CreateDynamicLayer(room(), 1)->id;
    const int32_t second = DataLayer(2)->id;
    EXPECT_EQ(first, g_MaxDataLayerId + 1);
    EXPECT_EQ(second, first + 1);
    g_MaxDataLayerId = savedMax;
}

} // namespace
