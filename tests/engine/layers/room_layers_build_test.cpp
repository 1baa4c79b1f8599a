// Room layers built from the data file and copied into live rooms: every
// layer type and its fields, effect descriptions (runs of one property name,
// colours, skipped pictures), element and layer order in the definition and
// in copies (and copies of copies), layer ids against run-time ones, the
// stored tile-map runs decoded by the copy (an overlong run reported), and
// room start dropping elements whose instance does not exist.
#include "engine/datafile/data_block.h"
#include "engine/datafile/game_file.h"
#include "engine/datafile/game_header.h"
#include "engine/layers/layer_elements.h"
#include "engine/layers/layers_hooks.h"
#include "engine/layers/room_layers.h"
#include "engine/layers/room_layers_build.h"
#include "engine/layers/room_layers_copy.h"
#include "engine/platform/console.h"
#include "engine/world/room.h"
#include "engine/world/room_layer_lookups.h"
#include "engine/world/room_layer_pools.h"
#include "engine/world/room_table.h"
#include "tools/datafile/data_file_writer.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

class RunnerLines final : public tagIConsole {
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

RoomLayerEntry LayerRecord(const char* name, int32_t id, RoomLayerType type, int32_t depth)
{
    RoomLayerEntry entry;
    entry.name = name;
    entry.id = id;
    entry.type = static_cast<int32_t>(type);
    entry.depth = depth;
    return entry;
}

RoomLayerSpriteEntry PlacedAsset(const char* name, int32_t index, int32_t x)
{
    RoomLayerSpriteEntry entry;
    entry.name = name;
    entry.index = index;
    entry.x = x;
    return entry;
}

RoomLayerTileEntry LegacyTile(int32_t sprite, int32_t x)
{
    RoomLayerTileEntry tile;
    tile.sprite = sprite;
    tile.x = x;
    return tile;
}

// The kinds and (for sprites and tiles) the asset index of a layer's
// elements from head to tail: "s2" a sprite of asset 2, "t1" a tile of
// sprite 1, "i100001" an instance element, "m" a tile map ...
std::vector<std::string> Order(const CRoomLayer* layer)
{
    std::vector<std::string> order;
    for (const CRoomLayerElement* e = layer->elements.head; e != nullptr; e = e->next) {
        switch (e->kind) {
        case kLayerElementSprite:
            order.push_back("s" + std::to_string(static_cast<const CRoomLayerSpriteElement*>(e)->sprite));
            break;
        case kLayerElementTile:
            order.push_back("t" + std::to_string(static_cast<const CRoomLayerTileElement*>(e)->sprite));
            break;
        case kLayerElementInstance:
            order.push_back("i" + std::to_string(static_cast<const CRoomLayerInstanceElement*>(e)->instanceId));
            break;
        case kLayerElementTilemapKind:
            order.push_back("m");
            break;
        default:
            order.push_back("k" + std::to_string(e->kind));
        }
    }
    return order;
}

std::vector<int32_t> RoomLayerIds(CRoom* room)
{
    std::vector<int32_t> ids;
    for (const CRoomLayer* layer = room->m_layers.head; layer != nullptr; layer = layer->next)
        ids.push_back(layer->id);
    return ids;
}

std::vector<int32_t> ElementIds(const CRoomLayer* layer)
{
    std::vector<int32_t> ids;
    for (const CRoomLayerElement* e = layer->elements.head; e != nullptr; e = e->next)
        ids.push_back(e->id);
    return ids;
}

// Over the writer's bytes or the loaded file's block.
template <class Bytes>
uint32_t WordAt(const Bytes& bytes, size_t at)
{
    uint32_t word = 0;
    std::memcpy(&word, &bytes[at], 4);
    return word;
}

class RoomLayersBuildTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Layers_InstallHooks();
        GameHeader_Reset();
        g_GameData.path = "layers.win";
        m_savedConsole = RunnerConsole;
        RunnerConsole = &m_console;
    }
    void TearDown() override
    {
        RunnerConsole = m_savedConsole;
        m_live.clear();
        RoomTables_Free();
        g_GameData = GameDataFile{};
    }
    // Writes the rooms and reads the ROOM chunk.
    void Load(const std::vector<RoomEntry>& rooms)
    {
        GameDescription game;
        game.general.gameName = "Layers";
        for (const RoomEntry& room : rooms)
            game.rooms.emplace_back(room);
        g_GameData.bytes = DataFile_Write(game, 17);
        const auto& image = g_GameData.bytes;
        for (size_t at = 8; at + 8 <= image.size(); at += 8 + WordAt(image, at + 4)) {
            if (std::memcmp(&image[at], "ROOM", 4) == 0) {
                testing::internal::CaptureStdout();
                const bool ok = ROOM_Load(DataBlock(image.data(), image.size()), at + 8, WordAt(image, at + 4));
                const std::string printed = testing::internal::GetCapturedStdout();
                ASSERT_TRUE(ok) << printed;
            }
        }
    }
    void Load(const std::vector<RoomLayerEntry>& layers)
    {
        RoomEntry room;
        room.name = "rmLayers";
        room.formatLevel = 2;
        room.layers = layers;
        Load(std::vector<RoomEntry>{room});
    }
    // A live room copied from `source`, freed with the fixture.
    CRoom* Copy(const CRoom* source)
    {
        m_live.push_back(std::make_unique<CRoom>());
        RoomLayers_CopyRoom(m_live.back().get(), source);
        return m_live.back().get();
    }

    RunnerLines m_console;
    tagIConsole* m_savedConsole = nullptr;
    std::vector<std::unique_ptr<CRoom>> m_live;
};

TEST_F(RoomLayersBuildTest, EveryLayerTypeBuildsItsElements)
{
    RoomLayerEntry back = LayerRecord("Back", 10, RoomLayerType::Background, 500);
    back.x = 1.5f;
    back.vspeed = -2.0f;
    back.visible = false;
    back.fxEnabled = false;
    back.background = {true, true, 7, true, false, true, 0x80102030u, 2.0f, 0.5f, 1};
    RoomLayerEntry instances = LayerRecord("Instances", 11, RoomLayerType::Instances, 0);
    instances.instances = {100001, 100002};
    RoomLayerEntry assets = LayerRecord("Assets", 12, RoomLayerType::Assets, 100);
    RoomLayerTileEntry tile = LegacyTile(3, 16);
    tile.y = 24;
    tile.sourceX = 8;
    tile.width = 32;
    tile.xscale = 2.0f;
    tile.colour = 0xFF00FF00u;
    assets.tiles = {tile};
    RoomLayerSpriteEntry sprite = PlacedAsset("sprHero", 4, 40);
    sprite.y = 50;
    sprite.frame = 3.0f;
    sprite.speed = 0.25f;
    sprite.speedType = 1;
    sprite.angle = 90.0f;
    sprite.colour = 0x00FFFFFFu;
    assets.sprites = {sprite};
    RoomLayerSpriteEntry sequence = PlacedAsset("seqIntro", 5, 60);
    sequence.frame = 12.0f;
    assets.sequences = {sequence};
    RoomLayerParticleEntry particles;
    particles.name = "psRain";
    particles.index = 6;
    particles.x = 70;
    particles.angle = 45.0f;
    assets.particles = {particles};
    RoomLayerEntry tiles = LayerRecord("Tiles", 13, RoomLayerType::TileMap, 200);
    tiles.tileMap = {2, 3, 2, {9, 9, 9, 1, 2, 3}, {}};
    RoomLayerEntry noTileSet = LayerRecord("NoTileSet", 14, RoomLayerType::TileMap, 200);
    noTileSet.tileMap = {-1, 2, 2, {1, 2, 3, 4}, {}};
    RoomLayerEntry unknown = LayerRecord("Unknown", 15, RoomLayerType::Instances, 0);
    unknown.type = 5;
    unknown.effectType = "_filter_glow";
    RoomLayerEntry effect = LayerRecord("Effect", 16, RoomLayerType::Effect, -50);
    effect.effectType = "_filter_tint";
    Load({back, instances, assets, tiles, noTileSet, unknown, effect});

    CRoom* room = Room_Get(0);
    ASSERT_NE(room, nullptr);
    // By depth; equal depths in record order.
    EXPECT_EQ(RoomLayerIds(room), (std::vector<int32_t>{16, 11, 15, 12, 13, 14, 10}));

    const CRoomLayer* b = RoomLayers_LayerById(room, 10);
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(b->name, "Back");
    EXPECT_TRUE(GameFile_ContainsPointer(b->name)) << "names stay in the data";
    EXPECT_EQ(b->x, 1.5f);
    EXPECT_EQ(b->vspeed, -2.0f);
    EXPECT_FALSE(b->visible);
    EXPECT_FALSE(b->fxEnabled);
    EXPECT_FALSE(b->fxRequested);
    EXPECT_FALSE(b->dynamic);
    EXPECT_EQ(b->effectInfo, nullptr);
    ASSERT_EQ(Order(b), (std::vector<std::string>{"k1"}));
    const auto* backElement = static_cast<const CRoomLayerBackgroundElement*>(b->elements.head);
    EXPECT_EQ(backElement->name, b->name);
    EXPECT_FALSE(backElement->created) << "a definition is never activated";
    const CRoomLayerBackgroundData& data = *backElement->data;
    EXPECT_TRUE(data.visible && data.foreground && data.htiled && data.stretch);
    EXPECT_FALSE(data.vtiled);
    EXPECT_EQ(data.sprite, 7);
    EXPECT_EQ(data.blend, 0x102030u);
    EXPECT_FLOAT_EQ(data.alpha, 128.0f / 255.0f);
    EXPECT_EQ(data.xscale, 1.0f);
    EXPECT_EQ(data.imageIndex, 2.0f);
    EXPECT_EQ(data.imageSpeed, 0.5f);
    EXPECT_EQ(data.speedType, 1);

    const CRoomLayer* i = RoomLayers_LayerById(room, 11);
    EXPECT_EQ(Order(i), (std::vector<std::string>{"i100002", "i100001"}));
    for (const CRoomLayerElement* e = i->elements.head; e != nullptr; e = e->next)
        EXPECT_EQ(static_cast<const CRoomLayerInstanceElement*>(e)->instance, nullptr);

    const CRoomLayer* a = RoomLayers_LayerById(room, 12);
    ASSERT_EQ(Order(a), (std::vector<std::string>{"k6", "k8", "s4", "t3"}));
    const auto* p = static_cast<const CRoomLayerParticleElement*>(a->elements.head);
    EXPECT_STREQ(p->name, "psRain");
    EXPECT_EQ(p->resource, 6);
    EXPECT_EQ(p->system, -1);
    EXPECT_EQ(p->x, 70.0f);
    EXPECT_EQ(p->angle, 45.0f);
    const auto* q = static_cast<const CRoomLayerSequenceElement*>(p->next);
    EXPECT_STREQ(q->name, "seqIntro");
    EXPECT_EQ(q->sequence, 5);
    EXPECT_EQ(q->headPosition, 12.0f);
    EXPECT_EQ(q->sequenceInstance, -1);
    const auto* s = static_cast<const CRoomLayerSpriteElement*>(q->next);
    EXPECT_STREQ(s->name, "sprHero");
    EXPECT_EQ(s->x, 40.0f);
    EXPECT_EQ(s->y, 50.0f);
    EXPECT_EQ(s->imageIndex, 3.0f);
    EXPECT_EQ(s->framePosition, 3.0f);
    EXPECT_EQ(s->imageSpeed, 0.25f);
    EXPECT_EQ(s->speedType, 1);
    EXPECT_EQ(s->angle, 90.0f);
    EXPECT_EQ(s->blend, 0xFFFFFFu);
    EXPECT_EQ(s->alpha, 0.0f);
    const auto* t = static_cast<const CRoomLayerTileElement*>(s->next);
    EXPECT_TRUE(t->visible);
    EXPECT_EQ(t->name, nullptr);
    EXPECT_EQ(t->x, 16.0f);
    EXPECT_EQ(t->y, 24.0f);
    EXPECT_EQ(t->sourceX, 8);
    EXPECT_EQ(t->width, 32);
    EXPECT_EQ(t->xscale, 2.0f);
    EXPECT_EQ(t->blend, 0x00FF00u);
    EXPECT_EQ(t->alpha, 1.0f);

    const CRoomLayer* m = RoomLayers_LayerById(room, 13);
    ASSERT_EQ(Order(m), (std::vector<std::string>{"m"}));
    const auto* map = static_cast<const CRoomLayerTilemapElement*>(m->elements.head);
    EXPECT_EQ(map->tileset, 2);
    EXPECT_EQ(map->width, 3);
    EXPECT_EQ(map->height, 2);
    EXPECT_EQ(map->name, m->name);
    EXPECT_TRUE(GameFile_ContainsPointer(map->tiles)) << "the stored runs, not decoded yet";
    EXPECT_TRUE(RoomLayers_LayerById(room, 14)->elements.head == nullptr) << "tile set -1 makes no tile map";

    const CRoomLayer* u = RoomLayers_LayerById(room, 15);
    EXPECT_EQ(u->elements.count, 0) << "type 5 adds no elements";
    ASSERT_NE(u->effectInfo, nullptr) << "but keeps its effect";
    EXPECT_EQ(u->effectInfo->type, "_filter_glow");
    EXPECT_TRUE(u->effectInfo->singleLayer);
    const CRoomLayer* fx = RoomLayers_LayerById(room, 16);
    ASSERT_NE(fx->effectInfo, nullptr);
    EXPECT_FALSE(fx->effectInfo->singleLayer) << "an effect layer acts on its type";
}

TEST_F(RoomLayersBuildTest, EffectPropertiesBecomeParameters)
{
    RoomLayerEntry layer = LayerRecord("Fx", 1, RoomLayerType::Effect, 0);
    layer.effectType = "_filter_tint";
    layer.properties = {{0, "a", "1.5"},       {0, "a", "-2"},          {0, "b", "3"},
                        {2, "tex", "x.png"},   {2, "g_Map", "noise"},   {1, "col", "#FF102030"},
                        {1, "plain", "red"},   {2, "pic", "art.jpg"},   {0, "junk", "abc"}};
    Load({layer});
    const CLayerEffectInfo* info = RoomLayers_LayerById(Room_Get(0), 1)->effectInfo.get();
    ASSERT_NE(info, nullptr);
    struct Expected {
        const char* name;
        uint32_t kind;
        std::vector<float> floats;
        std::vector<std::string> strings;
    };
    const std::vector<Expected> expected = {
        {"a", kLayerEffectParamFloat, {1.5f, -2.0f}, {}},
        {"b", kLayerEffectParamFloat, {3.0f}, {}},
        {"g_Map", kLayerEffectParamString, {}, {"noise"}},
        {"col", kLayerEffectParamFloat, {0x30 / 255.0f, 0x20 / 255.0f, 0x10 / 255.0f, 0xFF / 255.0f}, {}},
        {"plain", kLayerEffectParamFloat, {0.0f, 0.0f, 0.0f, 0.0f}, {}},
        {"junk", kLayerEffectParamFloat, {0.0f}, {}},
    };
    ASSERT_EQ(info->params.size(), expected.size());
    for (size_t k = 0; k < expected.size(); ++k) {
        SCOPED_TRACE(expected[k].name);
        const CLayerEffectParam& param = info->params[k];
        EXPECT_EQ(param.name, expected[k].name);
        EXPECT_EQ(param.kind, expected[k].kind);
        ASSERT_EQ(param.floats.size(), expected[k].floats.size());
        for (size_t v = 0; v < param.floats.size(); ++v)
            EXPECT_FLOAT_EQ(param.floats[v], expected[k].floats[v]);
        EXPECT_EQ(param.strings, expected[k].strings);
        EXPECT_EQ(param.count, static_cast<int32_t>(expected[k].floats.size() + expected[k].strings.size()));
    }
}

TEST_F(RoomLayersBuildTest, DataLayerIdsStayBelowRunTimeOnes)
{
    RoomEntry first;
    first.formatLevel = 2;
    first.layers = {LayerRecord("A", 40, RoomLayerType::Instances, 0), LayerRecord("B", 7, RoomLayerType::Instances, 0)};
    RoomEntry second;
    second.formatLevel = 2;
    second.layers = {LayerRecord("C", 90, RoomLayerType::Instances, 0)};
    Load(std::vector<RoomEntry>{first, second});
    EXPECT_GE(g_MaxDataLayerId, 90);
    CRoomLayer* made = RoomLayers_CreateLayer(Room_Get(0), 0, "Made");
    CRoomLayer* next = RoomLayers_CreateLayer(Room_Get(0), 0, "Next");
    EXPECT_GT(made->id, 90);
    EXPECT_EQ(next->id, made->id + 1);
}

TEST_F(RoomLayersBuildTest, CopiesReverseEachRunSoACopyOfACopyKeepsTheOrder)
{
    RoomLayerEntry assets = LayerRecord("Assets", 1, RoomLayerType::Assets, 0);
    assets.tiles = {LegacyTile(1, 0), LegacyTile(2, 0)};
    assets.sprites = {PlacedAsset("", 1, 0), PlacedAsset("", 2, 0)};
    RoomLayerEntry mixed = LayerRecord("Mixed", 2, RoomLayerType::Assets, 0);
    mixed.sprites = {PlacedAsset("", 9, 0)};
    mixed.tiles = {LegacyTile(8, 0)};
    RoomLayerEntry dup = LayerRecord("Same", 3, RoomLayerType::Instances, 0);
    Load({assets, mixed, dup});
    CRoom* definition = Room_Get(0);
    const CRoomLayer* stored = RoomLayers_LayerById(definition, 1);
    EXPECT_EQ(Order(stored), (std::vector<std::string>{"s2", "s1", "t2", "t1"}));

    CRoom* live = Copy(definition);
    EXPECT_EQ(Order(RoomLayers_LayerById(live, 1)), (std::vector<std::string>{"t1", "t2", "s1", "s2"}));
    EXPECT_EQ(RoomLayerIds(live), RoomLayerIds(definition)) << "equal depths keep the source's order";

    // [instance 1, instance 2, tile T, sprite S] copies as [2, 1, S, T].
    CRoomLayer* layer = RoomLayers_LayerById(live, 2);
    for (int32_t id : {100002, 100001}) {
        CRoomLayerInstanceElement* element = InstanceElementPool_Take();
        element->instanceId = id;
        RoomLayers_AddElementToLayer(live, layer, element, false);
    }
    ASSERT_EQ(Order(layer), (std::vector<std::string>{"i100001", "i100002", "t8", "s9"}));
    CRoom* copy = Copy(live);
    const CRoomLayer* copied = RoomLayers_LayerById(copy, 2);
    EXPECT_EQ(Order(copied), (std::vector<std::string>{"i100002", "i100001", "s9", "t8"}));
    CRoom* again = Copy(copy);
    for (int32_t id : {1, 2, 3}) {
        SCOPED_TRACE(id);
        const CRoomLayer* original = RoomLayers_LayerById(live, id);
        const CRoomLayer* twice = RoomLayers_LayerById(again, id);
        EXPECT_EQ(Order(twice), Order(original));
        std::vector<int32_t> ids = ElementIds(original);
        std::vector<int32_t> copiedIds = ElementIds(twice);
        std::sort(ids.begin(), ids.end());
        std::sort(copiedIds.begin(), copiedIds.end());
        EXPECT_EQ(copiedIds, ids) << "copies keep element ids";
        for (int32_t elementId : ids)
            EXPECT_NE(RoomLayers_ElementById(again, elementId, nullptr), nullptr);
    }
    EXPECT_EQ(RoomLayerIds(again), RoomLayerIds(live));
}

TEST_F(RoomLayersBuildTest, CopiedTileMapsAreDecodedOrCopiedWordForWord)
{
    const auto runs = [](std::initializer_list<uint32_t> values, std::initializer_list<bool> header) {
        std::vector<uint8_t> out;
        auto h = header.begin();
        for (uint32_t v : values) {
            if (*h++)
                out.push_back(static_cast<uint8_t>(v));
            else
                for (int shift = 0; shift < 32; shift += 8)
                    out.push_back(static_cast<uint8_t>(v >> shift));
        }
        return out;
    };
    struct Case {
        const char* name;
        int32_t width;
        int32_t height;
        std::vector<uint8_t> stored;
        std::vector<uint32_t> words;
        const char* printed;
    };
    const std::vector<Case> cases = {
        {"a 4 x 1 repeat run", 4, 1, runs({0x83, 5}, {true, false}), {5, 5, 5, 5}, ""},
        {"a literal, an empty literal, a repeat", 3, 1,
         runs({0x02, 7, 8, 0x00, 0x80, 9}, {true, false, false, true, true, false}), {7, 8, 9}, ""},
        {"a last run past the size", 2, 2, runs({0x03, 1, 2, 3, 0x81, 4}, {true, false, false, false, true, false}),
         {1, 2, 3, 4}, "size mismatch got 5 expected 4 - sz=-1\n"},
        {"written by the encoder", 3, 3, {}, {1, 1, 1, 2, 3, 4, 4, 4, 4}, ""},
    };
    std::vector<RoomLayerEntry> layers;
    for (size_t k = 0; k < cases.size(); ++k) {
        RoomLayerEntry layer = LayerRecord("Tiles", static_cast<int32_t>(k), RoomLayerType::TileMap, 0);
        layer.tileMap = {1, cases[k].width, cases[k].height, cases[k].stored.empty() ? cases[k].words : std::vector<uint32_t>{},
                         cases[k].stored};
        layers.push_back(layer);
    }
    Load(layers);
    for (size_t k = 0; k < cases.size(); ++k) {
        SCOPED_TRACE(cases[k].name);
        m_console.text.clear();
        CRoom* live = Copy(Room_Get(0));
        const auto* map =
            static_cast<const CRoomLayerTilemapElement*>(RoomLayers_LayerById(live, static_cast<int32_t>(k))->elements.head);
        ASSERT_NE(map, nullptr);
        EXPECT_FALSE(GameFile_ContainsPointer(map->tiles));
        EXPECT_EQ(std::vector<uint32_t>(map->tiles, map->tiles + map->width * map->height), cases[k].words);
        EXPECT_NE(m_console.text.find(cases[k].printed), std::string::npos) << m_console.text;
        // A live room's owned words copy as they are.
        m_console.text.clear();
        const CRoom* copy = Copy(live);
        const auto* again =
            static_cast<const CRoomLayerTilemapElement*>(RoomLayers_LayerById(const_cast<CRoom*>(copy), static_cast<int32_t>(k))->elements.head);
        EXPECT_NE(again->tiles, map->tiles);
        EXPECT_EQ(std::vector<uint32_t>(again->tiles, again->tiles + again->width * again->height), cases[k].words);
        EXPECT_EQ(m_console.text, "");
    }
}

TEST_F(RoomLayersBuildTest, ADynamicLayerCopiesAsAnOrdinaryOne)
{
    Load({LayerRecord("Data", 1, RoomLayerType::Instances, 0)});
    CRoom* live = Copy(Room_Get(0));
    CRoomLayer* dynamic = RoomLayers_CreateDynamicLayer(live, 50);
    ASSERT_TRUE(dynamic->dynamic);
    CRoom* copy = Copy(live);
    const CRoomLayer* copied = RoomLayers_LayerById(copy, dynamic->id);
    ASSERT_NE(copied, nullptr);
    EXPECT_FALSE(copied->dynamic);
    EXPECT_EQ(copied->depth, 50);
}

TEST_F(RoomLayersBuildTest, RoomStartDropsElementsWhoseInstanceDoesNotExist)
{
    RoomLayerEntry instances = LayerRecord("Instances", 1, RoomLayerType::Instances, 0);
    instances.instances = {100001};
    Load({instances});
    CRoom* live = Copy(Room_Get(0));
    CRoomLayer* dynamic = RoomLayers_CreateDynamicLayer(live, 70);
    CRoomLayerInstanceElement* element = InstanceElementPool_Take();
    element->instanceId = 100002;
    RoomLayers_AddElementToLayer(live, dynamic, element, false);
    const int32_t dynamicId = dynamic->id;
    RoomLayers_StartRoom(live);
    const CRoomLayer* data = RoomLayers_LayerById(live, 1);
    ASSERT_NE(data, nullptr) << "a data layer stays, even empty";
    EXPECT_EQ(data->elements.count, 0);
    EXPECT_EQ(RoomLayers_LayerById(live, dynamicId), nullptr) << "an emptied dynamic layer goes";
    RoomLayers_EndRoom(live);
    EXPECT_EQ(g_LayerScriptInstance, nullptr);
}

} // namespace
