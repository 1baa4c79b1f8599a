// Game files the runner must refuse: what "-game" names is not a regular
// file, the container lies about its length, the header or the rooms are
// missing, ids and code indices do not fit their use. Each is a clear load
// error and a non-zero exit, never an abort, a hang or a read of the whole
// file. The runs of the executable happen in a child process with a hang
// guard, since a FIFO or a device could otherwise block the test for ever.
#include "engine/audio/audio.h"
#include "engine/datafile/game_file.h"
#include "engine/datafile/game_header.h"
#include "engine/platform/frame_clock.h"
#include "engine/runner/builtin_families.h"
#include "engine/runner/game_start.h"
#include "engine/runner/host.h"
#include "engine/runtime/gc.h"
#include "engine/vm/builtin_registry.h"
#include "engine/vm/code.h"
#include "engine/vm/compiled_game.h"
#include "engine/vm/script_table.h"
#include "engine/world/objects.h"
#include "engine/world/room_table.h"
#include "tests/engine/runner/loader_probe.h"
#include "tests/support/game_files.h"
#include "tests/support/temp_folder.h"
#include "tools/datafile/data_file_writer.h"
#include "tools/datafile/form_writer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define KAVO_TEST_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KAVO_TEST_ADDRESS_SANITIZER 1
#endif
#endif

namespace {

// ---------------------------------------------------------------------------
// The executable, run in a child

const CompiledGameInfo kNoGameCode{};

// Far beyond any start-up, even a sanitized one: only a blocked or endless
// read gets near it.
constexpr auto kHangGuard = std::chrono::seconds(60);
constexpr long kKiB = 1024;
constexpr long kGiB = 1024 * 1024 * kKiB;

struct GuardedRun {
    bool hung = false;       // killed by the guard
    bool exited = false;     // ended through exit, not a signal
    int exitCode = -1;
    long maxResidentKiB = 0;
    std::string output;
};

// Runs the runner in a forked child whose working folder is `folder`, its
// stdout going to a file there. A run that outlives the guard is killed.
GuardedRun RunKavoGuarded(const TempFolder& folder, std::vector<std::string> arguments)
{
    const std::string outputPath = folder.File("kavo-output.txt");
    std::vector<char*> argv;
    std::string program = "kavo";
    argv.push_back(program.data());
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = fork();
    if (child == 0) {
        const int out = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || dup2(out, STDOUT_FILENO) < 0 || chdir(folder.Path().c_str()) != 0)
            _exit(125);
#if !defined(KAVO_TEST_ADDRESS_SANITIZER)
        // A runner that read a huge file whole would take the machine's
        // memory with it; here it fails its allocation instead. (The
        // sanitizer reserves far more address space than this, so its
        // builds rely on the resident-size check alone.)
        const rlimit space{2 * kGiB, 2 * kGiB};
        setrlimit(RLIMIT_AS, &space);
#endif
        const int exitCode = Runner_Main(static_cast<int>(argv.size()) - 1, argv.data(), &kNoGameCode);
        std::fflush(stdout);
        _exit(exitCode);
    }
    GuardedRun run;
    if (child < 0) {
        ADD_FAILURE() << "fork failed";
        return run;
    }
    int status = 0;
    rusage usage{};
    const auto deadline = std::chrono::steady_clock::now() + kHangGuard;
    pid_t done = 0;
    while ((done = wait4(child, &status, WNOHANG, &usage)) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (done == 0) {
        run.hung = true;
        kill(child, SIGKILL);
        wait4(child, &status, 0, &usage);
    }
    run.exited = WIFEXITED(status);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.maxResidentKiB = usage.ru_maxrss;
    run.output = ReadWholeFile(outputPath);
    return run;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The harness itself: a good game starts under the same guard and limit.
TEST(BadGameFiles, AGoodGameStartsUnderTheGuard)
{
    TempFolder folder;
    WriteEmptyGame(folder.File("game.win"));
    const GuardedRun run = RunKavoGuarded(folder, {"-headless", "-game", folder.File("game.win")});
    ASSERT_FALSE(run.hung);
    EXPECT_TRUE(run.exited);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(Contains(run.output, "Entering main loop.")) << run.output;
}

// What "-game" names is checked before it is opened: a FIFO would block the
// open until a writer came, a device could be read for ever, and a folder
// fails half-way through a stream read.
TEST(BadGameFiles, OnlyARegularFileIsOpened)
{
    TempFolder folder;
    std::filesystem::create_directory(folder.File("folder.win"));
    ASSERT_EQ(mkfifo(folder.File("fifo.win").c_str(), 0600), 0);
    struct Case {
        const char* name;
        std::string path;
    };
    const Case cases[] = {
        {"a folder", folder.File("folder.win")},
        {"a FIFO without a writer", folder.File("fifo.win")},
        {"an endless device", "/dev/zero"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GuardedRun run = RunKavoGuarded(folder, {"-headless", "-game", c.path});
        ASSERT_FALSE(run.hung) << "the runner blocked on " << c.path;
        EXPECT_TRUE(run.exited) << "no abort; ended with " << run.exitCode << "\n" << run.output;
        EXPECT_EQ(run.exitCode, 1) << run.output;
        EXPECT_TRUE(Contains(run.output, c.path + ": not a regular file")) << run.output;
        EXPECT_FALSE(Contains(run.output, "Entering main loop.")) << run.output;
    }
}

// The length check comes before the read: a file of 3 GiB whose container
// claims 16 bytes is refused from its first eight bytes. The file is sparse,
// so it takes no disk, and a reader that read it whole would need 3 GiB.
TEST(BadGameFiles, AContainerLengthThatDisagreesWithTheSizeIsRefusedBeforeReading)
{
    TempFolder folder;
    const std::string path = folder.File("huge.win");
    constexpr off_t kSize = off_t{3} * kGiB;
    {
        const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(file, 0);
        const char header[8] = {'F', 'O', 'R', 'M', 16, 0, 0, 0};
        ASSERT_EQ(write(file, header, sizeof header), static_cast<ssize_t>(sizeof header));
        ASSERT_EQ(ftruncate(file, kSize), 0);
        close(file);
    }
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    ASSERT_EQ(info.st_size, kSize);
    ASSERT_LT(info.st_blocks * 512, 1024 * kKiB) << "the file must stay sparse";

    const GuardedRun run = RunKavoGuarded(folder, {"-headless", "-game", path});
    ASSERT_FALSE(run.hung);
    EXPECT_TRUE(run.exited) << "ended with " << run.exitCode << "\n" << run.output;
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_TRUE(Contains(run.output, "Error attempting to load wad file with unexpected size 3221225472 szFORM 16"))
        << run.output;
    EXPECT_FALSE(Contains(run.output, "Entering main loop.")) << run.output;
    // The runner itself needs far less than a gigabyte; the file did not
    // pass through memory.
    EXPECT_LT(run.maxResidentKiB, kGiB / kKiB);
}

// A game cannot run without its header or without a room to enter: each is
// a load error at start-up, not a main loop with nothing in it.
TEST(BadGameFiles, AGameWithoutItsHeaderOrARoomDoesNotStart)
{
    const auto oneRoom = [] {
        GameDescription game;
        RoomEntry room;
        room.name = "rm";
        game.rooms.emplace_back(room);
        game.general.roomOrder = {0};
        return game;
    };
    struct Case {
        const char* name;
        std::function<std::vector<uint8_t>()> bytes;
        const char* message;
    };
    const Case cases[] = {
        {"an empty container", [] { return FormWriter().Build(); }, "no header chunk (\"GEN8\")"},
        {"chunks but no header",
         [&] {
             // The header's tag becomes one the runner knows and skips, so
             // the header's absence is the file's only fault.
             std::vector<uint8_t> bytes = DataFile_Write(oneRoom(), 17);
             EXPECT_EQ(std::memcmp(&bytes[8], "GEN8", 4), 0);
             std::memcpy(&bytes[8], "DAFL", 4);
             return bytes;
         },
         "no header chunk (\"GEN8\")"},
        {"no room chunk",
         [] {
             GameDescription game;
             return DataFile_Write(game, 17);
         },
         "the game has no room"},
        {"a room chunk of no rooms",
         [] {
             GameDescription game;
             game.chunks.push_back(RawChunk{"ROOM", {0, 0, 0, 0}});
             return DataFile_Write(game, 17);
         },
         "the game has no room"},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(DataFile_WriteFile(folder.File("game.win"), c.bytes()));
        const GuardedRun run = RunKavoGuarded(folder, {"-headless", "-game", folder.File("game.win")});
        ASSERT_FALSE(run.hung);
        EXPECT_TRUE(run.exited) << run.output;
        EXPECT_EQ(run.exitCode, 1) << run.output;
        EXPECT_TRUE(Contains(run.output, c.message)) << run.output;
        EXPECT_FALSE(Contains(run.output, "Entering main loop.")) << run.output;
    }
}

// ---------------------------------------------------------------------------
// Ids and code indices that do not fit their use, loaded in this process

void vsl_Object_objA_Create_0(CInstance*, CInstance*) {}
RValue* vsl_Script_x(CInstance*, CInstance*, RValue* result, int32_t, RValue**) { return result; }
void vsl_RoomCC_rm(CInstance*, CInstance*) {}

constexpr const char* kEvent = "vsl_Object_objA_Create_0";
constexpr const char* kScript = "vsl_Script_x";
constexpr const char* kRoomCode = "vsl_RoomCC_rm";

struct TestGame {
    CompiledCodeEntry table[3] = {
        {kEvent, &vsl_Object_objA_Create_0, nullptr},
        {kScript, CompiledEntry_FromScript(&vsl_Script_x), nullptr},
        {kRoomCode, &vsl_RoomCC_rm, nullptr},
    };
    CompiledNameRef* none[1] = {nullptr};
    CompiledGameInfo info;

    TestGame()
    {
        info.globalCount = 1;
        info.instanceCount = 1;
        info.codeCount = 3;
        info.codeTable = table;
        info.variableRefs = none;
        info.functionRefs = none;
    }
};

// One object with a create event, one script, one room with creation code
// and one placed instance with the first id there is.
GameDescription Describe()
{
    GameDescription game;
    for (const char* name : {kEvent, kScript, kRoomCode})
        game.code.push_back(CodeEntry{name, 0, 0, 0, {}});
    game.scripts.push_back(ScriptEntry{kScript, kScript});
    ObjectEntry a;
    a.name = "objA";
    a.events = {{0, 0, kEvent}};
    game.objects = {a};
    RoomEntry room;
    room.name = "rm";
    room.creationCode = kRoomCode;
    RoomInstanceEntry placed;
    placed.object = 0;
    placed.id = 100000;
    room.instances = {placed};
    game.rooms = {room};
    game.general.roomOrder = {0};
    return game;
}

uint32_t WordAt(const std::vector<uint8_t>& bytes, size_t at)
{
    uint32_t word = 0;
    std::memcpy(&word, &bytes[at], 4);
    return word;
}

size_t ChunkPayload(const std::vector<uint8_t>& bytes, const char* tag)
{
    for (size_t at = 8; at + 8 <= bytes.size(); at += 8 + WordAt(bytes, at + 4)) {
        if (std::memcmp(&bytes[at], tag, 4) == 0)
            return at + 8;
    }
    return 0;
}

// The room's record and its first placed instance's record.
size_t RoomRecord(const std::vector<uint8_t>& b) { return WordAt(b, ChunkPayload(b, "ROOM") + 4); }
size_t PlacedRecord(const std::vector<uint8_t>& b) { return WordAt(b, WordAt(b, RoomRecord(b) + 0x30) + 4); }
size_t ScriptRecord(const std::vector<uint8_t>& b) { return WordAt(b, ChunkPayload(b, "SCPT") + 4); }

class BadGameDataTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GameHeader_Reset();
        GameData_Free();
        g_GameData.path = "bad.win";
        g_CompiledGame = &m_game.info;
    }
    void TearDown() override
    {
        RoomTables_Free();
        LoaderProbe_FreeLoadedGame();
    }

    bool Load(const std::vector<uint8_t>& bytes, std::string* printed)
    {
        g_GameData.bytes = bytes;
        testing::internal::CaptureStdout();
        const bool ok = Code_Load(InitVSLFunctions) && LoadGameData();
        *printed = testing::internal::GetCapturedStdout();
        return ok;
    }

    TestGame m_game;
};

TEST_F(BadGameDataTest, TheGameOfTheseCasesLoads)
{
    std::string printed;
    ASSERT_TRUE(Load(DataFile_Write(Describe(), 17), &printed)) << printed;
    EXPECT_EQ(Room_GetCount(), 1);
}

// Ids below 100000 are query targets (-1 self, -3 all ...) and object
// indices; code of one shape called as another gets the wrong arguments.
// Each is refused at load, naming the chunk and the offset of the field.
TEST_F(BadGameDataTest, IdsAndCodeOfTheWrongKindAreLoadErrors)
{
    struct Case {
        const char* name;
        std::function<void(GameDescription&)> edit;
        std::string message;
        // The offset of the faulty field, or null where the message ends
        // with the chunk.
        std::function<size_t(const std::vector<uint8_t>&)> offset;
    };
    const std::string eventForCode = "code index 0 names \"vsl_Object_objA_Create_0\", an object's event where "
                                     "game-end or creation code is needed in chunk \"ROOM\"";
    const Case cases[] = {
        {"a negative placed id", [](GameDescription& g) { g.rooms[0]->instances[0].id = -5; },
         "instance id -5 is below 100000 in chunk \"ROOM\"", [](auto& b) { return PlacedRecord(b) + 12; }},
        {"a placed id that is an object index", [](GameDescription& g) { g.rooms[0]->instances[0].id = 7; },
         "instance id 7 is below 100000 in chunk \"ROOM\"", [](auto& b) { return PlacedRecord(b) + 12; }},
        {"the id just below the first", [](GameDescription& g) { g.rooms[0]->instances[0].id = 99999; },
         "instance id 99999 is below 100000 in chunk \"ROOM\"", [](auto& b) { return PlacedRecord(b) + 12; }},
        {"an event as room creation code", [](GameDescription& g) { g.rooms[0]->creationCode = kEvent; },
         eventForCode, [](auto& b) { return RoomRecord(b) + 0x20; }},
        {"an event as a placed instance's creation code",
         [](GameDescription& g) { g.rooms[0]->instances[0].creationCode = kEvent; }, eventForCode,
         [](auto& b) { return PlacedRecord(b) + 16; }},
        {"an event as a placed instance's pre-creation code",
         [](GameDescription& g) { g.rooms[0]->instances[0].preCreationCode = kEvent; }, eventForCode,
         [](auto& b) { return PlacedRecord(b) + 44; }},
        {"a script as an object's event", [](GameDescription& g) { g.objects[0]->events[0].code = kScript; },
         "code index 1 names \"vsl_Script_x\", a script where an event is needed in chunk \"OBJT\"", nullptr},
        {"a script record naming an event", [](GameDescription& g) { g.scripts[0]->code = kEvent; },
         "script \"vsl_Script_x\": code index 0 names \"vsl_Object_objA_Create_0\", an event where a script is "
         "needed in chunk \"SCPT\"",
         [](auto& b) { return ScriptRecord(b) + 4; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameDescription game = Describe();
        c.edit(game);
        const std::vector<uint8_t> bytes = DataFile_Write(game, 17);
        std::string expected = c.message + " at offset ";
        if (c.offset)
            expected += std::to_string(c.offset(bytes)) + "\n";
        std::string printed;
        EXPECT_FALSE(Load(bytes, &printed));
        EXPECT_TRUE(Contains(printed, expected)) << "expected: " << expected << "\n" << printed;
        EXPECT_EQ(Room_GetCount(), 0) << "nothing of a refused file is kept";
        TearDown();
        SetUp();
    }
}

} // namespace
