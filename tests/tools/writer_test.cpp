// The data-file writer, checked byte by byte with a small reader of its own:
// the container and chunk order, offsets and alignment, the string table, and
// every layout that changes with the format version.
#include "tools/datafile/byte_builder.h"
#include "tools/datafile/data_file_writer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <iterator>
#include <algorithm>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

// Reads back what the writer wrote, checking every access against the file.
class FileReader {
public:
    explicit FileReader(std::vector<uint8_t> bytes) : m_bytes(std::move(bytes))
    {
        EXPECT_EQ(std::string(m_bytes.begin(), m_bytes.begin() + 4), "FORM");
        EXPECT_EQ(U32(4) + 8, m_bytes.size());
        for (size_t at = 8; at < m_bytes.size();) {
            const std::string tag(m_bytes.begin() + at, m_bytes.begin() + at + 4);
            const uint32_t size = U32(at + 4);
            m_order.push_back(tag);
            m_chunks[tag] = {at + 8, size};
            at += 8 + size;
            EXPECT_LE(at, m_bytes.size()) << tag;
        }
    }

    uint32_t U32(size_t at) const { return Read<uint32_t>(at); }
    int32_t I32(size_t at) const { return Read<int32_t>(at); }
    uint16_t U16(size_t at) const { return Read<uint16_t>(at); }
    float F32(size_t at) const { return Read<float>(at); }
    uint8_t U8(size_t at) const { return Read<uint8_t>(at); }

    // A string reference: the offset of the first character, the length before it.
    std::string String(uint32_t offset) const
    {
        EXPECT_GE(offset, 4u);
        const uint32_t length = U32(offset - 4);
        EXPECT_LT(offset + length, m_bytes.size());
        EXPECT_EQ(m_bytes[offset + length], 0) << "text not ended by a zero byte";
        return std::string(m_bytes.begin() + offset, m_bytes.begin() + offset + length);
    }
    std::string StringAt(size_t fieldAt) const { return String(U32(fieldAt)); }

    size_t Payload(const std::string& tag) const { return m_chunks.at(tag).first; }
    uint32_t Size(const std::string& tag) const { return m_chunks.at(tag).second; }
    bool Has(const std::string& tag) const { return m_chunks.count(tag) != 0; }
    const std::vector<std::string>& Order() const { return m_order; }
    const std::vector<uint8_t>& Bytes() const { return m_bytes; }

    // The STRG table: entry offsets point at the length word.
    std::vector<std::string> StringTable() const
    {
        const size_t at = Payload("STRG");
        std::vector<std::string> texts;
        for (uint32_t i = 0; i < U32(at); ++i) {
            const uint32_t entry = U32(at + 4 + 4 * i);
            EXPECT_EQ(entry % 4, 0u) << "string entry " << i << " not aligned";
            texts.push_back(String(entry + 4));
        }
        return texts;
    }

private:
    template <typename T>
    T Read(size_t at) const
    {
        T value{};
        if (at + sizeof(T) > m_bytes.size()) {
            ADD_FAILURE() << "read past the end at " << at;
            return value;
        }
        std::memcpy(&value, &m_bytes[at], sizeof(T));
        return value;
    }

    std::vector<uint8_t> m_bytes;
    std::vector<std::string> m_order;
    std::map<std::string, std::pair<size_t, uint32_t>> m_chunks;
};

CodeEntry Code(const char* name)
{
    CodeEntry entry;
    entry.name = name;
    return entry;
}

std::vector<CodeEntry> CodeList(std::initializer_list<const char*> names)
{
    std::vector<CodeEntry> list;
    for (const char* name : names)
        list.push_back(Code(name));
    return list;
}

ObjectEntry Object(const char* name)
{
    ObjectEntry object;
    object.name = name;
    return object;
}

EventEntry Event(int32_t type, int32_t number, const char* code)
{
    EventEntry event;
    event.type = type;
    event.number = number;
    event.code = code;
    return event;
}

FileReader WriteAndRead(const GameDescription& game, int version)
{
    return FileReader(DataFile_Write(game, version));
}

// A game with a bit of everything: two code entries per kind of user.
GameDescription SmallGame()
{
    GameDescription game;
    game.general.gameName = "Small";
    game.general.configName = "Release";
    game.general.displayName = "Small Game";
    game.general.lastInstanceId = 100123;
    game.general.lastTileId = 10000456;
    game.general.gameId = 0xC0FFEE;
    game.general.windowWidth = 800;
    game.general.windowHeight = 600;
    game.general.flags = 0x2001;
    game.general.quiet = true;
    game.general.roomOrder = {2, 0, 1};
    game.general.gameSpeed = 30.0f;
    game.code = CodeList({"vsl_GlobalScript_init", "vsl_Script_walk", "vsl_Object_objA_Create_0",
                          "vsl_Object_objB_Step_0", "vsl_Script_Vector", "vsl_GlobalScript_bye"});
    game.scripts = {ScriptEntry{"vsl_Script_walk", "vsl_Script_walk", false}, std::nullopt,
                    ScriptEntry{"Vector", "vsl_Script_Vector", true}};
    game.globalScripts = {"vsl_GlobalScript_init"};
    game.gameEnd = {"vsl_GlobalScript_bye", "vsl_GlobalScript_init"};
    return game;
}

// ---------------------------------------------------------------- container

TEST(DataFileContainer, ChunksFollowTheLoaderOrderAlignedWithRawChunksInPlace)
{
    GameDescription game = SmallGame();
    game.chunks = {{"NINE", {1, 2, 3}}, {"TXTR", {9}}, {"OPTN", {1, 2, 3, 4, 5}}, {"HELP", {}}};
    const FileReader file = WriteAndRead(game, 17);

    const std::vector<std::string> expected = {"GEN8", "OPTN", "SCPT", "GLOB", "VNEN", "OBJT", "CODE",
                                               "VARI", "FUNC", "STRG", "TXTR", "NINE", "HELP"};
    EXPECT_EQ(file.Order(), expected);
    for (const std::string& tag : file.Order()) {
        EXPECT_EQ(file.Payload(tag) % 4, 0u) << tag;
        EXPECT_EQ(file.Size(tag) % 4, 0u) << tag;
    }
    // Raw payloads are copied and zero-padded.
    const size_t optn = file.Payload("OPTN");
    EXPECT_EQ(file.Size("OPTN"), 8u);
    EXPECT_EQ(std::vector<uint8_t>(file.Bytes().begin() + optn, file.Bytes().begin() + optn + 8),
              (std::vector<uint8_t>{1, 2, 3, 4, 5, 0, 0, 0}));
    EXPECT_EQ(file.Size("HELP"), 0u);

    // The exported order is the one the writer follows.
    const std::vector<std::string>& order = DataFile_ChunkOrder();
    EXPECT_EQ(order.front(), "GEN8");
    EXPECT_LT(std::find(order.begin(), order.end(), "GEN8"), std::find(order.begin(), order.end(), "VARI"));
}

TEST(DataFileContainer, WritingIsDeterministic)
{
    EXPECT_EQ(DataFile_Write(SmallGame(), 17), DataFile_Write(SmallGame(), 17));
}

// ---------------------------------------------------------------- byte builder

TEST(ByteBuilder, ResolvesForwardBackwardAndRelativeOffsets)
{
    ByteBuilder out;
    const ByteBuilder::Label later = out.NewLabel();
    const ByteBuilder::Label early = out.NewLabel();
    out.PutU8(0xAA);
    out.Align(4);
    out.Bind(early);               // 4
    out.PutOffset(later);          // 4: forward
    out.PutOffset(early);          // 8: backward
    out.PutRelativeOffset(later);  // 12: later - 12
    out.PutOffset(ByteBuilder::kNoLabel);
    out.PutU16(0x1234);
    out.Align(4);
    out.Bind(later);               // 24
    out.PutRelativeOffset(early);  // 24: 4 - 24
    const std::vector<uint8_t> bytes = out.Finish();

    ASSERT_EQ(bytes.size(), 28u);
    auto u32 = [&](size_t at) {
        uint32_t value;
        std::memcpy(&value, &bytes[at], 4);
        return value;
    };
    EXPECT_EQ(bytes[0], 0xAA);
    EXPECT_EQ(bytes[1] | bytes[2] | bytes[3], 0);
    EXPECT_EQ(u32(4), 24u);
    EXPECT_EQ(u32(8), 4u);
    EXPECT_EQ(static_cast<int32_t>(u32(12)), 12);
    EXPECT_EQ(u32(16), 0u);
    EXPECT_EQ(u32(20), 0x1234u);
    EXPECT_EQ(static_cast<int32_t>(u32(24)), -20);
}

TEST(ByteBuilder, RefusesUnboundAndTwiceBoundLabels)
{
    ByteBuilder out;
    const ByteBuilder::Label label = out.NewLabel();
    out.PutOffset(label);
    EXPECT_THROW(out.Finish(), std::logic_error);

    ByteBuilder twice;
    const ByteBuilder::Label once = twice.NewLabel();
    twice.Bind(once);
    EXPECT_THROW(twice.Bind(once), std::logic_error);
}

// ---------------------------------------------------------------- strings

TEST(DataFileStrings, ExplicitTextsComeFirstAndReferencesShareEqualTexts)
{
    GameDescription game = SmallGame();
    game.strings = {"hello", "", "hello", "Small"};
    game.objects = {Object("Small")};
    const FileReader file = WriteAndRead(game, 17);

    const std::vector<std::string> table = file.StringTable();
    ASSERT_GE(table.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(table.begin(), table.begin() + 4), game.strings);
    // Every text is stored once beyond the explicit list.
    for (size_t i = 4; i < table.size(); ++i)
        for (size_t j = 0; j < i; ++j)
            EXPECT_NE(table[i], table[j]) << i << " repeats " << j;

    // The game name and the object name refer to the explicit "Small" entry.
    const size_t strg = file.Payload("STRG");
    const uint32_t smallEntry = file.U32(strg + 4 + 4 * 3);
    EXPECT_EQ(file.U32(file.Payload("GEN8") + 40), smallEntry + 4);
    const size_t objt = file.Payload("OBJT");
    EXPECT_EQ(file.U32(file.U32(objt + 4)), smallEntry + 4);
    // Code names land in the table too, found through the CODE entries.
    EXPECT_NE(std::find(table.begin(), table.end(), "vsl_Script_walk"), table.end());
}

TEST(DataFileStrings, EmptyOptionalTextsAreOffsetZero)
{
    GameDescription game;
    game.objects = {ObjectEntry{}};
    game.scripts = {ScriptEntry{"", "vsl_Script_x", false}};
    game.code = CodeList({"vsl_Script_x"});
    const FileReader file = WriteAndRead(game, 17);
    const size_t gen8 = file.Payload("GEN8");
    EXPECT_EQ(file.U32(gen8 + 8), 0u);   // configuration name
    EXPECT_EQ(file.U32(gen8 + 40), 0u);  // game name
    EXPECT_EQ(file.U32(gen8 + 100), 0u); // display name
    EXPECT_EQ(file.U32(file.U32(file.Payload("OBJT") + 4)), 0u);
    EXPECT_EQ(file.U32(file.U32(file.Payload("SCPT") + 4)), 0u);
}

// ---------------------------------------------------------------- GEN8

struct Gen8Case {
    int version;
    size_t roomCountAt;
    size_t sizeWithoutRooms;
};

class Gen8Layout : public testing::TestWithParam<Gen8Case> {};

TEST_P(Gen8Layout, FieldsAndRoomOrderSitWhereTheVersionPutsThem)
{
    const Gen8Case& c = GetParam();
    const GameDescription game = SmallGame();
    const FileReader file = WriteAndRead(game, c.version);
    const size_t at = file.Payload("GEN8");
    const size_t rooms = game.general.roomOrder.size();

    EXPECT_EQ(file.Size("GEN8"), c.sizeWithoutRooms + 4 * rooms);
    EXPECT_EQ(file.U8(at + 0), 1);
    EXPECT_EQ(file.U8(at + 1), c.version);
    EXPECT_EQ(file.StringAt(at + 8), "Release");
    EXPECT_EQ(file.U32(at + 12), 100123u);
    EXPECT_EQ(file.U32(at + 16), 10000456u);
    EXPECT_EQ(file.U32(at + 20), 0xC0FFEEu);
    EXPECT_EQ(file.StringAt(at + 40), "Small");
    ASSERT_EQ(file.U32(at + c.roomCountAt), rooms);
    for (size_t i = 0; i < rooms; ++i)
        EXPECT_EQ(file.I32(at + c.roomCountAt + 4 + 4 * i), game.general.roomOrder[i]);
    if (c.version >= 8) {
        EXPECT_EQ(file.U32(at + 60), 800u);
        EXPECT_EQ(file.U32(at + 64), 600u);
        EXPECT_EQ(file.U32(at + 68), 0x2001u);
    }
    if (c.version >= 10) {
        EXPECT_EQ(file.StringAt(at + 100), "Small Game");
    }
    if (c.version >= 14) {
        EXPECT_EQ(file.F32(at + 172 + 4 * rooms), 30.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(Versions, Gen8Layout,
                         testing::Values(Gen8Case{1, 44, 48}, Gen8Case{7, 44, 48}, Gen8Case{8, 100, 104},
                                         Gen8Case{9, 100, 104}, Gen8Case{10, 104, 108}, Gen8Case{11, 112, 116},
                                         Gen8Case{12, 120, 124}, Gen8Case{13, 124, 128}, Gen8Case{14, 128, 176},
                                         Gen8Case{15, 128, 176}, Gen8Case{17, 128, 176}),
                         [](const testing::TestParamInfo<Gen8Case>& info) {
                             return "V" + std::to_string(info.param.version);
                         });

// ---------------------------------------------------------------- VARI and FUNC

GameDescription ReferencesGame()
{
    GameDescription game;
    game.code = CodeList({"vsl_Script_a", "vsl_Script_b"});
    game.variables.globalCount = 1;
    game.variables.instanceCount = 2;
    game.variables.maxLocals = 3;
    game.variables.entries = {{"score", -5, 0, 2, 0x40}, {"hp", -1, 7, 0, 0}};
    game.functions.entries = {{"show_debug_message", 1, 0x80}, {"abs", 0, 0}};
    game.functions.codeLocals = {{"vsl_Script_b", {"i", "total"}}, {"vsl_Script_a", {}}};
    return game;
}

TEST(DataFileReferences, FromVersion15VariHasCountsAndTwentyByteEntries)
{
    const FileReader file = WriteAndRead(ReferencesGame(), 15);
    const size_t vari = file.Payload("VARI");
    ASSERT_EQ(file.Size("VARI"), 12u + 2 * 20);
    EXPECT_EQ(file.U32(vari + 0), 1u);
    EXPECT_EQ(file.U32(vari + 4), 2u);
    EXPECT_EQ(file.U32(vari + 8), 3u);
    EXPECT_EQ(file.StringAt(vari + 12), "score");
    EXPECT_EQ(file.I32(vari + 16), -5);
    EXPECT_EQ(file.I32(vari + 20), 0);
    EXPECT_EQ(file.U32(vari + 24), 2u);
    EXPECT_EQ(file.U32(vari + 28), 0x40u);
    EXPECT_EQ(file.StringAt(vari + 32), "hp");
    EXPECT_EQ(file.I32(vari + 36), -1);
    EXPECT_EQ(file.I32(vari + 40), 7);
}

TEST(DataFileReferences, FromVersion15FuncHasCountEntriesAndCodeLocals)
{
    const FileReader file = WriteAndRead(ReferencesGame(), 17);
    const size_t func = file.Payload("FUNC");
    EXPECT_EQ(file.U32(func), 2u);
    EXPECT_EQ(file.StringAt(func + 4), "show_debug_message");
    EXPECT_EQ(file.U32(func + 8), 1u);
    EXPECT_EQ(file.U32(func + 12), 0x80u);
    EXPECT_EQ(file.StringAt(func + 16), "abs");
    size_t at = func + 4 + 2 * 12;
    EXPECT_EQ(file.U32(at), 2u); // code-locals entries
    EXPECT_EQ(file.U32(at + 4), 2u);
    EXPECT_EQ(file.StringAt(at + 8), "vsl_Script_b");
    EXPECT_EQ(file.StringAt(at + 16), "i");
    EXPECT_EQ(file.StringAt(at + 24), "total");
    at += 4 + 8 + 2 * 8; // past the count and the first entry
    EXPECT_EQ(file.U32(at), 0u);
    EXPECT_EQ(file.StringAt(at + 4), "vsl_Script_a");
    EXPECT_EQ(file.Size("FUNC"), at + 8 - func);
}

TEST(DataFileReferences, BelowVersion15BothAreBareTwelveByteEntries)
{
    const FileReader file = WriteAndRead(ReferencesGame(), 14);
    const size_t vari = file.Payload("VARI");
    ASSERT_EQ(file.Size("VARI"), 2u * 12);
    EXPECT_EQ(file.StringAt(vari), "score");
    EXPECT_EQ(file.U32(vari + 4), 2u);
    EXPECT_EQ(file.U32(vari + 8), 0x40u);
    EXPECT_EQ(file.StringAt(vari + 12), "hp");
    const size_t func = file.Payload("FUNC");
    ASSERT_EQ(file.Size("FUNC"), 2u * 12);
    EXPECT_EQ(file.StringAt(func), "show_debug_message");
    EXPECT_EQ(file.U32(func + 4), 1u);
    EXPECT_EQ(file.StringAt(func + 12), "abs");
}

// ---------------------------------------------------------------- CODE

TEST(DataFileCode, EntriesCarryTheirNamesInCodeIndexOrderInBothLayouts)
{
    GameDescription game;
    game.code = CodeList({"vsl_Script_a", "vsl_Object_o_Create_0"});
    game.code[0].locals = 2;
    game.code[0].arguments = 3;
    game.code[0].argumentFlags = 5;
    game.code[0].bytecode = {0x11111111, 0x22222222};
    for (int version : {14, 15}) {
        SCOPED_TRACE(version);
        const FileReader file = WriteAndRead(game, version);
        const size_t code = file.Payload("CODE");
        ASSERT_EQ(file.U32(code), 2u);
        const size_t first = file.U32(code + 4);
        const size_t second = file.U32(code + 8);
        EXPECT_EQ(file.String(file.U32(first)), "vsl_Script_a");
        EXPECT_EQ(file.String(file.U32(second)), "vsl_Object_o_Create_0");
        EXPECT_EQ(file.U32(first + 4), 8u);
        EXPECT_EQ(file.U32(second + 4), 0u);
        size_t bytecode = first + 8;
        if (version >= 15) {
            EXPECT_EQ(file.U16(first + 8), 2);
            EXPECT_EQ(file.U16(first + 10), 3 | (5 << 13));
            EXPECT_EQ(file.U32(first + 16), 0u);
            bytecode = first + 12 + file.I32(first + 12);
            EXPECT_LE(second + 20, file.Payload("CODE") + file.Size("CODE"));
        }
        EXPECT_EQ(file.U32(bytecode), 0x11111111u);
        EXPECT_EQ(file.U32(bytecode + 4), 0x22222222u);
    }
}

// ---------------------------------------------------------------- SCPT, GLOB, VNEN

TEST(DataFileScripts, ScriptsAndCodeListsAreBoundByCodeIndex)
{
    const FileReader file = WriteAndRead(SmallGame(), 17);
    const size_t scpt = file.Payload("SCPT");
    ASSERT_EQ(file.U32(scpt), 3u);
    EXPECT_EQ(file.U32(scpt + 8), 0u); // empty slot
    const size_t walk = file.U32(scpt + 4);
    EXPECT_EQ(file.StringAt(walk), "vsl_Script_walk");
    EXPECT_EQ(file.U32(walk + 4), 1u);
    const size_t vector = file.U32(scpt + 12);
    EXPECT_EQ(file.StringAt(vector), "Vector");
    EXPECT_EQ(file.U32(vector + 4), 0x80000004u); // constructor bit

    const size_t glob = file.Payload("GLOB");
    EXPECT_EQ(file.Size("GLOB"), 8u);
    EXPECT_EQ(file.U32(glob), 1u);
    EXPECT_EQ(file.U32(glob + 4), 0u);
    const size_t vnen = file.Payload("VNEN");
    EXPECT_EQ(file.U32(vnen), 2u);
    EXPECT_EQ(file.U32(vnen + 4), 5u);
    EXPECT_EQ(file.U32(vnen + 8), 0u);
}

// ---------------------------------------------------------------- OBJT

GameDescription ObjectsGame()
{
    GameDescription game;
    game.code = CodeList({"vsl_Object_objA_Create_0", "vsl_Object_objA_Collision_2", "vsl_Object_objA_Alarm_3"});
    ObjectEntry a;
    a.name = "objA";
    a.sprite = 5;
    a.visible = false;
    a.managed = true;
    a.solid = true;
    a.depth = -20;
    a.persistent = true;
    a.parent = 2;
    a.mask = 7;
    a.physics.usesPhysics = true;
    a.physics.sensor = true;
    a.physics.shape = 2;
    a.physics.density = 0.5f;
    a.physics.restitution = 0.25f;
    a.physics.collisionGroup = -3;
    a.physics.linearDamping = 0.125f;
    a.physics.angularDamping = 0.75f;
    a.physics.friction = 0.5f;
    a.physics.awake = false;
    a.physics.kinematic = true;
    a.physics.points = {{1, 2}, {3, 4}};
    a.events = {Event(4, 2, "vsl_Object_objA_Collision_2"), Event(0, 0, "vsl_Object_objA_Create_0"),
                Event(2, 3, "vsl_Object_objA_Alarm_3"), Event(2, 5, "")};
    game.objects = {a, std::nullopt, Object("objB")};
    return game;
}

struct ObjtCase {
    int version;
    size_t eventsAt; // where the event lists begin for two physics points
};

class ObjtLayout : public testing::TestWithParam<ObjtCase> {};

TEST_P(ObjtLayout, RecordPhysicsAndEventListsFollowTheVersion)
{
    const ObjtCase& c = GetParam();
    const FileReader file = WriteAndRead(ObjectsGame(), c.version);
    const size_t objt = file.Payload("OBJT");
    ASSERT_EQ(file.U32(objt), 3u);
    EXPECT_EQ(file.U32(objt + 8), 0u);
    const size_t a = file.U32(objt + 4);

    EXPECT_EQ(file.StringAt(a), "objA");
    EXPECT_EQ(file.I32(a + 4), 5);
    EXPECT_EQ(file.U32(a + 8), 0u);
    EXPECT_EQ(file.U32(a + 12), 1u);
    EXPECT_EQ(file.U32(a + 16), 1u);
    EXPECT_EQ(file.I32(a + 20), -20);
    EXPECT_EQ(file.U32(a + 24), 1u);
    EXPECT_EQ(file.I32(a + 28), 2);
    EXPECT_EQ(file.I32(a + 32), 7);
    if (c.version >= 6) {
        EXPECT_EQ(file.U32(a + 36), 1u);
        EXPECT_EQ(file.U32(a + 40), 1u);
        EXPECT_EQ(file.I32(a + 44), 2);
        EXPECT_EQ(file.F32(a + 48), 0.5f);
        EXPECT_EQ(file.F32(a + 52), 0.25f);
        EXPECT_EQ(file.I32(a + 56), -3);
        EXPECT_EQ(file.F32(a + 60), 0.125f);
        EXPECT_EQ(file.F32(a + 64), 0.75f);
        EXPECT_EQ(file.U32(a + 68), 2u);
        const size_t points = c.version >= 9 ? 84 : 72;
        if (c.version >= 9) {
            EXPECT_EQ(file.F32(a + 72), 0.5f);
            EXPECT_EQ(file.U32(a + 76), 0u);
            EXPECT_EQ(file.U32(a + 80), 1u);
        }
        EXPECT_EQ(file.F32(a + points), 1.0f);
        EXPECT_EQ(file.F32(a + points + 4), 2.0f);
        EXPECT_EQ(file.F32(a + points + 8), 3.0f);
        EXPECT_EQ(file.F32(a + points + 12), 4.0f);
    }

    // Event lists: one per type; each event's first action holds the code index at byte 32.
    const size_t lists = a + c.eventsAt;
    ASSERT_EQ(file.U32(lists), static_cast<uint32_t>(kEventTypeCount));
    auto eventsOf = [&](int type) {
        std::vector<std::pair<int32_t, int32_t>> events; // number, code index
        const size_t list = file.U32(lists + 4 + 4 * type);
        for (uint32_t i = 0; i < file.U32(list); ++i) {
            const size_t event = file.U32(list + 4 + 4 * i);
            EXPECT_EQ(file.U32(event + 4), 1u);
            events.emplace_back(file.I32(event), file.I32(file.U32(event + 8) + 32));
        }
        return events;
    };
    using Events = std::vector<std::pair<int32_t, int32_t>>;
    EXPECT_EQ(eventsOf(0), (Events{{0, 0}}));
    EXPECT_EQ(eventsOf(1), Events{});
    EXPECT_EQ(eventsOf(2), (Events{{3, 2}, {5, -1}}));
    EXPECT_EQ(eventsOf(4), (Events{{2, 1}}));
    EXPECT_EQ(eventsOf(14), Events{});

    const size_t b = file.U32(objt + 12);
    EXPECT_EQ(file.StringAt(b), "objB");
    EXPECT_EQ(file.I32(b + 4), -1);
    EXPECT_EQ(file.U32(b + 8), 1u);
    EXPECT_EQ(file.I32(b + 28), -1);
}

INSTANTIATE_TEST_SUITE_P(Versions, ObjtLayout,
                         testing::Values(ObjtCase{5, 36}, ObjtCase{6, 72 + 16}, ObjtCase{8, 72 + 16},
                                         ObjtCase{9, 84 + 16}, ObjtCase{17, 84 + 16}),
                         [](const testing::TestParamInfo<ObjtCase>& info) {
                             return "V" + std::to_string(info.param.version);
                         });

// ---------------------------------------------------------------- faults

struct FaultCase {
    const char* name;
    void (*spoil)(GameDescription&);
    const char* path;
};

const FaultCase kFaults[] = {
    {"UnknownEventCode", [](GameDescription& g) { g.objects[0]->events[0].code = "vsl_nope"; },
     "$.objects[0].events[0].code"},
    {"EventTypeOutOfRange", [](GameDescription& g) { g.objects[0]->events[1].type = 15; },
     "$.objects[0].events[1].type"},
    {"UnknownScriptCode", [](GameDescription& g) { g.scripts = {ScriptEntry{"s", "vsl_Script_s", false}}; },
     "$.scripts[0].code"},
    {"UnknownGameEndCode", [](GameDescription& g) { g.gameEnd = {"vsl_Object_objA_Create_0", "x"}; },
     "$.gameEnd[1]"},
    {"UnknownGlobalScript", [](GameDescription& g) { g.globalScripts = {"x"}; }, "$.globalScripts[0]"},
    {"UnknownCodeLocals", [](GameDescription& g) { g.functions.codeLocals = {{"x", {}}}; },
     "$.functions.codeLocals[0].code"},
    {"DuplicateCodeName", [](GameDescription& g) { g.code.push_back(g.code[0]); }, "$.code[3]"},
    {"NamelessCode", [](GameDescription& g) { g.code[1].name.clear(); }, "$.code[1]"},
    {"TooManyArguments", [](GameDescription& g) { g.code[0].arguments = 8192; }, "$.code[0].arguments"},
    {"NamelessVariable", [](GameDescription& g) { g.variables.entries = {{}}; }, "$.variables.entries[0].name"},
    {"ZeroByteInText", [](GameDescription& g) { g.objects[0]->name = std::string("a\0b", 3); },
     "$.objects[0].name"},
    {"ShortTag", [](GameDescription& g) { g.chunks = {{"ABC", {}}}; }, "$.chunks[0].tag"},
    {"GeneratedTagGivenRaw", [](GameDescription& g) { g.chunks = {{"OBJT", {}}}; }, "$.chunks[0].tag"},
    {"TagGivenTwice", [](GameDescription& g) { g.chunks = {{"NINE", {}}, {"NINE", {}}}; }, "$.chunks[1].tag"},
};

class DataFileFaults : public testing::TestWithParam<FaultCase> {};

TEST_P(DataFileFaults, ReportThePlaceInTheDescription)
{
    GameDescription game = ObjectsGame();
    GetParam().spoil(game);
    try {
        DataFile_Write(game, 17);
        FAIL() << "no error";
    } catch (const DataFileError& error) {
        EXPECT_EQ(error.Path(), GetParam().path) << error.what();
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DataFileFaults, testing::ValuesIn(kFaults),
                         [](const testing::TestParamInfo<FaultCase>& info) { return info.param.name; });

TEST(DataFileFaults, VersionMustBeAByte)
{
    EXPECT_THROW(DataFile_Write(GameDescription{}, 256), DataFileError);
    EXPECT_THROW(DataFile_Write(GameDescription{}, -1), DataFileError);
    EXPECT_NO_THROW(DataFile_Write(GameDescription{}, 0));
}

// ---------------------------------------------------------------- kavo-pack

// kavo-pack lies at the top of the build folder; this program one folder below.
std::filesystem::path BuildFolder()
{
    if (const char* dir = std::getenv("KAVO_BINARY_DIR"))
        return dir;
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : self.parent_path().parent_path();
}

std::filesystem::path PackProgram()
{
    const std::filesystem::path build = BuildFolder();
    return build.empty() ? build : build / "kavo-pack";
}

// This file's path may be relative to the build folder (the compiler cache
// strips the source root), which is where the compiler ran.
std::filesystem::path SourceRoot()
{
    std::filesystem::path self(__FILE__);
    if (self.is_relative())
        self = BuildFolder() / self;
    return self.parent_path().parent_path().parent_path();
}

std::vector<uint8_t> ReadFile(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

class KavoPack : public testing::Test {
protected:
    void SetUp() override
    {
        m_program = PackProgram();
        if (m_program.empty() || !std::filesystem::exists(m_program))
            GTEST_SKIP() << "kavo-pack is not built";
        m_dir = std::filesystem::temp_directory_path() /
                ("kavo_pack_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                 std::to_string(reinterpret_cast<uintptr_t>(this)));
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override
    {
        if (!m_dir.empty())
            std::filesystem::remove_all(m_dir);
    }
    // Runs kavo-pack; returns its exit code and leaves its error output in m_errors.
    int Pack(const std::string& description, const std::filesystem::path& output)
    {
        const std::filesystem::path input = m_dir / "game.json";
        std::ofstream(input) << description;
        const std::filesystem::path errors = m_dir / "errors.txt";
        const std::string command = "'" + m_program.string() + "' '" + input.string() + "' '" + output.string() +
                                    "' 2> '" + errors.string() + "'";
        const int status = std::system(command.c_str());
        const std::vector<uint8_t> text = ReadFile(errors);
        m_errors.assign(text.begin(), text.end());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::filesystem::path m_program;
    std::filesystem::path m_dir;
    std::string m_errors;
};

TEST_F(KavoPack, TheSampleDescriptionGivesTheSameBytesAsTheModel)
{
    std::ifstream sample(SourceRoot() / "samples" / "minimal.json");
    const std::string text((std::istreambuf_iterator<char>(sample)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(text.empty());
    const std::filesystem::path output = m_dir / "minimal.win";
    ASSERT_EQ(Pack(text, output), 0) << m_errors;

    GameDescription game;
    game.general.gameName = "Minimal";
    game.code = CodeList({"vsl_GlobalScript_setup", "vsl_Script_add_money", "vsl_Object_objBase_Create_0",
                          "vsl_Object_objPlayer_Step_0", "vsl_Object_objPlayer_Collision_objWall",
                          "vsl_GlobalScript_goodbye"});
    game.scripts = {ScriptEntry{"vsl_Script_add_money", "vsl_Script_add_money", false}};
    game.globalScripts = {"vsl_GlobalScript_setup"};
    game.gameEnd = {"vsl_GlobalScript_goodbye"};
    ObjectEntry base = Object("objBase");
    base.events = {Event(0, 0, "vsl_Object_objBase_Create_0")};
    ObjectEntry player = Object("objPlayer");
    player.depth = -10;
    player.parent = 0;
    player.events = {Event(3, 0, "vsl_Object_objPlayer_Step_0"),
                     Event(4, 2, "vsl_Object_objPlayer_Collision_objWall")};
    ObjectEntry wall = Object("objWall");
    wall.solid = true;
    game.objects = {base, player, wall};
    game.strings = {"Hello from the string table"};
    game.chunks = {{"OPTN", {0, 0, 0, 0}}};
    EXPECT_EQ(ReadFile(output), DataFile_Write(game, 17));
}

TEST_F(KavoPack, BadDescriptionsAreRefusedWithTheirJsonPath)
{
    const struct {
        const char* json;
        const char* message;
    } cases[] = {
        {R"({"version": 17, "objects": [{"name": "a", "events": [{"type": 3, "code": "x"}]}]})",
         "$.objects[0].events[0].code: no code entry named \"x\""},
        {R"({"version": 17, "objects": [{"name": "a", "parent": "b"}]})", "$.objects[0].parent: no object named"},
        {R"({"version": 17, "objects": [{"nmae": "a"}]})", "$.objects[0]: unknown key \"nmae\""},
        {R"({"version": 17, "general": {"windowWidth": -4}})", "$.general.windowWidth: must be an integer"},
        {R"({"version": 17, "code": [3]})", "$.code[0]: expected a compiled function name"},
        {R"({"version": 17, "chunks": [{"tag": "NINE", "hex": "abc"}]})", "$.chunks[0].hex: odd number"},
        {R"({"general": {}})", "$: missing \"version\""},
        {"{\"version\": 17,\n  \"code\": [}", "not valid JSON at line 2"},
        {"", "not valid JSON"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        const std::filesystem::path output = m_dir / "bad.win";
        EXPECT_EQ(Pack(c.json, output), 1);
        EXPECT_NE(m_errors.find(c.message), std::string::npos) << m_errors;
        EXPECT_FALSE(std::filesystem::exists(output));
    }
}

} // namespace
