// Loading a large game data file, from the file on disk to the per-event
// object lists the first room needs (read, pre-scan with the built-ins'
// registration, chunk walk, object lists), against open + read() of the same
// bytes into a fresh buffer. Games of 10,000, 20,000 and 50,000 objects, made
// with the project's writer, four strings and a few events per object, show
// whether the load grows linearly with the file. Prints, for each size, the
// load's ratio to the read in the same run, then how the 50,000-object load
// compares with the 10,000-object one (linear growth: 5x).
#include "bench/support/ratio_reporter.h"
#include "engine/datafile/game_file.h"
#include "engine/datafile/game_header.h"
#include "engine/platform/console.h"
#include "engine/runner/builtin_families.h"
#include "engine/runner/engine_hooks.h"
#include "engine/runner/game_start.h"
#include "engine/runtime/gc.h"
#include "engine/runtime/memory_manager.h"
#include "engine/vm/builtin_registry.h"
#include "engine/vm/code.h"
#include "engine/vm/compiled_game.h"
#include "engine/vm/script_table.h"
#include "engine/world/object_event_lists.h"
#include "engine/world/objects.h"
#include "engine/world/room_table.h"
#include "tools/datafile/data_file_writer.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr int kSizes[] = {10000, 20000, 50000};
constexpr int kStringsPerObject = 4;
constexpr int kObjectsPerScript = 5;
// Untimed runs first: the first load of a size takes its memory fresh from
// the system (page faults) where the later ones, and the peer's reads,
// reuse what was freed.
constexpr double kWarmUpSeconds = 0.5;
// Enough loads of the largest game for a stable mean.
constexpr double kLoadSeconds = 2.0;

RValue* NoScript(CInstance*, CInstance*, RValue* result, int32_t, RValue**) { return result; }
void NoEvent(CInstance*, CInstance*) {}

DummyConsole g_Quiet;

// One game of `objects` objects: each has a step event, every third a create
// event, every fifth a draw event, every seventh an alarm without code,
// every fiftieth a collision with the last object (a leaf). Inherited events
// are merged too: every tenth object is the parent of the nine after it, and
// every hundredth the parent of the nine tenths after it, so the hierarchy
// is two levels deep whatever the number of objects, as in a game where a
// few base objects have many children.
struct LargeGame {
    std::vector<std::string> names;
    std::vector<CompiledCodeEntry> table;
    CompiledGameInfo info;
    size_t fileBytes = 0;
    std::string path;

    explicit LargeGame(int objects)
    {
        GameDescription game;
        game.general.gameName = "LoadBench";
        const int scripts = objects / kObjectsPerScript;
        for (int i = 0; i < scripts; ++i)
            names.push_back("vsl_Script_s" + std::to_string(i));
        auto addCode = [&](const std::string& name) {
            names.push_back(name);
            return name;
        };
        for (int i = 0; i < scripts; ++i)
            game.scripts.push_back(ScriptEntry{names[static_cast<size_t>(i)], names[static_cast<size_t>(i)], false});
        for (int i = 0; i < objects; ++i) {
            ObjectEntry object;
            const std::string name = "o" + std::to_string(i);
            object.name = name;
            object.parent = i % 10 != 0 ? i - i % 10 : (i % 100 != 0 ? i - i % 100 : -1);
            object.events.push_back(EventEntry{3, 0, addCode("vsl_Object_" + name + "_Step_0")});
            if (i % 3 == 0)
                object.events.push_back(EventEntry{0, 0, addCode("vsl_Object_" + name + "_Create_0")});
            if (i % 5 == 0)
                object.events.push_back(EventEntry{8, 0, addCode("vsl_Object_" + name + "_Draw_0")});
            if (i % 7 == 0)
                object.events.push_back(EventEntry{2, i % 12, ""});
            if (i % 50 == 0)
                object.events.push_back(EventEntry{4, objects - 1, addCode("vsl_Object_" + name + "_Collision")});
            game.objects.push_back(object);
        }
        for (const std::string& name : names)
            game.code.push_back(CodeEntry{name, 0, 0, 0, {0x0000000Cu, 0x0000000Cu}});
        for (int i = 0; i < objects * kStringsPerObject; ++i)
            game.strings.push_back("text number " + std::to_string(i));
        for (int i = 0; i < 200; ++i)
            game.variables.entries.push_back(VariableEntry{"v" + std::to_string(i), -1, 0, 0, 0});
        RoomEntry room;
        room.name = "room0";
        game.rooms.push_back(room);
        game.general.roomOrder = {0};
        const std::vector<uint8_t> bytes = DataFile_Write(game, 17);
        fileBytes = bytes.size();
        path = "/tmp/kavo_load_bench_" + std::to_string(::getpid()) + "_" + std::to_string(objects) + ".win";
        DataFile_WriteFile(path, bytes);
        for (const std::string& name : names) {
            const bool script = Code_NameIsScriptShaped(name.c_str());
            table.push_back({name.c_str(), script ? CompiledEntry_FromScript(&NoScript) : &NoEvent, nullptr});
        }
        info.codeCount = static_cast<int32_t>(table.size());
        info.codeTable = table.data();
        info.instanceCount = 16;
    }
    ~LargeGame() { std::remove(path.c_str()); }
    LargeGame(const LargeGame&) = delete;
    LargeGame& operator=(const LargeGame&) = delete;
};

std::map<int, std::unique_ptr<LargeGame>>& Games()
{
    static std::map<int, std::unique_ptr<LargeGame>> games;
    return games;
}

LargeGame& Game(int objects)
{
    std::unique_ptr<LargeGame>& game = Games()[objects];
    if (game == nullptr)
        game = std::make_unique<LargeGame>(objects);
    return *game;
}

void Setup(int objects)
{
    DebugConsole = &g_Quiet;
    RunnerConsole = &g_Quiet;
    StartupConsole = &g_Quiet;
    g_GCEnabled = false;
    g_CompiledGame = &Game(objects).info;
}

// The peer: what any loader must do at least, open the file, ask its size
// and read() it whole into a buffer of that size.
bool ReadWhole(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0;
    const size_t size = ok ? static_cast<size_t>(info.st_size) : 0;
    void* buffer = std::malloc(size > 0 ? size : 1);
    for (size_t at = 0; ok && at < size;) {
        const ssize_t got = ::read(fd, static_cast<char*>(buffer) + at, size - at);
        ok = got > 0;
        at += ok ? static_cast<size_t>(got) : 0;
    }
    benchmark::DoNotOptimize(buffer);
    std::free(buffer);
    ::close(fd);
    return ok;
}

// What the shutdown frees of a loaded game, so that every load starts as a
// relaunch does.
void FreeGame()
{
    ObjectLists_Free();
    RoomTables_Free();
    Script_Free();
    Code_Free();
    ObjectTable_Free();
    BuiltinFunction_FreeTable();
    GC_ReleaseRoots();
    GC_CollectAll();
    GC_Reset();
    GameData_Free();
    GameHeader_Reset();
}

// One load as the start-up does it, up to the lists the first room needs.
bool LoadOnce(int objects)
{
    g_GameData.path = Game(objects).path;
    return GameFile_Read(g_GameData.path) && Code_Load(InitVSLFunctions) && LoadGameData() &&
           (ObjectLists_Build(), true);
}

// The calling thread's processor time, in seconds: on a shared machine the
// time other processes take the core from the load is not the load's.
double ThreadSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Both benchmarks time each iteration themselves (the thread's processor
// time, page faults and system calls included), so the freeing between
// loads is left out without pausing the library's timer.
void BM_Read(benchmark::State& state)
{
    const int objects = static_cast<int>(state.range(0));
    Setup(objects);
    for (auto _ : state) {
        const double start = ThreadSeconds();
        if (!ReadWhole(Game(objects).path)) {
            state.SkipWithError("the game file could not be read");
            break;
        }
        state.SetIterationTime(ThreadSeconds() - start);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(Game(objects).fileBytes));
}
BENCHMARK(BM_Read)
    ->Arg(kSizes[0])
    ->Arg(kSizes[1])
    ->Arg(kSizes[2])
    ->UseManualTime()
    ->MinWarmUpTime(kWarmUpSeconds)
    ->Unit(benchmark::kMillisecond);

void BM_Load(benchmark::State& state)
{
    const int objects = static_cast<int>(state.range(0));
    Setup(objects);
    for (auto _ : state) {
        const double start = ThreadSeconds();
        const bool loaded = LoadOnce(objects);
        const double seconds = ThreadSeconds() - start;
        FreeGame();
        if (!loaded) {
            state.SkipWithError("the large game did not load");
            break;
        }
        state.SetIterationTime(seconds);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(Game(objects).fileBytes));
}
BENCHMARK(BM_Load)
    ->Arg(kSizes[0])
    ->Arg(kSizes[1])
    ->Arg(kSizes[2])
    ->UseManualTime()
    ->MinWarmUpTime(kWarmUpSeconds)
    ->MinTime(kLoadSeconds)
    ->Unit(benchmark::kMillisecond);

// The console reporter, keeping each run's time per iteration under its
// function and size alone ("BM_Load/10000"), whatever the library adds to
// the full name for the warm-up and minimum times.
class SizeRatioReporter : public RatioReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        RatioReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && run.iterations > 0 && !run.error_occurred)
                m_times[run.run_name.function_name + "/" + run.run_name.args] =
                    run.real_accumulated_time / static_cast<double>(run.iterations);
        }
    }

    // Seconds per iteration of the benchmark at that size; 0 when it did
    // not run.
    double Time(const char* benchmark, int objects) const
    {
        const auto found = m_times.find(std::string(benchmark) + "/" + std::to_string(objects));
        return found != m_times.end() ? found->second : 0;
    }

private:
    std::map<std::string, double> m_times;
};
} // namespace

int main(int argc, char** argv)
{
    Engine_InstallHooks();
    // As the start-up does before it loads.
    Mem_EnablePools();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    SizeRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const int objects : kSizes) {
        const double load = reporter.Time("BM_Load", objects);
        const double read = reporter.Time("BM_Read", objects);
        if (load > 0 && read > 0)
            std::printf("load/read() at %d objects (%zu bytes): %.1fx (load %.2f ms, read() %.3f ms)\n", objects,
                        Game(objects).fileBytes, load / read, load * 1e3, read * 1e3);
    }
    const double smallest = reporter.Time("BM_Load", kSizes[0]);
    const double largest = reporter.Time("BM_Load", kSizes[2]);
    if (smallest > 0 && largest > 0)
        std::printf("load at %d objects / load at %d objects: %.2fx (linear growth: %.1fx)\n", kSizes[2], kSizes[0],
                    largest / smallest, static_cast<double>(kSizes[2]) / kSizes[0]);
    Games().clear();
    benchmark::Shutdown();
    // Skips the static destructors: the code table's would free every code
    // object the loads left (see FreeGame).
    std::fflush(stdout);
    std::_Exit(0);
}
