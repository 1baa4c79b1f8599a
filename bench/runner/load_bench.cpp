// Loading a large game data file (thousands of code entries, scripts,
// objects and strings, made with the project's writer) against reading the
// same bytes from disk: the pre-scan and the chunk walk should cost a small
// multiple of the read. Prints the ratio of the two.
#include "engine/vm/compiled_game.h"
#include "engine/platform/console.h"
#include "engine/datafile/game_file.h"
#include "engine/datafile/game_header.h"
#include "engine/world/objects.h"
#include "engine/runtime/gc.h"
#include "engine/vm/code.h"
#include "engine/vm/script_table.h"
#include "engine/runner/builtin_families.h"
#include "engine/runner/game_start.h"
#include "tools/datafile/data_file_writer.h"
#include "engine/runner/engine_hooks.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

namespace {
constexpr int kScripts = 2000;
constexpr int kObjects = 2000;
constexpr int kStrings = 4000;

RValue* NoScript(CInstance*, CInstance*, RValue* result, int32_t, RValue**) { return result; }
void NoEvent(CInstance*, CInstance*) {}

DummyConsole g_Quiet;

struct LargeGame {
    std::vector<std::string> names;
    std::vector<CompiledCodeEntry> table;
    CompiledGameInfo info;
    std::vector<uint8_t> bytes;
    std::string path;

    LargeGame()
    {
        GameDescription game;
        game.general.gameName = "LoadBench";
        for (int i = 0; i < kScripts; ++i)
            names.push_back("vsl_Script_s" + std::to_string(i));
        for (int i = 0; i < kObjects; ++i)
            names.push_back("vsl_Object_o" + std::to_string(i) + "_Step_0");
        for (const std::string& name : names)
            game.code.push_back(CodeEntry{name, 0, 0, 0, {0x0000000Cu, 0x0000000Cu}});
        for (int i = 0; i < kScripts; ++i)
            game.scripts.push_back(ScriptEntry{names[i], names[i], false});
        for (int i = 0; i < kObjects; ++i) {
            ObjectEntry object;
            object.name = "o" + std::to_string(i);
            object.parent = i > 0 ? (i - 1) / 2 : -1;
            object.events.push_back(EventEntry{3, 0, names[kScripts + i]});
            game.objects.push_back(object);
        }
        for (int i = 0; i < kStrings; ++i)
            game.strings.push_back("text number " + std::to_string(i));
        for (int i = 0; i < 200; ++i)
            game.variables.entries.push_back(VariableEntry{"v" + std::to_string(i), -1, 0, 0, 0});
        bytes = DataFile_Write(game, 17);
        path = "/tmp/kavo_load_bench_" + std::to_string(::getpid()) + ".win";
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
};

LargeGame& Game()
{
    static LargeGame game;
    return game;
}

std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void FreeGame()
{
    Script_Free();
    ObjectTable_Free();
    Code_Free();
    GC_ReleaseRoots();
    GC_CollectAll();
    GC_Reset();
    GameData_Free();
    GameHeader_Reset();
}

// One load as the start-up does it: read the file, pre-scan, walk.
bool LoadOnce()
{
    g_GameData.path = Game().path;
    g_GameData.bytes = ReadFile(Game().path);
    return Code_Load(InitVSLFunctions) && LoadGameData();
}

void Setup()
{
    DebugConsole = &g_Quiet;
    RunnerConsole = &g_Quiet;
    StartupConsole = &g_Quiet;
    g_GCEnabled = false;
    g_CompiledGame = &Game().info;
}

void BM_ReadFile(benchmark::State& state)
{
    Setup();
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadFile(Game().path));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(Game().bytes.size()));
}
BENCHMARK(BM_ReadFile)->Unit(benchmark::kMillisecond);

void BM_LoadGame(benchmark::State& state)
{
    Setup();
    for (auto _ : state) {
        if (!LoadOnce())
            state.SkipWithError("the large game did not load");
        state.PauseTiming();
        FreeGame();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(Game().bytes.size()));
}
BENCHMARK(BM_LoadGame)->Unit(benchmark::kMillisecond);

// The mean time of work, with the freeing between runs left out.
double MeanSeconds(bool (*work)(), void (*after)(), int runs)
{
    double total = 0;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        after();
    }
    return total / runs;
}
} // namespace

int main(int argc, char** argv)
{
    Engine_InstallHooks();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    Setup();
    const double read = MeanSeconds([] { return !ReadFile(Game().path).empty(); }, [] {}, 20);
    const double load = MeanSeconds(LoadOnce, FreeGame, 20);
    std::printf("load/read ratio: %.1f (file %zu bytes, %d code entries, %d objects; read %.3f ms, load %.3f ms)\n",
                load / read, Game().bytes.size(), static_cast<int>(Game().table.size()), kObjects, read * 1e3,
                load * 1e3);
    benchmark::Shutdown();
    return 0;
}
