// Adding, activating and removing elements and layers: the element order of
// adds, activation binding an instance (and moving it off another element),
// the emptied dynamic layer, removing a layer against clearing a room, the
// lookups and the pools the records come from and go back to.
#include <map>
#include <string>

#include "engine/layers/layer_elements.h"
#include "engine/layers/room_layers.h"
#include "engine/world/event_dispatch.h"
#include "tests/engine/runner/event_fixture.h"

namespace {

class LayerElementsTest : public EventTest {
protected:
    void SetUp() override
    {
        EventTest::SetUp();
        AddObject(0);
        AddEvent(0, EVENT_DESTROY, 0);
        AddEvent(0, EVENT_CLEANUP, 0);
        Prepare();
        RoomLayers_ResetIds();
    }

    void TearDown() override
    {
        RoomLayers_ClearRoom(room());
        RoomLayers_ResetIds();
        for (RoomInstanceList* list : {&m_room->m_Active, &m_room->m_Deactive}) {
            for (CInstance* instance = list->m_pFirst; instance != nullptr; instance = instance->m_pNext) {
                instance->m_pObject = nullptr;
                GC_RemoveRoot(instance);
            }
        }
        EventTest::TearDown();
    }

    CRoom* room() { return m_room.get(); }

    // An instance element for a new instance, named for the listing.
    CRoomLayerInstanceElement* InstanceElementFor(CInstance* instance, const std::string& letter)
    {
        CRoomLayerInstanceElement* element = InstanceElementPool_Take();
        element->instanceId = instance->i_id;
        m_names[instance->i_id] = letter;
        return element;
    }

    // A layer's elements head to tail: instances by letter, "S" sprite,
    // "T" tile, "M" tile map.
    std::string Listing(const CRoomLayer* layer)
    {
        std::string out;
        for (const CRoomLayerElement* e = layer->elements.head; e != nullptr; e = e->next) {
            if (!out.empty())
                out += ' ';
            switch (e->kind) {
            case kLayerElementInstance:
                out += m_names[static_cast<const CRoomLayerInstanceElement*>(e)->instanceId];
                break;
            case kLayerElementSprite: out += 'S'; break;
            case kLayerElementTile: out += 'T'; break;
            case kLayerElementTilemapKind: out += 'M'; break;
            default: out += '?'; break;
            }
        }
        return out;
    }

    std::map<int32_t, std::string> m_names;
};

struct AddOrderCase {
    const char* before;  // A active, B deactivated, T tile
    const char* after;
};

TEST_F(LayerElementsTest, ASpriteGoesAfterTheLeadingActiveInstances)
{
    const AddOrderCase cases[] = {
        {"A T B", "A S T B"},
        {"T", "S T"},
        {"", "S"},
    };
    for (const AddOrderCase& c : cases) {
        SCOPED_TRACE(c.before);
        CRoomLayer* layer = RoomLayers_CreateLayer(room(), 0, nullptr);
        for (const char* at = c.before; *at != '\0'; ++at) {
            if (*at == 'T') {
                RoomLayers_AddElementToLayer(room(), layer, TileElementPool_Take(), true);
            } else if (*at == 'A' || *at == 'B') {
                CInstance* instance = NewInstance(0);
                CRoomLayerInstanceElement* element = InstanceElementFor(instance, std::string(1, *at));
                if (*at == 'B') {
                    instance->m_Instflags |= kInstFlagDeactivated;
                    element->id = RoomLayers_NextElementId();
                    RoomLayers_LinkElement(room(), layer, element, true);
                    RoomLayers_ActivateElement(room(), layer, element);
                } else {
                    RoomLayers_AddElementToLayer(room(), layer, element, true);
                }
            }
        }
        const int32_t id = RoomLayers_AddElementToLayer(room(), layer, SpriteElementPool_Take(), true);
        EXPECT_EQ(Listing(layer), c.after);
        CRoomLayer* found = nullptr;
        ASSERT_NE(RoomLayers_ElementById(room(), id, &found), nullptr);
        EXPECT_EQ(found, layer);
        EXPECT_EQ(layer->elements.count, static_cast<int32_t>(std::string(c.after).size() + 1) / 2);
        RoomLayers_RemoveLayer(room(), layer->id);
    }
}

TEST_F(LayerElementsTest, ActivationBindsOnceAndMovesTheInstanceOffItsOldElement)
{
    CInstance* instance = NewInstance(0);
    CRoomLayer* first = RoomLayers_CreateLayer(room(), 10, "first");
    CRoomLayer* second = RoomLayers_CreateLayer(room(), 20, "second");
    CRoomLayerInstanceElement* old = InstanceElementFor(instance, "A");
    const int32_t oldId = RoomLayers_AddElementToLayer(room(), first, old, true);
    EXPECT_EQ(old->instance, instance);
    EXPECT_TRUE(instance->HasFlag(kInstFlagOnLayer));
    EXPECT_EQ(instance->m_layerID, first->id);
    RoomLayers_ActivateElement(room(), first, old);
    EXPECT_EQ(first->elements.count, 1) << "activating twice binds once";

    CRoomLayerInstanceElement* moved = InstanceElementFor(instance, "A");
    RoomLayers_AddElementToLayer(room(), second, moved, true);
    EXPECT_EQ(first->elements.count, 0);
    EXPECT_EQ(RoomLayers_ElementById(room(), oldId, nullptr), nullptr) << "the old element left the id map";
    EXPECT_EQ(Listing(second), "A");
    EXPECT_EQ(RoomLayers_InstanceLayerId(room(), instance->i_id), second->id);

    // An element whose instance does not exist stays unbound.
    CRoomLayerInstanceElement* orphan = InstanceElementPool_Take();
    orphan->instanceId = 999999;
    RoomLayers_AddElementToLayer(room(), second, orphan, true);
    EXPECT_FALSE(orphan->created);
    EXPECT_EQ(orphan->instance, nullptr);
}

TEST_F(LayerElementsTest, AddingAtADepthAndRemovingTheLastElementOfADynamicLayer)
{
    EXPECT_EQ(RoomLayers_AddElementAtDepth(room(), 50, nullptr, true, true), -1);
    CRoomLayerSpriteElement* sprite = SpriteElementPool_Take();
    EXPECT_EQ(RoomLayers_AddElementAtDepth(room(), 50, sprite, true, false), -1) << "no layer at 50";
    EXPECT_EQ(RoomLayers_State(room())->head, nullptr);
    for (const bool removeEmptied : {false, true}) {
        SCOPED_TRACE(removeEmptied ? "emptied layer removed" : "emptied layer kept");
        CRoomLayerElement* element = removeEmptied ? static_cast<CRoomLayerElement*>(SpriteElementPool_Take()) : sprite;
        const int32_t id = RoomLayers_AddElementAtDepth(room(), 50, element, true, true);
        ASSERT_GE(id, 0);
        CRoomLayer* layer = RoomLayers_LayerAtDepth(room(), 50, true);
        ASSERT_NE(layer, nullptr);
        EXPECT_TRUE(layer->dynamic);
        EXPECT_TRUE(element->created);
        const int32_t layerId = layer->id;
        RoomLayers_RemoveElement(room(), id, removeEmptied, false);
        EXPECT_EQ(RoomLayers_ElementById(room(), id, nullptr), nullptr);
        EXPECT_EQ(RoomLayers_LayerById(room(), layerId) != nullptr, !removeEmptied);
    }
}

struct TakeDownCase {
    const char* name;
    bool removeLayer;  // else clear the room
    bool destroyed;
};

TEST_F(LayerElementsTest, RemovingALayerDestroysItsInstancesClearingARoomDoesNot)
{
    const TakeDownCase cases[] = {
        {"remove the layer", true, true},
        {"clear the room", false, false},
    };
    for (const TakeDownCase& c : cases) {
        SCOPED_TRACE(c.name);
        const RoomLayerPoolStats layersBefore = LayerPool_Stats();
        const RoomLayerPoolStats instancesBefore = ElementPool_Stats(kLayerElementInstance);
        CInstance* a = NewInstance(0);
        CInstance* b = NewInstance(0);
        CRoomLayer* layer = RoomLayers_CreateLayer(room(), 0, "things");
        RoomLayers_AddElementToLayer(room(), layer, InstanceElementFor(a, "A"), true);
        RoomLayers_AddElementToLayer(room(), layer, InstanceElementFor(b, "B"), true);
        RoomLayers_AddElementToLayer(room(), layer, TilemapElementPool_Take(), true);
        TakeLog();
        if (c.removeLayer)
            RoomLayers_RemoveLayer(room(), layer->id);
        else
            RoomLayers_ClearRoom(room());
        const std::vector<std::string> destroyed = {Line(EVENT_DESTROY, 0, b->i_id, 0), Line(EVENT_CLEANUP, 0, b->i_id, 0),
                                                    Line(EVENT_DESTROY, 0, a->i_id, 0), Line(EVENT_CLEANUP, 0, a->i_id, 0)};
        EXPECT_EQ(TakeLog(), c.destroyed ? destroyed : std::vector<std::string>{});
        for (CInstance* instance : {a, b}) {
            EXPECT_EQ(instance->HasFlag(kInstFlagDeleted), c.destroyed);
            EXPECT_FALSE(instance->HasFlag(kInstFlagOnLayer));
            EXPECT_EQ(instance->m_layerID, -1);
            EXPECT_EQ(RoomLayers_InstanceLayerId(room(), instance->i_id), -1);
        }
        EXPECT_EQ(RoomLayers_State(room())->head, nullptr);
        EXPECT_EQ(LayerPool_Stats().freeCount - layersBefore.freeCount,
                  static_cast<int32_t>(LayerPool_Stats().made - layersBefore.made))
            << "the layer is back in its pool";
        EXPECT_EQ(ElementPool_Stats(kLayerElementInstance).freeCount - instancesBefore.freeCount,
                  static_cast<int32_t>(ElementPool_Stats(kLayerElementInstance).made - instancesBefore.made));
        // A cleared room's maps are set up again before use.
        RoomLayerIdMap_Init(&room()->m_layers.layerIdMap);
        RoomElementIdMap_Init(&room()->m_layers.elementIdMap);
        RoomInstanceElementMap_Init(&room()->m_layers.instanceIdMap);
    }
}

TEST_F(LayerElementsTest, ARemovalReachedAgainWhileTheLayerGoesDoesNothing)
{
    CInstance* a = NewInstance(0);
    CRoomLayer* layer = RoomLayers_CreateLayer(room(), 0, "things");
    const int32_t layerId = layer->id;
    RoomLayers_AddElementToLayer(room(), layer, InstanceElementFor(a, "A"), true);
    RoomLayers_AddElementToLayer(room(), layer, SpriteElementPool_Take(), true);
    int32_t reached = 0;
    AddEvent(0, EVENT_DESTROY, 0, [&](CInstance*, CInstance*) {
        ++reached;
        RoomLayers_RemoveLayer(room(), layerId);
    });
    RoomLayers_RemoveLayer(room(), layerId);
    EXPECT_EQ(reached, 1);
    EXPECT_EQ(RoomLayers_LayerById(room(), layerId), nullptr);
    EXPECT_EQ(RoomLayers_State(room())->count, 0);
}

TEST_F(LayerElementsTest, LookupsAndRunTimeIds)
{
    RoomLayers_SetMaxDataLayerId(40);
    CRoomLayer* near = RoomLayers_CreateLayer(room(), -5, "Foreground");
    CRoomLayer* far = RoomLayers_CreateLayer(room(), 100, nullptr);
    CRoomLayer* alsoNear = RoomLayers_CreateLayer(room(), -5, "second");
    EXPECT_EQ(near->id, 41);
    EXPECT_EQ(far->id, 42);
    EXPECT_EQ(alsoNear->id, 43);
    EXPECT_EQ(near->next, alsoNear) << "after every layer of its depth";
    EXPECT_EQ(RoomLayers_LayerByName(room(), "FOREGROUND"), near);
    EXPECT_EQ(RoomLayers_LayerByName(room(), nullptr), nullptr);
    EXPECT_EQ(RoomLayers_LayerByName(room(), ""), nullptr) << "unnamed layers never match";
    EXPECT_EQ(RoomLayers_LayerAtDepth(room(), -5, false), near);
    EXPECT_EQ(RoomLayers_LayerAtDepth(room(), -5, true), nullptr);
    EXPECT_EQ(RoomLayers_LayerById(room(), 42), far);
    EXPECT_EQ(RoomLayers_LayerById(nullptr, 42), nullptr);
    EXPECT_EQ(RoomLayers_ElementById(nullptr, 0, nullptr), nullptr);
    EXPECT_EQ(RoomLayers_LayerByName(nullptr, "second"), nullptr);
    EXPECT_EQ(RoomLayers_AddElementToLayer(nullptr, near, SpriteElementPool_Take(), true), -1);

    // Element ids only rise, across rooms.
    auto other = std::make_unique<CRoom>();
    const int32_t here = RoomLayers_AddElementToLayer(room(), far, SpriteElementPool_Take(), true);
    CRoomLayer* otherLayer = RoomLayers_CreateLayer(other.get(), 0, nullptr);
    const int32_t there = RoomLayers_AddElementToLayer(other.get(), otherLayer, SpriteElementPool_Take(), true);
    EXPECT_EQ(there, here + 1);
    EXPECT_EQ(RoomLayers_ElementById(room(), there, nullptr), nullptr);
    RoomLayers_ClearRoom(other.get());

    // A layer made without a room is the caller's.
    CRoomLayer* loose = RoomLayers_CreateLayer(nullptr, 0, "loose");
    EXPECT_EQ(loose->previous, nullptr);
    EXPECT_EQ(RoomLayers_LayerByName(room(), "loose"), nullptr);
    LayerPool_Return(loose);
}

TEST_F(LayerElementsTest, PoolsGrowByDoublingAndHandBackDefaults)
{
    const RoomLayerPoolStats start = ElementPool_Stats(kLayerElementSprite);
    std::vector<CRoomLayerSpriteElement*> taken;
    for (int32_t i = 0; i <= start.freeCount; ++i)
        taken.push_back(SpriteElementPool_Take());
    const RoomLayerPoolStats grown = ElementPool_Stats(kLayerElementSprite);
    EXPECT_EQ(grown.made, start.made + start.growCount);
    EXPECT_EQ(grown.growCount, start.growCount * 2);
    EXPECT_EQ(grown.freeCount, start.growCount - 1);

    CRoomLayer* layer = RoomLayers_CreateLayer(room(), 0, nullptr);
    CRoomLayerSpriteElement* sprite = taken.back();
    taken.pop_back();
    sprite->sprite = 7;
    sprite->alpha = 0.25f;
    const int32_t id = RoomLayers_AddElementToLayer(room(), layer, sprite, true);
    RoomLayers_RemoveElement(room(), id, false, false);
    CRoomLayerSpriteElement* again = SpriteElementPool_Take();
    EXPECT_EQ(again, sprite) << "a return goes to the head";
    EXPECT_EQ(again->id, -1);
    EXPECT_EQ(again->sprite, -1);
    EXPECT_EQ(again->alpha, 1.0f);
    EXPECT_EQ(again->blend, 0xFFFFFFFFu);
    EXPECT_EQ(again->layer, nullptr);
    EXPECT_FALSE(again->created);
    EXPECT_EQ(again->kind, kLayerElementSprite);
    taken.push_back(again);
    // Back through a layer, as only removal returns elements.
    for (CRoomLayerSpriteElement* element : taken)
        RoomLayers_AddElementToLayer(room(), layer, element, false);
    RoomLayers_RemoveLayer(room(), layer->id);
    EXPECT_EQ(ElementPool_Stats(kLayerElementSprite).freeCount, grown.freeCount + static_cast<int32_t>(taken.size()));
}

} // namespace
