// Room layer lists as the writer stores them and the ROOM reader checks
// them: the run-length tile words (decoding the stored forms, the encoder's
// output decoding back), and broken layer data that must fail the load with
// the chunk and the offset at fault, never read outside the file.
#include "engine/datafile/data_block.h"
#include "engine/datafile/game_file.h"
#include "engine/datafile/game_header.h"
#include "engine/world/room_table.h"
#include "engine/world/tile_runs.h"
#include "tools/datafile/data_file_writer.h"
#include "tools/datafile/tile_run_encoder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Over the writer's bytes or the loaded file's block.
template <class Bytes>
uint32_t LayerWordAt(const Bytes& bytes, size_t at)
{
    uint32_t word = 0;
    std::memcpy(&word, &bytes[at], 4);
    return word;
}
void PatchLayerWord(std::vector<uint8_t>& bytes, size_t at, uint32_t word) { std::memcpy(&bytes[at], &word, 4); }

std::vector<uint8_t> Runs(std::initializer_list<uint32_t> headersAndWords, std::initializer_list<bool> isHeader)
{
    std::vector<uint8_t> out;
    auto header = isHeader.begin();
    for (uint32_t value : headersAndWords) {
        if (*header++) {
            out.push_back(static_cast<uint8_t>(value));
        } else {
            for (int shift = 0; shift < 32; shift += 8)
                out.push_back(static_cast<uint8_t>(value >> shift));
        }
    }
    return out;
}

TEST(TileRuns, StoredFormsDecode)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> runs;
        int64_t count;
        std::vector<uint32_t> words;
        int64_t described;
        int64_t remaining;
    };
    const Case cases[] = {
        {"one repeat run of four", Runs({0x83, 5}, {true, false}), 4, {5, 5, 5, 5}, 4, 0},
        {"a literal of two, an empty literal, a repeat of one",
         Runs({0x02, 7, 8, 0x00, 0x80, 9}, {true, false, false, true, true, false}), 3, {7, 8, 9}, 3, 0},
        {"a last run past the size is cut", Runs({0x03, 1, 2, 3, 0x81, 4}, {true, false, false, false, true, false}),
         4, {1, 2, 3, 4}, 5, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        size_t used = 0;
        ASSERT_TRUE(TileRuns_Measure(c.runs.data(), c.runs.size(), c.count, &used));
        EXPECT_EQ(used, c.runs.size());
        std::vector<uint32_t> out(static_cast<size_t>(c.count), 0xDEADu);
        const TileRunsResult result = TileRuns_Decode(c.runs.data(), c.runs.size(), out.data(), c.count);
        EXPECT_TRUE(result.complete);
        EXPECT_EQ(out, c.words);
        EXPECT_EQ(result.described, c.described);
        EXPECT_EQ(result.remaining, c.remaining);
    }
}

TEST(TileRuns, RunsPastTheirBytesAreRefusedAndNeverRead)
{
    const std::vector<uint8_t> runs = Runs({0x02, 7, 8}, {true, false, false});
    size_t used = 0;
    // A header with no word, a literal cut short, and words still owed.
    EXPECT_FALSE(TileRuns_Measure(runs.data(), 1, 2, &used));
    EXPECT_FALSE(TileRuns_Measure(runs.data(), 6, 2, &used));
    EXPECT_FALSE(TileRuns_Measure(runs.data(), runs.size(), 3, &used));
    std::vector<uint32_t> out(3, 0xDEADu);
    const TileRunsResult result = TileRuns_Decode(runs.data(), runs.size(), out.data(), 3);
    EXPECT_FALSE(result.complete);
    EXPECT_EQ(out, (std::vector<uint32_t>{7, 8, 0}));
}

TEST(TileRuns, EncodedWordsDecodeBackWithRunsAtTheirLimits)
{
    std::vector<uint32_t> mixed;
    for (uint32_t i = 0; i < 300; ++i)
        mixed.push_back(i % 7 == 0 ? 1u : i);  // literals broken by single equal words
    mixed.insert(mixed.end(), 130, 0x20000005u);  // one repeat of 128 and one of 2
    mixed.push_back(9);
    const std::vector<std::vector<uint32_t>> maps = {
        {}, {42}, {1, 1}, {1, 2}, std::vector<uint32_t>(128, 3), std::vector<uint32_t>(129, 3), mixed,
    };
    for (const std::vector<uint32_t>& words : maps) {
        SCOPED_TRACE(words.size());
        const std::vector<uint8_t> runs = TileRuns_Encode(words);
        size_t used = 0;
        ASSERT_TRUE(TileRuns_Measure(runs.data(), runs.size(), static_cast<int64_t>(words.size()), &used));
        EXPECT_EQ(used, runs.size());
        std::vector<uint32_t> out(words.size());
        const TileRunsResult result =
            TileRuns_Decode(runs.data(), runs.size(), out.data(), static_cast<int64_t>(words.size()));
        EXPECT_EQ(result.remaining, 0);
        EXPECT_EQ(out, words);
    }
    EXPECT_EQ(TileRuns_Encode(std::vector<uint32_t>(128, 3)).size(), 5u) << "128 equal words are one run";
    EXPECT_EQ(TileRuns_Encode({1, 2, 3}).size(), 13u) << "three different words are one literal";
}

// One room of every layer type; the broken cases patch its bytes.
GameDescription LayeredGame()
{
    GameDescription game;
    game.general.gameName = "LayerData";
    RoomEntry room;
    room.name = "rmLayers";
    room.formatLevel = 2;
    RoomLayerEntry background;
    background.name = "Back";
    background.id = 1;
    background.type = static_cast<int32_t>(RoomLayerType::Background);
    RoomLayerEntry instances;
    instances.name = "Instances";
    instances.id = 2;
    instances.type = static_cast<int32_t>(RoomLayerType::Instances);
    instances.instances = {100001, 100002};
    RoomLayerEntry assets;
    assets.name = "Assets";
    assets.id = 3;
    assets.type = static_cast<int32_t>(RoomLayerType::Assets);
    assets.tiles.resize(1);
    assets.sprites.resize(1);
    assets.sprites[0].name = "sprOne";
    assets.sequences.resize(1);
    assets.particles.resize(1);
    RoomLayerEntry tiles;
    tiles.name = "Tiles";
    tiles.id = 4;
    tiles.type = static_cast<int32_t>(RoomLayerType::TileMap);
    tiles.tileMap = {0, 3, 2, {1, 1, 1, 2, 3, 4}, {}};
    RoomLayerEntry effect;
    effect.name = "Effect";
    effect.id = 5;
    effect.type = static_cast<int32_t>(RoomLayerType::Effect);
    effect.effectType = "_filter_tint";
    effect.properties = {{0, "g_Amount", "0.5"}, {1, "g_Tint", "#FF102030"}};
    room.layers = {background, instances, assets, tiles, effect};
    game.rooms = {room};
    return game;
}

// Offsets of the written room's layer data.
struct LayerOffsets {
    const std::vector<uint8_t>& bytes;

    size_t RoomRecord() const
    {
        for (size_t at = 8; at + 8 <= bytes.size(); at += 8 + LayerWordAt(bytes, at + 4)) {
            if (std::memcmp(&bytes[at], "ROOM", 4) == 0)
                return LayerWordAt(bytes, at + 8 + 4);
        }
        return 0;
    }
    size_t ListField() const { return RoomRecord() + 88; }
    size_t List() const { return LayerWordAt(bytes, ListField()); }
    size_t Layer(int i) const { return LayerWordAt(bytes, List() + 4 + 4 * i); }
    size_t TypeData(int i) const { return Layer(i) + 48 + 12 * LayerWordAt(bytes, Layer(i) + 44); }
    // Entry `entry` of asset list `list` (0 tiles ... 3 particle systems).
    size_t AssetEntry(int list, int entry) const { return LayerWordAt(bytes, TypeData(2) + 4 * list) + 4 + 4 * entry; }
};

class RoomLayerDataTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GameHeader_Reset();
        g_GameData.path = "layers.win";
    }
    void TearDown() override
    {
        RoomTables_Free();
        g_GameData = GameDataFile{};
    }
    // Reads the ROOM chunk of `bytes`; the console's text in *printed.
    bool LoadRooms(std::vector<uint8_t> bytes, std::string* printed)
    {
        g_GameData.bytes = std::move(bytes);
        const auto& image = g_GameData.bytes;
        size_t payload = 0;
        uint32_t size = 0;
        for (size_t at = 8; at + 8 <= image.size(); at += 8 + LayerWordAt(image, at + 4)) {
            if (std::memcmp(&image[at], "ROOM", 4) == 0) {
                payload = at + 8;
                size = LayerWordAt(image, at + 4);
            }
        }
        testing::internal::CaptureStdout();
        const bool ok = ROOM_Load(DataBlock(image.data(), image.size()), payload, size);
        *printed = testing::internal::GetCapturedStdout();
        return ok;
    }
};

TEST_F(RoomLayerDataTest, SoundLayerListsLoad)
{
    GameDescription game = LayeredGame();
    // A last run past the map's size still ends inside the file: the copy
    // reports it, the load does not refuse it.
    game.rooms[0]->layers[3].tileMap.encoded = Runs({0x03, 1, 2, 3, 0x84, 4}, {true, false, false, false, true, false});
    game.rooms[0]->layers[3].tileMap.width = 2;
    game.rooms[0]->layers[3].tileMap.height = 2;
    std::string printed;
    EXPECT_TRUE(LoadRooms(DataFile_Write(game, 17), &printed)) << printed;
    EXPECT_EQ(Room_CountDefined(), 1);
}

TEST_F(RoomLayerDataTest, BrokenLayerDataFailsWithItsOffset)
{
    using LayerFileBytes = std::vector<uint8_t>;
    struct Case {
        const char* name;
        std::function<size_t(LayerFileBytes&, const LayerOffsets&)> breakIt;  // answers the offset at fault
        const char* message;
    };
    const Case cases[] = {
        {"a layer list outside the file",
         [](LayerFileBytes& b, const LayerOffsets& o) { PatchLayerWord(b, o.ListField(), 0xFFFFFFF0u); return size_t{0xFFFFFFF0u}; },
         "field outside the file"},
        {"a layer count past the file",
         [](LayerFileBytes& b, const LayerOffsets& o) { PatchLayerWord(b, o.List(), 0x40000000u); return o.List(); },
         "layer count 1073741824 runs past the file"},
        {"a layer record outside the file",
         [](LayerFileBytes& b, const LayerOffsets& o) { PatchLayerWord(b, o.List() + 8, static_cast<uint32_t>(b.size() - 20)); return o.List() + 8; },
         "layer record offset"},
        {"a layer record offset of 0",
         [](LayerFileBytes& b, const LayerOffsets& o) { PatchLayerWord(b, o.List() + 4, 0); return o.List() + 4; },
         "layer record offset 0 outside the file"},
        {"a layer name outside the file",
         [](LayerFileBytes& b, const LayerOffsets& o) { PatchLayerWord(b, o.Layer(1), 0x7FFFFFFFu); return o.Layer(1); },
         "string offset 2147483647 outside the file"},
        {"an effect type without its end inside the file",
         [](LayerFileBytes& b, const LayerOffsets& o) {
             b.back() = 'x';
             PatchLayerWord(b, o.Layer(4) + 40, static_cast<uint32_t>(b.size() - 1));
             return o.Layer(4) + 40;
         },
         "string offset"},
        {"a property count past the file",
         [](LayerFileBytes& b, const LayerOffsets& o) { PatchLayerWord(b, o.Layer(4) + 44, 0x20000000u); return o.Layer(4) + 44; },
         "effect property count 536870912 runs past the file"},
        {"a property of an unknown type",
         [](LayerFileBytes& b, const LayerOffsets& o) { PatchLayerWord(b, o.Layer(4) + 60, 3); return o.Layer(4) + 60; },
         "effect property type 3 is not 0, 1 or 2"},
        {"a property value outside the file",
         [](LayerFileBytes& b, const LayerOffsets& o) { PatchLayerWord(b, o.Layer(4) + 56, 0xFFFFFFFFu); return o.Layer(4) + 56; },
         "string offset 4294967295 outside the file"},
        {"an instance count past the file",
         [](LayerFileBytes& b, const LayerOffsets& o) { PatchLayerWord(b, o.TypeData(1), 0x10000000u); return o.TypeData(1); },
         "instance count 268435456 runs past the file"},
        {"an asset list outside the file",
         [](LayerFileBytes& b, const LayerOffsets& o) { PatchLayerWord(b, o.TypeData(2) + 4, 0xFFFFFF00u); return size_t{0xFFFFFF00u}; },
         "field outside the file"},
        {"a legacy tile record outside the file",
         [](LayerFileBytes& b, const LayerOffsets& o) { PatchLayerWord(b, o.AssetEntry(0, 0), static_cast<uint32_t>(b.size() - 8)); return o.AssetEntry(0, 0); },
         "legacy tile record offset"},
        {"a particle system record offset of 0",
         [](LayerFileBytes& b, const LayerOffsets& o) { PatchLayerWord(b, o.AssetEntry(3, 0), 0); return o.AssetEntry(3, 0); },
         "particle system record offset 0 outside the file"},
        {"a placed sprite's name outside the file",
         [](LayerFileBytes& b, const LayerOffsets& o) {
             const size_t record = LayerWordAt(b, o.AssetEntry(1, 0));
             PatchLayerWord(b, record, 0xFFFFFF00u);
             return record;
         },
         "string offset 4294967040 outside the file"},
        {"a tile map of negative width",
         [](LayerFileBytes& b, const LayerOffsets& o) { PatchLayerWord(b, o.TypeData(3) + 4, 0xFFFFFFFFu); return o.TypeData(3) + 4; },
         "tile map size -1 x 2 is out of range"},
        {"a tile map of too many cells",
         [](LayerFileBytes& b, const LayerOffsets& o) {
             PatchLayerWord(b, o.TypeData(3) + 4, 0x10000);
             PatchLayerWord(b, o.TypeData(3) + 8, 0x10000);
             return o.TypeData(3) + 4;
         },
         "tile map size 65536 x 65536 is out of range"},
        {"tile words running past the file",
         [](LayerFileBytes& b, const LayerOffsets& o) {
             PatchLayerWord(b, o.TypeData(3) + 4, 4000);
             PatchLayerWord(b, o.TypeData(3) + 8, 4000);
             return o.TypeData(3) + 12;
         },
         "tile map words of 4000 x 4000 cells run past the file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = DataFile_Write(LayeredGame(), 17);
        const LayerOffsets offsets{bytes};
        const size_t at = c.breakIt(bytes, offsets);
        std::string printed;
        EXPECT_FALSE(LoadRooms(std::move(bytes), &printed));
        EXPECT_NE(printed.find(c.message), std::string::npos) << printed;
        EXPECT_NE(printed.find("in chunk \"ROOM\" at offset " + std::to_string(at) + "\n"), std::string::npos)
            << printed;
        EXPECT_EQ(Room_GetCount(), 0) << "a failed load keeps no half-read rooms";
    }
}

TEST_F(RoomLayerDataTest, LayersNeedFormatLevelTwo)
{
    GameDescription game = LayeredGame();
    game.rooms[0]->formatLevel = 1;
    EXPECT_THROW(DataFile_Write(game, 17), DataFileError);
    game = LayeredGame();
    game.rooms[0]->layers[3].tileMap.tiles.pop_back();
    EXPECT_THROW(DataFile_Write(game, 17), DataFileError);
}

} // namespace
