// The LANG and TAGS chunks through a whole load of a writer-built game: the
// language table's layout, empty and null cases and every bad count or
// reference as a load error naming the chunk and offset; the tag manager's
// adds, queries, removal order and lookups by kind; the text line list's
// clear; the asset names behind the tag lookups.
#include "engine/datafile/data_block.h"
#include "engine/world/asset_names.h"
#include "engine/world/language_table.h"
#include "engine/world/tag_manager.h"
#include "engine/world/text_line_list.h"
#include "tests/support/saved_game_world.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {

using FileBytes = std::vector<uint8_t>;

uint32_t WordAt(const FileBytes& bytes, size_t at)
{
    uint32_t word = 0;
    std::memcpy(&word, &bytes[at], 4);
    return word;
}

void PutWord(FileBytes& bytes, size_t at, uint32_t word) { std::memcpy(&bytes[at], &word, 4); }

size_t ChunkPayload(const FileBytes& bytes, const char* tag)
{
    for (size_t at = 8; at + 8 <= bytes.size(); at += 8 + WordAt(bytes, at + 4))
        if (std::memcmp(&bytes[at], tag, 4) == 0)
            return at + 8;
    return 0;
}

class LanguageTagsTest : public ::testing::Test {
protected:
    SavedGameWorld world;
    std::string printed;

    void TearDown() override { SavedGameWorld_Free(); }

    static GameDescription Describe(const std::function<void(GameDescription&)>& edit)
    {
        GameDescription game = SavedGameWorld_Describe();
        if (edit)
            edit(game);
        return game;
    }
    // Loads the bytes; false when the load failed (printed holds the lines).
    bool LoadBytes(const FileBytes& bytes)
    {
        GameHeader_Reset();
        GameData_Free();
        world.score.id = -1;
        world.list.id = -1;
        g_GameData.path = "tags.win";
        g_GameData.bytes = bytes;
        g_CompiledGame = &world.info;
        testing::internal::CaptureStdout();
        const bool ok = Code_Load(InitVSLFunctions) && LoadGameData() && PrepareGame();
        printed = testing::internal::GetCapturedStdout();
        return ok;
    }
};

LanguageSection TwoLanguages()
{
    LanguageSection section;
    section.keys = {"hello", "", "bye"};
    section.languages = {{"English", "en", {"Hello", "", "Bye"}}, {"Deutsch", "de", {"Hallo", "Na", "Tschuess"}}};
    return section;
}

TEST_F(LanguageTagsTest, TwoLanguagesOfThreeEntries)
{
    const FileBytes bytes = DataFile_Write(Describe([](GameDescription& g) { g.languages = TwoLanguages(); }), 17);
    const size_t payload = ChunkPayload(bytes, "LANG");
    ASSERT_NE(payload, 0u);
    ASSERT_TRUE(LoadBytes(bytes)) << printed;
    EXPECT_EQ(Language_State(), 0);
    EXPECT_EQ(Language_Count(), 2);
    EXPECT_EQ(Language_EntryCount(), 3);
    EXPECT_STREQ(Language_Key(0), "hello");
    EXPECT_EQ(Language_Key(1), nullptr) << "reference 0 is a null text";
    EXPECT_STREQ(Language_FirstText(1), "Deutsch");
    EXPECT_STREQ(Language_SecondText(1), "de");
    EXPECT_STREQ(Language_Text(1, 2), "Tschuess");
    EXPECT_EQ(Language_Text(0, 1), nullptr);
    EXPECT_EQ(Language_Text(2, 0), nullptr);
    std::string second;
    ASSERT_TRUE(DataBlock(bytes.data(), bytes.size()).ReadString(WordAt(bytes, payload + 4 * 11), &second));
    EXPECT_EQ(second, "Deutsch") << "word 3 + 3 + (3 + 2) begins the second language";
}

TEST_F(LanguageTagsTest, ACountOfZeroLoadsAnEmptyTable)
{
    for (const int32_t word : {1, 2}) {
        FileBytes bytes = DataFile_Write(Describe([](GameDescription& g) { g.languages = TwoLanguages(); }), 17);
        PutWord(bytes, ChunkPayload(bytes, "LANG") + 4 * word, 0);
        ASSERT_TRUE(LoadBytes(bytes)) << printed;
        EXPECT_EQ(Language_State(), -1);
        EXPECT_EQ(Language_Count(), 0);
        EXPECT_EQ(Language_EntryCount(), 0);
        SavedGameWorld_Free();
    }
}

struct BadChunk {
    const char* name;
    const char* tag;
    size_t word;  // patched word of the payload
    uint32_t value;
    const char* message;
};

TEST_F(LanguageTagsTest, BadCountsAndReferencesAreLoadErrorsNamingChunkAndOffset)
{
    const BadChunk cases[] = {
        {"languages past the chunk", "LANG", 1, 1000, "1000 languages of 3 entries need"},
        {"entries past the chunk", "LANG", 2, 0x40000000, "languages of 1073741824 entries need"},
        {"a key naming no text", "LANG", 3, 0xFFFFFFF0u, "a text reference 4294967280 that names no text"},
        {"a language text naming no text", "LANG", 12, 5, "a text reference 5 that names no text"},
        {"tags past the chunk", "TAGS", 1, 0x7FFFFFFF, "2147483647 tags do not fit the chunk"},
        {"a tag naming no text", "TAGS", 2, 3, "a text reference 3 that names no text"},
        {"assets past the chunk", "TAGS", 3, 1000, "1000 tagged assets do not fit the chunk"},
        {"an asset record outside the file", "TAGS", 4, 0xFFFFFF00u, "an asset record at 4294967040 outside the file"},
    };
    for (const BadChunk& bad : cases) {
        FileBytes bytes = DataFile_Write(Describe([](GameDescription& g) {
                                         g.languages = TwoLanguages();
                                         g.tags = TagSection{1, {"enemy"}, {{ASSET_OBJECT, 0, {"enemy"}}}};
                                     }),
                                     17);
        const size_t at = ChunkPayload(bytes, bad.tag) + 4 * bad.word;
        PutWord(bytes, at, bad.value);
        EXPECT_FALSE(LoadBytes(bytes)) << bad.name;
        EXPECT_NE(printed.find(bad.message), std::string::npos) << bad.name << ": " << printed;
        EXPECT_NE(printed.find(std::string("in chunk \"") + bad.tag + "\" at offset "), std::string::npos)
            << bad.name << ": " << printed;
        SavedGameWorld_Free();
    }
}

TEST_F(LanguageTagsTest, AnAssetRecordWithTooManyTagsIsALoadError)
{
    FileBytes bytes = DataFile_Write(Describe([](GameDescription& g) {
                                     g.tags = TagSection{1, {"enemy"}, {{ASSET_OBJECT, 0, {"enemy"}}}};
                                 }),
                                 17);
    const size_t record = WordAt(bytes, ChunkPayload(bytes, "TAGS") + 4 * 4);
    PutWord(bytes, record + 4, 0x10000000);
    EXPECT_FALSE(LoadBytes(bytes));
    EXPECT_NE(printed.find("outside the file in chunk \"TAGS\""), std::string::npos) << printed;
}

TEST_F(LanguageTagsTest, TagsOfAnotherVersionPrintALineAndLeaveNoTags)
{
    const FileBytes bytes = DataFile_Write(Describe([](GameDescription& g) {
                                           g.tags = TagSection{2, {"enemy"}, {{ASSET_OBJECT, 0, {"enemy"}}}};
                                       }),
                                       17);
    ASSERT_TRUE(LoadBytes(bytes)) << printed;
    EXPECT_NE(printed.find("unknown TAGS_VERSION:2 expected:1"), std::string::npos) << printed;
    EXPECT_EQ(TagManager_GetTags(0, ASSET_OBJECT), nullptr);
    EXPECT_TRUE(TagManager_GetAssetIds({"enemy"}, -1).empty());
}

class TagManagerTest : public LanguageTagsTest {
protected:
    void SetUp() override
    {
        const FileBytes bytes = DataFile_Write(Describe([](GameDescription& g) {
                                               g.tags = TagSection{1,
                                                                   {"enemy", "flying", "boss_room"},
                                                                   {{ASSET_OBJECT, kSavedWorldObjB, {"enemy", "flying"}},
                                                                    {ASSET_ROOM, 1, {"boss_room", "enemy"}}}};
                                           }),
                                           17);
        ASSERT_TRUE(LoadBytes(bytes)) << printed;
    }
    static std::vector<std::string> TagsOf(int32_t index, int32_t kind)
    {
        std::vector<std::string> texts;
        if (const TagList* list = TagManager_GetTags(index, kind))
            for (const char* tag : list->items)
                texts.emplace_back(tag);
        return texts;
    }
};

TEST_F(TagManagerTest, TheChunksTagsLoadAndAddsAreOnce)
{
    EXPECT_EQ(TagsOf(kSavedWorldObjB, ASSET_OBJECT), (std::vector<std::string>{"enemy", "flying"}));
    EXPECT_EQ(TagManager_GetTags(0, ASSET_SPRITE), nullptr);
    EXPECT_TRUE(TagManager_AddTags(3, ASSET_SPRITE, {"enemy", "enemy"}));
    EXPECT_EQ(TagsOf(3, ASSET_SPRITE), (std::vector<std::string>{"enemy"}));
    EXPECT_FALSE(TagManager_AddTags(3, ASSET_SPRITE, {"enemy", "enemy"}));
    EXPECT_FALSE(TagManager_AddTags(-1, ASSET_SPRITE, {"enemy"}));
    EXPECT_TRUE(TagManager_AddTags(3, ASSET_SPRITE, {"", "new_tag"}));
    EXPECT_EQ(TagsOf(3, ASSET_SPRITE), (std::vector<std::string>{"enemy", "new_tag"}));
    EXPECT_EQ(TagManager_GetTags(3, ASSET_SPRITE)->items[0], TagManager_GetTags(kSavedWorldObjB, ASSET_OBJECT)->items[0])
        << "one tag is one pointer";
}

TEST_F(TagManagerTest, HasTagsInAllAndAnyMode)
{
    struct Case {
        std::vector<std::string> texts;
        bool all;
        bool expected;
    };
    const Case cases[] = {
        {{"enemy", "boss"}, true, false}, {{"enemy", "boss"}, false, true}, {{}, true, true},
        {{}, false, false},               {{"flying"}, true, true},          {{"boss_room"}, false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TagManager_HasTags(kSavedWorldObjB, ASSET_OBJECT, c.texts, c.all), c.expected)
            << c.texts.size() << " all " << c.all;
    EXPECT_FALSE(TagManager_HasTags(0, ASSET_OBJECT, {}, true)) << "an untagged asset has no list";
}

TEST_F(TagManagerTest, RemovalMovesTheLastTagIntoTheGap)
{
    ASSERT_TRUE(TagManager_AddTags(0, ASSET_OBJECT, {"a", "b", "c", "d"}));
    EXPECT_TRUE(TagManager_RemoveTags(0, ASSET_OBJECT, {"b"}));
    EXPECT_EQ(TagsOf(0, ASSET_OBJECT), (std::vector<std::string>{"a", "d", "c"}));
    EXPECT_FALSE(TagManager_RemoveTags(0, ASSET_OBJECT, {"b", "unknown"}));
    EXPECT_FALSE(TagManager_RemoveTags(7, ASSET_OBJECT, {"a"}));
    EXPECT_TRUE(TagManager_ClearTags(0, ASSET_OBJECT));
    EXPECT_TRUE(TagsOf(0, ASSET_OBJECT).empty());
    EXPECT_FALSE(TagManager_ClearTags(-1, ASSET_OBJECT));
}

TEST_F(TagManagerTest, AssetsByTagAndKind)
{
    std::vector<int32_t> all = TagManager_GetAssetIds({"enemy"}, -1);
    std::sort(all.begin(), all.end());
    EXPECT_EQ(all, (std::vector<int32_t>{1, kSavedWorldObjB}));
    EXPECT_EQ(TagManager_GetAssetIds({"enemy"}, ASSET_ROOM), (std::vector<int32_t>{1}));
    EXPECT_EQ(TagManager_GetAssetIds({"enemy"}, ASSET_OBJECT), (std::vector<int32_t>{kSavedWorldObjB}));
    EXPECT_TRUE(TagManager_GetAssetIds({"nothing"}, -1).empty());
    std::vector<std::string> names = TagManager_GetAssetNames({"flying", "boss_room"});
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"objB", "rmTwo"}));
}

TEST(AssetNames, ObjectsRoomsAndScriptsOnly)
{
    SavedGameWorld world;
    testing::internal::CaptureStdout();
    const bool loaded = SavedGameWorld_Load(&world, SavedGameWorld_Describe());
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(loaded);
    EXPECT_STREQ(Asset_GetName(kSavedWorldObjB, ASSET_OBJECT), "objB");
    EXPECT_STREQ(Asset_GetName(1, ASSET_ROOM), "rmTwo");
    EXPECT_EQ(Asset_GetName(2, ASSET_ROOM), nullptr);
    EXPECT_EQ(Asset_GetName(0, ASSET_SCRIPT), nullptr);
    EXPECT_EQ(Asset_GetName(0, ASSET_SPRITE), nullptr);
    for (const int32_t kind : {14, -1})
        EXPECT_EQ(Asset_GetName(0, kind), nullptr);
    SavedGameWorld_Free();
}

TEST(TextLineList, ClearFreesEverythingAndMayRepeat)
{
    TextLineList list;
    list.Clear();
    list.Clear();
    EXPECT_EQ(list.m_first, nullptr);
    const uint32_t text[] = {'a', 'b', '\n', 'c'};
    const uint32_t* buffer = list.SetCodePoints(text, 4);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer[4], 0u);
    ASSERT_TRUE(list.Append(buffer, 2));
    ASSERT_TRUE(list.Append(buffer + 3, 1));
    EXPECT_EQ(list.m_count, 2);
    list.Clear();
    EXPECT_EQ(list.m_first, nullptr);
    EXPECT_EQ(list.m_count, 0);
    EXPECT_EQ(list.m_codePoints, nullptr);
    const uint32_t next[] = {'z'};
    ASSERT_TRUE(list.Append(list.SetCodePoints(next, 1), 1));
    EXPECT_EQ(list.m_first, list.m_last) << "the next layout starts a new list from its first line";
    EXPECT_EQ(list.m_count, 1);
}

} // namespace
