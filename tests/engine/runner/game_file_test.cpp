#include "engine/vm/compiled_game.h"
#include "engine/platform/console.h"
#include "engine/platform/frame_clock.h"
#include "engine/datafile/data_block.h"
#include "engine/datafile/game_file.h"
#include "engine/datafile/game_header.h"
#include "engine/runtime/gc.h"
#include "engine/runner/builtin_families.h"
#include "engine/runner/game_start.h"
#include "tools/datafile/form_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The first chunk's payload starts at byte 16 of the file ("FORM", length,
// tag, size): string references inside a first GEN8 chunk are computed from it.
constexpr uint32_t kFirstPayload = 16;

class Gen8Builder {
public:
    explicit Gen8Builder(uint8_t version, size_t fixedBytes = 256) : m_bytes(fixedBytes, 0) { m_bytes[1] = version; }

    void U32(size_t at, uint32_t value) { std::memcpy(&m_bytes[at], &value, 4); }
    void F32(size_t at, float value) { std::memcpy(&m_bytes[at], &value, 4); }
    // Appends a string after the fixed part and stores its reference at `at`.
    void String(size_t at, const std::string& text)
    {
        const uint32_t length = static_cast<uint32_t>(text.size());
        const size_t start = m_bytes.size();
        m_bytes.resize(start + 4 + text.size() + 1, 0);
        std::memcpy(&m_bytes[start], &length, 4);
        std::memcpy(&m_bytes[start + 4], text.data(), text.size());
        U32(at, kFirstPayload + static_cast<uint32_t>(start) + 4);
    }
    std::vector<uint8_t> Bytes() const { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};

class GameFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GameHeader_Reset();
        GameData_Free();
        g_GameData.path = "test.win";
    }
    void TearDown() override
    {
        // LoadGameData made a global object.
        GC_ReleaseRoots();
        GC_CollectAll();
        GC_Reset();
        GameData_Free();
        GameHeader_Reset();
        GameClock.SetFixedFPS(0);
    }

    static void Load(const FormWriter& writer) { g_GameData.bytes = writer.Build(); }

    // Runs the pre-scan and returns what the debug console printed.
    static bool PreScan(std::string* printed)
    {
        testing::internal::CaptureStdout();
        const bool ok = Code_Load(InitVSLFunctions);
        *printed = testing::internal::GetCapturedStdout();
        return ok;
    }
};

TEST_F(GameFileTest, HeaderFieldsFromVersion14)
{
    Gen8Builder gen8(14);
    gen8.String(40, "KAVO");
    gen8.U32(12, 100500);
    gen8.U32(20, 77);
    gen8.U32(60, 640);
    gen8.U32(64, 480);
    gen8.U32(68, 0x2000 | 0x200 | 0x1);
    gen8.U32(128, 3);
    gen8.U32(132, 3);
    gen8.U32(136, 1);
    gen8.U32(140, 2);
    gen8.F32(172 + 12, 30.0f);
    FormWriter writer;
    writer.AddChunk("GEN8", gen8.Bytes());
    Load(writer);
    std::string printed;
    ASSERT_TRUE(PreScan(&printed)) << printed;
    EXPECT_TRUE(g_GameHeader.loaded);
    EXPECT_EQ(g_GameHeader.version, 14);
    EXPECT_EQ(g_GameHeader.name, "KAVO");
    EXPECT_EQ(g_GameHeader.configName, "Default");
    EXPECT_EQ(g_GameHeader.lastInstanceId, 100500);
    EXPECT_EQ(g_GameHeader.gameIdBlock[0], 77u);
    EXPECT_EQ(g_GameHeader.windowWidth, 640);
    EXPECT_EQ(g_GameHeader.windowHeight, 480);
    EXPECT_EQ(g_GameHeader.orientation, 1);
    EXPECT_EQ(g_GameHeader.roomOrder, (std::vector<int32_t>{3, 1, 2}));
    EXPECT_DOUBLE_EQ(g_GameHeader.gameSpeed, 30.0);
    EXPECT_DOUBLE_EQ(GameClock.GetFPS(), 30.0);
}

TEST_F(GameFileTest, RoomOrderPositionFollowsTheVersion)
{
    struct Case {
        uint8_t version;
        size_t at;
    };
    const Case cases[] = {{7, 44}, {8, 100}, {9, 100}, {10, 104}, {11, 112}, {12, 120}, {13, 124}, {14, 128}};
    for (const Case& c : cases) {
        SetUp();
        Gen8Builder gen8(c.version);
        gen8.U32(c.at, 2);
        gen8.U32(c.at + 4, 5);
        gen8.U32(c.at + 8, 4);
        if (c.version >= 14)
            gen8.F32(172 + 8, 60.0f);
        FormWriter writer;
        writer.AddChunk("GEN8", gen8.Bytes());
        Load(writer);
        std::string printed;
        ASSERT_TRUE(PreScan(&printed)) << int(c.version) << printed;
        EXPECT_EQ(g_GameHeader.roomOrder, (std::vector<int32_t>{5, 4})) << int(c.version);
    }
}

TEST_F(GameFileTest, BadFieldsAreLoadErrorsNamingTheChunkAndOffset)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> gen8;
        const char* message;
    };
    Gen8Builder badString(14);
    badString.U32(40, 999999);
    Gen8Builder badCount(14);
    badCount.U32(128, 0x40000000);
    Gen8Builder zeroSpeed(14);
    zeroSpeed.F32(172, 0.0f);
    // New ids continue from the last one: a negative one would hand out the
    // query targets' numbers.
    Gen8Builder negativeId(14);
    negativeId.U32(12, static_cast<uint32_t>(-5));
    Gen8Builder lowestId(14);
    lowestId.U32(12, 0x80000000u);
    // The frame clock divides a second by the speed: a denormal or a rate
    // below one frame a second would overflow the frame time.
    Gen8Builder denormalSpeed(14);
    denormalSpeed.U32(172, 2);
    Gen8Builder slowSpeed(14);
    slowSpeed.F32(172, 0.99f);
    Gen8Builder nanSpeed(14);
    nanSpeed.U32(172, 0x7FC00000u);
    const Case cases[] = {
        {"string outside the file", badString.Bytes(),
         "string offset 999999 outside the file in chunk \"GEN8\" at offset 56"},
        {"room order too long", badCount.Bytes(), "room order count 1073741824 runs past the chunk in chunk \"GEN8\" at offset 144"},
        {"chunk too short", std::vector<uint8_t>(8, 0), "header field outside the chunk in chunk \"GEN8\""},
        {"no game speed", zeroSpeed.Bytes(), "is not a positive number of frames a second in chunk \"GEN8\" at offset 188"},
        {"negative last instance id", negativeId.Bytes(), "last instance id -5 is negative in chunk \"GEN8\" at offset 28"},
        {"lowest last instance id", lowestId.Bytes(),
         "last instance id -2147483648 is negative in chunk \"GEN8\" at offset 28"},
        {"denormal game speed", denormalSpeed.Bytes(),
         "game speed 0.000000 is not a positive number of frames a second in chunk \"GEN8\" at offset 188"},
        {"under a frame a second", slowSpeed.Bytes(),
         "game speed 0.990000 is not a positive number of frames a second in chunk \"GEN8\" at offset 188"},
        {"speed not a number", nanSpeed.Bytes(), "is not a positive number of frames a second in chunk \"GEN8\" at offset 188"},
    };
    for (const Case& c : cases) {
        SetUp();
        std::vector<uint8_t> payload = c.gen8;
        payload[1] = 14;
        FormWriter writer;
        writer.AddChunk("GEN8", payload);
        Load(writer);
        std::string printed;
        EXPECT_FALSE(PreScan(&printed)) << c.name;
        EXPECT_NE(printed.find(c.message), std::string::npos) << c.name << ":\n" << printed;
    }
}

// The edges of what a header may give are games that run.
TEST_F(GameFileTest, TheSlowestSpeedAndTheHighestLastIdAreAccepted)
{
    struct Case {
        float speed;
        uint32_t lastInstanceId;
    };
    const Case cases[] = {{1.0f, 0x7FFFFFFFu}, {kMaxGameSpeed, 0}};
    for (const Case& c : cases) {
        SetUp();
        Gen8Builder gen8(14);
        gen8.U32(12, c.lastInstanceId);
        gen8.F32(172, c.speed);
        FormWriter writer;
        writer.AddChunk("GEN8", gen8.Bytes());
        Load(writer);
        std::string printed;
        ASSERT_TRUE(PreScan(&printed)) << c.speed << printed;
        EXPECT_EQ(g_GameHeader.lastInstanceId, static_cast<int32_t>(c.lastInstanceId));
        EXPECT_DOUBLE_EQ(g_GameHeader.gameSpeed, c.speed);
        EXPECT_DOUBLE_EQ(GameClock.GetFPS(), c.speed);
    }
}

TEST_F(GameFileTest, KeptListsAndUnknownChunks)
{
    // Code lists name entries of the compiled code table.
    CompiledCodeEntry table[10] = {};
    for (CompiledCodeEntry& entry : table)
        entry.name = "vsl_GlobalScript_test";
    CompiledGameInfo game;
    game.codeCount = 10;
    game.codeTable = table;
    g_CompiledGame = &game;
    std::vector<uint8_t> glob;
    Form_PutU32(glob, 2);
    Form_PutU32(glob, 7);
    Form_PutU32(glob, 9);
    std::vector<uint8_t> vnen;
    Form_PutU32(vnen, 1);
    Form_PutU32(vnen, 3);
    FormWriter writer;
    writer.AddChunk("GLOB", glob);
    writer.AddChunk("NINE", std::vector<uint8_t>(4, 0));
    writer.AddChunk("ABCD", std::vector<uint8_t>(4, 0));
    writer.AddChunk("VNEN", vnen);
    Load(writer);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(LoadGameData());
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(g_GameData.globalScriptCode, (std::vector<uint32_t>{7, 9}));
    // The walk goes on after an unknown chunk.
    EXPECT_EQ(g_GameData.gameEndCode, (std::vector<uint32_t>{3}));
    EXPECT_NE(printed.find("Nine-slice resource type not handled yet\n"), std::string::npos);
    EXPECT_NE(printed.find("unknown Chunk ABCD:1145258561\n"), std::string::npos) << printed;
    EXPECT_NE(printed.find("unknown chunk in chunk \"ABCD\" at offset 40"), std::string::npos) << printed;
    g_CompiledGame = nullptr;
}

TEST_F(GameFileTest, BadCodeListsFailTheLoad)
{
    struct Case {
        const char* tag;
        std::vector<uint32_t> words;
        int32_t compiledEntries;  // of the table below
        const char* message;
    };
    const Case cases[] = {
        {"VNEN", {50}, 0, "count 50 runs past the chunk in chunk \"VNEN\" at offset 16"},
        {"GLOB", {1, 0}, 0, "code index 0 lies outside the compiled code table of 0 entries in chunk \"GLOB\" at offset 20"},
        {"VNEN", {1, 0xFFFFFFFFu}, 0, "code index -1 lies outside the compiled code table"},
        // An object's event run as a global script would be called with the
        // wrong arguments.
        {"GLOB", {1, 1}, 2, "code index 1 names \"vsl_Object_obj_Step_0\", an event where a script is needed in chunk \"GLOB\" at offset 20"},
        {"VNEN", {1, 1}, 2, "an object's event where game-end or creation code is needed in chunk \"VNEN\""},
    };
    CompiledCodeEntry table[2] = {{"vsl_GlobalScript_a", nullptr, nullptr}, {"vsl_Object_obj_Step_0", nullptr, nullptr}};
    for (const Case& c : cases) {
        SetUp();
        std::vector<uint8_t> payload;
        for (uint32_t word : c.words)
            Form_PutU32(payload, word);
        CompiledGameInfo game;
        game.codeCount = c.compiledEntries;
        game.codeTable = table;
        g_CompiledGame = &game;
        FormWriter writer;
        writer.AddChunk(c.tag, payload);
        Load(writer);
        testing::internal::CaptureStdout();
        EXPECT_FALSE(LoadGameData()) << c.message;
        g_CompiledGame = nullptr;
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_NE(printed.find(c.message), std::string::npos) << printed;
        TearDown();
    }
}

} // namespace

namespace {
// A text reference read in place and as a copy: both accept exactly the
// references whose length word, text and ending zero lie in the block, and
// agree on the text (a zero inside it is kept in the copy and the length).
TEST(DataBlockTextTest, InPlaceAndCopiedReadsAgree)
{
    // Bytes 0-3: a length of 3, then "abc" and its zero (reference 4); bytes
    // 8-11: a length of 3, then "x", a zero, "y" and a zero (reference 12);
    // bytes 16-19: a length of 2 whose text "pq" ends without a zero; bytes
    // 22-25: a length of 200.
    std::vector<uint8_t> bytes = {3, 0, 0, 0, 'a', 'b', 'c', 0, 3, 0, 0, 0, 'x', 0, 'y', 0,
                                  2, 0, 0, 0, 'p', 'q', 200, 0, 0, 0, 'r'};
    const DataBlock block(bytes.data(), bytes.size());
    struct Case {
        uint32_t offset;
        bool ok;
        std::string text;
    };
    const Case cases[] = {
        {0, true, ""},
        {4, true, "abc"},
        {12, true, std::string("x\0y", 3)},
        {20, false, ""},                  // no zero after the text
        {26, false, ""},                  // the text runs past the block
        {2, false, ""},                   // the length word starts before the block
        {static_cast<uint32_t>(bytes.size()) + 4, false, ""},  // past the end
    };
    for (const Case& c : cases) {
        std::string copied = "old";
        const char* inPlace = nullptr;
        uint32_t length = 99;
        EXPECT_EQ(block.ReadString(c.offset, &copied), c.ok) << c.offset;
        EXPECT_EQ(block.ReadStringInPlace(c.offset, &inPlace, &length), c.ok) << c.offset;
        if (!c.ok)
            continue;
        EXPECT_EQ(copied, c.text) << c.offset;
        EXPECT_EQ(std::string(inPlace, length), c.text) << c.offset;
        EXPECT_EQ(inPlace[length], '\0') << c.offset;
        if (c.offset != 0) {
            EXPECT_EQ(reinterpret_cast<const uint8_t*>(inPlace), bytes.data() + c.offset) << "read in place";
        }
    }
}
} // namespace
