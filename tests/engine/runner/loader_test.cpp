// The game data file loader end to end: files made with the project's writer
// for several format versions, loaded in this process against a compiled
// game of test functions, checked field by field; then broken files, each of
// which must fail with a message naming the chunk and offset and a non-zero
// exit, never a crash or a hang.
#include "engine/audio/audio.h"
#include "engine/datafile/chunk_table.h"
#include "engine/datafile/code_load.h"
#include "engine/datafile/data_block.h"
#include "engine/vm/compiled_game.h"
#include "engine/platform/frame_clock.h"
#include "engine/datafile/game_file.h"
#include "engine/datafile/game_header.h"
#include "engine/runner/host.h"
#include "engine/world/objects.h"
#include "engine/platform/run_options.h"
#include "engine/render/render_state.h"
#include "engine/render/texture_chunks.h"
#include "engine/render/texture_page_entry.h"
#include "engine/render/texture_table.h"
#include "engine/runtime/gc.h"
#include "engine/runtime/gc_generations.h"
#include "engine/runtime/gc_object_table.h"
#include "engine/runtime/global_object.h"
#include "engine/runtime/object_kinds.h"
#include "engine/vm/entry_points.h"
#include "engine/vm/builtin_registry.h"
#include "engine/vm/code.h"
#include "engine/vm/script_table.h"
#include "engine/runner/builtin_families.h"
#include "engine/runner/game_start.h"
#include "tests/engine/runner/loader_probe.h"
#include "tests/support/temp_folder.h"
#include "tools/datafile/data_file_writer.h"
#include "tools/datafile/page_packer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

int g_GlobalScriptRuns = 0;
int g_ScriptRuns = 0;
int g_CreateRuns = 0;
int g_StepRuns = 0;
int g_GameEndRuns = 0;

RValue* vsl_GlobalScript_setup(CInstance*, CInstance*, RValue* result, int32_t, RValue**)
{
    ++g_GlobalScriptRuns;
    std::printf("global script ran\n");
    return result;
}
RValue* vsl_Script_add_money(CInstance*, CInstance*, RValue* result, int32_t, RValue**)
{
    ++g_ScriptRuns;
    return result;
}
void vsl_Object_objBase_Create_0(CInstance*, CInstance*) { ++g_CreateRuns; }
void vsl_Object_objPlayer_Step_0(CInstance*, CInstance*) { ++g_StepRuns; }
void vsl_GameEnd_bye(CInstance*, CInstance*) { ++g_GameEndRuns; }
void TestBuiltin(RValue*, CInstance*, CInstance*, int32_t, RValue*) {}

constexpr const char* kCodeNames[] = {"vsl_GlobalScript_setup", "vsl_Script_add_money", "vsl_Object_objBase_Create_0",
                                      "vsl_Object_objPlayer_Step_0", "vsl_GameEnd_bye"};
constexpr int32_t kCodeCount = 5;

// The compiled game the test files are bound to. Its reference records are
// rewritten by each load, so every test starts from fresh copies.
struct TestGame {
    CompiledNameRef scriptRef{"vsl_Script_add_money", -1};
    CompiledCodeEntry table[kCodeCount] = {
        {kCodeNames[0], CompiledEntry_FromScript(&vsl_GlobalScript_setup), nullptr},
        {kCodeNames[1], CompiledEntry_FromScript(&vsl_Script_add_money), &scriptRef},
        {kCodeNames[2], &vsl_Object_objBase_Create_0, nullptr},
        {kCodeNames[3], &vsl_Object_objPlayer_Step_0, nullptr},
        {kCodeNames[4], &vsl_GameEnd_bye, nullptr},
    };
    CompiledNameRef score{"g_score", -1};
    CompiledNameRef lives{"g_lives", -1};
    CompiledNameRef hp{"hp", 100003};
    CompiledNameRef* variables[4] = {&score, &lives, &hp, nullptr};
    CompiledNameRef callScript{"vsl_Script_add_money", -1};
    CompiledNameRef callBuiltin{"test_builtin", -1};
    CompiledNameRef callMissing{"no_such_builtin", -1};
    CompiledNameRef* functions[4] = {&callScript, &callBuiltin, &callMissing, nullptr};
    CompiledGameInfo info;

    TestGame()
    {
        info.globalCount = 2;
        info.instanceCount = 4;
        info.codeCount = kCodeCount;
        info.codeTable = table;
        info.variableRefs = variables;
        info.functionRefs = functions;
    }
};

// The bytecode of the script: a push with an operand (the variable chain's
// word), a call with an operand (the function chain's word), a comparison of
// the older numbering and a word without operand.
constexpr uint32_t kPushWord = 0x45020000u;     // old opcode 5, operand of type 2 (4 bytes)
constexpr uint32_t kVariableWord = 0xA0000000u; // top bits kept, distance 0
constexpr uint32_t kCallWord = 0x5902FFF5u;     // operand of type 2; low half marks a method call
constexpr uint32_t kCompareWord = 0x13000000u;  // old opcode 19: a comparison of kind 3
constexpr uint32_t kPlainWord = 0x0000000Cu;

GameDescription Describe(int version)
{
    GameDescription game;
    game.general.gameName = "LoaderTest";
    game.general.gameSpeed = 30.0f;
    for (const char* name : kCodeNames)
        game.code.push_back(CodeEntry{name, 0, 0, 0, {}});
    game.code[1].bytecode = {kPushWord, kVariableWord, kCallWord, 0, kCompareWord, kPlainWord};
    game.scripts.push_back(ScriptEntry{"vsl_Script_add_money", "vsl_Script_add_money"});
    game.globalScripts = {"vsl_GlobalScript_setup"};
    game.gameEnd = {"vsl_GameEnd_bye"};
    ObjectEntry base;
    base.name = "objBase";
    base.events.push_back(EventEntry{0, 0, "vsl_Object_objBase_Create_0"});
    ObjectEntry player;
    player.name = "objPlayer";
    player.parent = 0;
    player.events.push_back(EventEntry{3, 0, "vsl_Object_objPlayer_Step_0"});
    game.objects = {base, player};
    game.variables.globalCount = 1;
    game.variables.instanceCount = 1;
    game.variables.entries.push_back(VariableEntry{"g_score", -5, 0, 0, 0});
    game.variables.entries.push_back(VariableEntry{"hp", -1, 0, 0, 0});
    // Three entries: a chunk under 32 bytes holds no variables at all.
    game.variables.entries.push_back(VariableEntry{"speed", -1, 0, 0, 0});
    game.functions.entries.push_back(FunctionEntry{"vsl_Script_add_money", 0, 0});
    if (version >= 15)
        game.functions.codeLocals.push_back(CodeLocalsDescription{"vsl_Script_add_money", {"amount"}});
    // A game needs a room to run in.
    RoomEntry room;
    room.name = "room_loader";
    game.rooms.emplace_back(room);
    game.general.roomOrder = {0};
    return game;
}

size_t FindWords(const std::vector<uint8_t>& bytes, uint32_t first, uint32_t second)
{
    for (size_t at = 0; at + 8 <= bytes.size(); at += 4) {
        uint32_t a = 0;
        uint32_t b = 0;
        std::memcpy(&a, &bytes[at], 4);
        std::memcpy(&b, &bytes[at + 4], 4);
        if (a == first && b == second)
            return at;
    }
    return 0;
}

// Over the writer's bytes or the loaded file's block.
template <class Bytes>
uint32_t WordAt(const Bytes& bytes, size_t at)
{
    uint32_t word = 0;
    std::memcpy(&word, &bytes[at], 4);
    return word;
}

void PutWord(std::vector<uint8_t>& bytes, size_t at, uint32_t word) { std::memcpy(&bytes[at], &word, 4); }

// The file for version V with one occurrence of g_score and of the script
// call, the chains pointing into the script's bytecode. Returns the offset
// of that bytecode in *code.
std::vector<uint8_t> WriteGame(int version, size_t* code,
                               const std::function<void(GameDescription&)>& edit = nullptr)
{
    GameDescription game = Describe(version);
    if (edit)
        edit(game);
    const std::vector<uint8_t> draft = DataFile_Write(game, version);
    // The chains' offsets depend on where the writer put the bytecode, and
    // the first occurrence is a fixed-width field: write again with them.
    const size_t bytecode = FindWords(draft, kPushWord, kVariableWord);
    game.variables.entries[0].occurrences = 1;
    game.variables.entries[0].firstOccurrence = static_cast<uint32_t>(bytecode);
    game.functions.entries[0].occurrences = 1;
    game.functions.entries[0].firstOccurrence = static_cast<uint32_t>(version >= 15 ? bytecode + 12 : bytecode + 8);
    *code = bytecode;
    return DataFile_Write(game, version);
}

// Payload offset of the first chunk with the tag (0 when none).
size_t ChunkPayload(const std::vector<uint8_t>& bytes, const char* tag)
{
    for (size_t at = 8; at + 8 <= bytes.size(); at += 8 + WordAt(bytes, at + 4)) {
        if (std::memcmp(&bytes[at], tag, 4) == 0)
            return at + 8;
    }
    return 0;
}

void ResetCounters()
{
    g_GlobalScriptRuns = g_ScriptRuns = g_CreateRuns = g_StepRuns = g_GameEndRuns = 0;
}

class LoaderTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        ResetCounters();
        GameHeader_Reset();
        GameData_Free();
        g_GameData.path = "loader.win";
        BuiltinFunction_Register("test_builtin", &TestBuiltin, 0);
        g_CompiledGame = &m_game.info;
    }
    void TearDown() override
    {
        LoaderProbe_FreeLoadedGame();
    }

    // The three loading steps of the start-up; what they printed goes to *printed.
    bool LoadAndPrepare(std::string* printed)
    {
        testing::internal::CaptureStdout();
        const bool ok = Code_Load(InitVSLFunctions) && LoadGameData() && PrepareGame();
        *printed = testing::internal::GetCapturedStdout();
        return ok;
    }

    TestGame m_game;
};

TEST_P(LoaderTest, RoundTripBindsEveryPartOfTheGame)
{
    const int version = GetParam();
    size_t code = 0;
    g_GameData.bytes = WriteGame(version, &code);
    ASSERT_NE(code, 0u);
    std::string printed;
    ASSERT_TRUE(LoadAndPrepare(&printed)) << printed;

    EXPECT_EQ(g_GameHeader.version, version);
    EXPECT_EQ(g_GameHeader.name, "LoaderTest");

    // Scripts: one slot, bound to its compiled function.
    ASSERT_EQ(Script_GetCount(), 1);
    const CScript* script = Script_Get(0);
    ASSERT_NE(script, nullptr);
    EXPECT_STREQ(script->m_name, "vsl_Script_add_money");
    EXPECT_EQ(script->m_codeIndex, 1);
    EXPECT_EQ(script->Function(), &vsl_Script_add_money);
    RValue result{};
    EXPECT_TRUE(Script_RunById(kScriptIdBase, nullptr, nullptr, 0, &result, nullptr));
    EXPECT_EQ(g_ScriptRuns, 1);

    // The global script ran once during the preparation; game end is kept.
    EXPECT_EQ(g_GlobalScriptRuns, 1);
    EXPECT_EQ(g_GameData.globalScriptCode, (std::vector<uint32_t>{0}));
    EXPECT_EQ(g_GameData.gameEndCode, (std::vector<uint32_t>{4}));

    // One code object per code index, bound to the entry of the same name.
    ASSERT_EQ(GameCode_Count(), kCodeCount);
    for (int32_t i = 0; i < kCodeCount; ++i) {
        const CCode* codeObject = GameCode_ForIndex(i);
        ASSERT_NE(codeObject, nullptr) << i;
        EXPECT_EQ(codeObject->m_codeIndex, i);
        EXPECT_EQ(codeObject->m_compiledEntry, &m_game.table[i]);
        EXPECT_STREQ(codeObject->m_name, kCodeNames[i]);
    }
    EXPECT_EQ(GameCode_ForIndex(kCodeCount), nullptr);
    Code_Run(nullptr, nullptr, GameCode_ForIndex(4), nullptr, 0);
    EXPECT_EQ(g_GameEndRuns, 1);

    // Events: the player's own step and the create event it inherits.
    const CObject* player = ObjectType_Find(1);
    ASSERT_NE(player, nullptr);
    const CEvent* step = player->GetEvent(3, 0);
    const CEvent* create = player->GetEvent(0, 0);
    ASSERT_TRUE(step != nullptr && step->code != nullptr);
    ASSERT_TRUE(create != nullptr && create->code != nullptr);
    Code_Run(nullptr, nullptr, step->code, nullptr, 0);
    Code_Run(nullptr, nullptr, create->code, nullptr, 0);
    EXPECT_EQ(g_StepRuns, 1);
    EXPECT_EQ(g_CreateRuns, 1);

    // The chains were patched in the script's bytecode; older bytecode is
    // renumbered.
    const auto& bytes = g_GameData.bytes;
    EXPECT_EQ(WordAt(bytes, code + 4), kVariableWord | 100000u);
    EXPECT_EQ(WordAt(bytes, code + 12), version >= 15 ? (100000u | 0x6000000u) : 100000u);
    EXPECT_EQ(WordAt(bytes, code), version >= 15 ? kPushWord : 0x49020000u);
    EXPECT_EQ(WordAt(bytes, code + 16), version >= 15 ? kCompareWord : 0x15000300u);
    EXPECT_EQ(WordAt(bytes, code + 20), kPlainWord);

    // The compiled game's references: globals by position, slots mapped,
    // functions by name; the one the runner lacks is reported.
    EXPECT_EQ(m_game.score.id, 0);
    EXPECT_EQ(m_game.lives.id, 1);
    EXPECT_EQ(LoaderProbe_GlobalNameCount(), 2);
    EXPECT_EQ(LoaderProbe_SlotId("hp"), 100003);
    EXPECT_EQ(m_game.callScript.id, kScriptIdBase);
    EXPECT_EQ(m_game.callBuiltin.id, BuiltinFunction_FindIndex("test_builtin"));
    EXPECT_EQ(m_game.callMissing.id, -1);
    EXPECT_EQ(m_game.scriptRef.id, kScriptIdBase);
    EXPECT_NE(printed.find("\"no_such_builtin\""), std::string::npos) << printed;
    if (version >= 15) {
        ASSERT_EQ(LoaderProbe_CodeLocalsCount(), 1);
        EXPECT_EQ(LoaderProbe_CodeLocal(0, 0), "amount");
    }
}

INSTANTIATE_TEST_SUITE_P(Versions, LoaderTest, ::testing::Values(14, 15, 17));

// ---------------------------------------------------------------------------
// What the load leaves behind: the generation of what it made, the
// preparation's steps and the render state.

// A reader for a chunk no subsystem reads yet, made as a subsystem's own
// would be: it makes a script object while the chunk is read, and fails
// after making it when told to.
KZObjectBase* g_MadeByReader = nullptr;
bool g_ReaderFails = false;

bool MakingReader(const DataBlock&, size_t payload, uint32_t)
{
    RValue value;
    RValue_NewStruct(&value);
    g_MadeByReader = value.obj;
    GC_AddRoot(g_MadeByReader);
    if (g_ReaderFails) {
        GameData_LoadError("ACRV", payload, "refused by the test");
        return false;
    }
    return true;
}

class LoaderLatestTest : public LoaderTest {
protected:
    void SetUp() override
    {
        LoaderTest::SetUp();
        Chunk_SetReader("ACRV", &MakingReader, nullptr);
    }
    void TearDown() override
    {
        Chunk_SetReader("ACRV", nullptr, nullptr);
        g_MadeByReader = nullptr;
        g_ReaderFails = false;
        LoaderTest::TearDown();
    }
};

// What the load makes lives as long as the game: a collection of the young
// generations must never walk it, whichever reader made it, and a load that
// stops half-way must not leave later allocations in the oldest generation.
TEST_P(LoaderLatestTest, EverythingTheLoadMakesIsInTheOldestGeneration)
{
    for (const bool readerFails : {false, true}) {
        SCOPED_TRACE(readerFails ? "a reader fails half-way" : "the load succeeds");
        g_ReaderFails = readerFails;
        size_t code = 0;
        // ACRV comes before the objects and rooms: a failure there stops
        // the walk with chunks left unread.
        g_GameData.bytes = WriteGame(GetParam(), &code, [](GameDescription& game) {
            game.chunks.push_back(RawChunk{"ACRV", {1, 0, 0, 0}});
        });
        testing::internal::CaptureStdout();
        const bool scanned = Code_Load(InitVSLFunctions);
        int32_t before[kGCGenerationCount];
        GCObjectTable_CountByGeneration(before);
        const bool loaded = LoadGameData();
        const std::string printed = testing::internal::GetCapturedStdout();
        ASSERT_TRUE(scanned) << printed;
        EXPECT_EQ(loaded, !readerFails) << printed;

        ASSERT_NE(g_GlobalObject, nullptr);
        EXPECT_EQ(g_GlobalObject->m_generation, 4);
        ASSERT_NE(g_MadeByReader, nullptr) << "the test's reader ran";
        EXPECT_EQ(g_MadeByReader->m_generation, 4);
        int32_t after[kGCGenerationCount];
        GCObjectTable_CountByGeneration(after);
        for (int32_t generation = 0; generation < 4; ++generation)
            EXPECT_EQ(after[generation], before[generation]) << "objects made in generation " << generation;
        EXPECT_GT(after[4], before[4]);
        EXPECT_EQ(GC_AllocationGeneration(), 0) << "allocation goes back to the nursery";
        TearDown();
        SetUp();
    }
}

TEST_P(LoaderLatestTest, PrepareGameRunsItsStepsInOrderAndPushesTheRenderStateOnce)
{
    struct Case {
        const char* name;
        bool scriptBound;
        std::vector<std::string> lines;  // in this order, others between them
        std::vector<std::string> absent;
        int pushes;
    };
    const Case cases[] = {
        {"prepared",
         true,
         {"Audio_Init()\n", "Game_Prepare()\n", "Script_Prepare() \n", "global script ran\n", "TimeLine_Prepare() \n",
          "Object_Prepare() \n", "Room_Prepare() \n", "Finished PrepareGame() \n"},
         {},
         1},
        {"a script without its function",
         false,
         {"Audio_Init()\n", "Game_Prepare()\n", "Script_Prepare() \n", "Failed to compile the scripts.\n"},
         {"global script ran\n", "Object_Prepare() \n", "Finished PrepareGame() \n"},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetCounters();
        size_t code = 0;
        g_GameData.bytes = WriteGame(GetParam(), &code);
        m_game.table[1].function = c.scriptBound ? CompiledEntry_FromScript(&vsl_Script_add_money) : nullptr;
        testing::internal::CaptureStdout();
        const bool loaded = Code_Load(InitVSLFunctions) && LoadGameData();
        const std::string loading = testing::internal::GetCapturedStdout();
        ASSERT_TRUE(loaded) << loading;

        const int depth = RenderState_StackDepth();
        // Headless, a failure is printed instead of shown in a message box.
        g_Options.headless = true;
        testing::internal::CaptureStdout();
        const bool prepared = PrepareGame();
        const std::string printed = testing::internal::GetCapturedStdout();
        g_Options.headless = false;
        EXPECT_EQ(prepared, c.scriptBound) << printed;
        EXPECT_EQ(RenderState_StackDepth(), depth + c.pushes);
        size_t at = 0;
        for (const std::string& line : c.lines) {
            const size_t found = printed.find(line, at);
            ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << printed;
            at = found + line.size();
        }
        for (const std::string& line : c.absent)
            EXPECT_EQ(printed.find(line), std::string::npos) << line << "\n" << printed;
        TearDown();
        SetUp();
    }
}


// The picture chunks are read by the walk, and the fallback image is chosen
// once the last chunk is read.
TEST_P(LoaderLatestTest, PicturesLoadAndTheFallbackIsChosenAfterTheLastChunk)
{
    size_t code = 0;
    g_GameData.bytes = WriteGame(GetParam(), &code, [](GameDescription& game) {
        PackImage image;
        image.name = "the fallbacktexture";
        image.width = image.height = 2;
        image.rgba.assign(16, 0xFF);
        image.embedded = true;
        PackImages(game, {image}, PackOptions{});
    });
    testing::internal::CaptureStdout();
    const bool loaded = Code_Load(InitVSLFunctions) && LoadGameData();
    const std::string printed = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(loaded) << printed;
    ASSERT_EQ(TexturePageEntries_Get().size(), 1u);
    EXPECT_TRUE(TexturePageEntry_IsRegistered(TexturePageEntries_Get()[0]));
    ASSERT_EQ(TexturePage_Count(), 1);
    EXPECT_EQ(TexturePageEntries_Get()[0]->texturePage, TexturePage_TextureId(0));
    ASSERT_NE(FallbackImage_Get(), nullptr);
    EXPECT_EQ(FallbackImage_Get()->pageEntry, TexturePageEntries_Get()[0]);
    const TexturePageEntry* entry = TexturePageEntries_Get()[0];
    TexturePageEntries_Reset();
    TexturePages_Reset();
    EmbeddedImageEntries_Reset();
    EXPECT_EQ(FallbackImage_Get(), nullptr);
    EXPECT_FALSE(TexturePageEntry_IsRegistered(entry)) << "neither TPAG nor EMBI holds it any more";
}

INSTANTIATE_TEST_SUITE_P(Latest, LoaderLatestTest, ::testing::Values(17));

// ---------------------------------------------------------------------------
// Broken files, run through the whole start-up as the executable would.

struct RunResult {
    int exitCode;
    std::string output;
};

RunResult RunGame(const TempFolder& folder, const std::vector<uint8_t>& bytes, const CompiledGameInfo* game)
{
    const std::string path = folder.File("game.win");
    EXPECT_TRUE(DataFile_WriteFile(path, bytes));
    std::vector<std::string> arguments = {"kavo", "-headless", "-game", path};
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    ScopedWorkingFolder inside(folder.Path());
    testing::internal::CaptureStdout();
    // A headless run skips the collections of its shutdown and would leave
    // its objects in this process's collector: run it in a child.
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        const int exitCode = Runner_Main(static_cast<int>(argv.size()), argv.data(), game);
        std::fflush(stdout);
        _exit(exitCode);
    }
    int status = 0;
    waitpid(child, &status, 0);
    const int exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return {exitCode, testing::internal::GetCapturedStdout()};
}

TEST(LoaderStartup, AGoodGameStartsAndRunsItsGlobalScriptOnce)
{
    TempFolder folder;
    TestGame game;
    size_t code = 0;
    const RunResult result = RunGame(folder, WriteGame(17, &code), &game.info);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    const size_t first = result.output.find("global script ran\n");
    ASSERT_NE(first, std::string::npos) << result.output;
    EXPECT_EQ(result.output.find("global script ran\n", first + 1), std::string::npos) << "ran twice";
    EXPECT_NE(result.output.find("Run_Start\n"), std::string::npos) << result.output;
}

TEST(LoaderStartup, BrokenFilesFailWithTheChunkAndOffset)
{
    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&, TestGame&)> breakIt;
        const char* message;
        std::function<void(GameDescription&)> edit = nullptr;
    };
    const auto unchanged = [](std::vector<uint8_t>&, TestGame&) {};
    const Case cases[] = {
        {"wrong FORM length", [](std::vector<uint8_t>& b, TestGame&) { PutWord(b, 4, WordAt(b, 4) + 4); },
         "unexpected size"},
        {"chunk past the end",
         [](std::vector<uint8_t>& b, TestGame&) {
             const size_t strg = ChunkPayload(b, "STRG");
             PutWord(b, strg - 4, WordAt(b, strg - 4) + 64);
         },
         "chunk \"STRG\" runs past the end of the file"},
        {"record offset outside the file",
         [](std::vector<uint8_t>& b, TestGame&) { PutWord(b, ChunkPayload(b, "CODE") + 8, 0xFFFFFF00u); },
         "record offset 4294967040 lies outside the chunk in chunk \"CODE\" at offset"},
        {"unknown tag",
         [](std::vector<uint8_t>& b, TestGame&) {
             const size_t strg = ChunkPayload(b, "STRG");
             std::memcpy(&b[strg - 8], "ZZZZ", 4);
         },
         "unknown Chunk ZZZZ"},
        {"code index outside the compiled table", [](std::vector<uint8_t>&, TestGame& g) { g.info.codeCount = 3; },
         "lies outside the compiled code table of 3 entries in chunk"},
        {"code name mismatch", [](std::vector<uint8_t>&, TestGame& g) { g.table[3].name = "vsl_Object_objPlayer_Step_1"; },
         "code index 3 is \"vsl_Object_objPlayer_Step_0\" in the file but \"vsl_Object_objPlayer_Step_1\" in the "
         "compiled code table in chunk \"CODE\" at offset"},
        {"string offset outside the file",
         [](std::vector<uint8_t>& b, TestGame&) {
             const size_t code = ChunkPayload(b, "CODE");
             PutWord(b, WordAt(b, code + 4), 0x7FFFFFF0u);
         },
         "string offset 2147483632 outside the file in chunk \"CODE\" at offset"},
        {"unknown variable",
         [](std::vector<uint8_t>& b, TestGame&) {
             // The first entry's name becomes the empty text, which names nothing.
             const size_t name = WordAt(b, ChunkPayload(b, "VARI") + 12);
             PutWord(b, name - 4, 0);
             b[name] = 0;
         },
         "Unable to find variable"},
        {"unknown function", unchanged, "Unable to find function no_such_function",
         [](GameDescription& d) { d.functions.entries.push_back(FunctionEntry{"no_such_function", 0, 0}); }},
        {"occurrence outside the bytecode",
         [](std::vector<uint8_t>& b, TestGame&) { PutWord(b, ChunkPayload(b, "VARI") + 12 + 16, 12); },
         "lies outside the bytecode in chunk \"VARI\" at offset"},
        {"script without a compiled function",
         [](std::vector<uint8_t>&, TestGame& g) { g.table[1].function = nullptr; },
         "Failed to compile the scripts."},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        TestGame game;
        size_t code = 0;
        std::vector<uint8_t> bytes = WriteGame(17, &code, c.edit);
        c.breakIt(bytes, game);
        const RunResult result = RunGame(folder, bytes, &game.info);
        EXPECT_EQ(result.exitCode, 1) << c.name << ":\n" << result.output;
        EXPECT_NE(result.output.find(c.message), std::string::npos) << c.name << ":\n" << result.output;
        EXPECT_EQ(result.output.find("Run_Start\n"), std::string::npos) << c.name;
    }
}

} // namespace
