// libFuzzer target over the game data file loader: every input is taken as a
// whole game data file and run through the pre-scan and the chunk walk in
// this process, against a compiled game of no-op functions named as in the
// seed corpus. Any crash, sanitizer report or hang is a loader fault; a
// load error is an ordinary outcome. Every run ends by freeing what the load
// made, so the next input starts from a fresh engine.
#include "engine/vm/compiled_game.h"
#include "engine/platform/console.h"
#include "engine/platform/frame_clock.h"
#include "engine/datafile/game_file.h"
#include "engine/datafile/game_header.h"
#include "engine/world/objects.h"
#include "engine/world/timelines.h"
#include "engine/runtime/gc.h"
#include "engine/runtime/slot_names.h"
#include "engine/vm/builtin_registry.h"
#include "engine/vm/code.h"
#include "engine/vm/script_table.h"
#include "engine/runner/builtin_families.h"
#include "engine/runner/game_start.h"
#include "fuzz/fuzz_game.h"
#include "engine/runner/engine_hooks.h"

#include <cstddef>
#include <cstdint>

namespace {
RValue* NoScript(CInstance*, CInstance*, RValue* result, int32_t, RValue**) { return result; }
void NoEvent(CInstance*, CInstance*) {}

DummyConsole g_Quiet;

struct FuzzGame {
    CompiledCodeEntry table[kFuzzCodeCount] = {};
    CompiledNameRef score{"g_score", -1};
    CompiledNameRef hp{"hp", 100003};
    CompiledNameRef* variables[3] = {&score, &hp, nullptr};
    CompiledNameRef call{"vsl_Script_add_money", -1};
    CompiledNameRef* functions[2] = {&call, nullptr};
    CompiledGameInfo info;

    FuzzGame()
    {
        for (int i = 0; i < kFuzzCodeCount; ++i) {
            const bool script = Code_NameIsScriptShaped(kFuzzCodeNames[i]);
            table[i] = {kFuzzCodeNames[i], script ? CompiledEntry_FromScript(&NoScript) : &NoEvent, nullptr};
        }
        info.globalCount = 1;
        info.instanceCount = 4;
        info.codeCount = kFuzzCodeCount;
        info.codeTable = table;
        info.variableRefs = variables;
        info.functionRefs = functions;
    }
};

FuzzGame& Game()
{
    static FuzzGame game;
    return game;
}

void FreeEverything()
{
    Script_Free();
    ObjectTable_Free();
    TimeLine_FreeAll();
    Code_Free();
    GC_ReleaseRoots();
    GC_CollectAll();
    GC_Reset();
    GameData_Free();
    GameHeader_Reset();
    Variable_FreeCodeLocals();
    Variable_ResetNameTables(0, 0);
    GameClock.SetFixedFPS(0);
    Game().score.id = -1;
    Game().hp.id = 100003;
    Game().call.id = -1;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Engine_InstallHooks();
    DebugConsole = &g_Quiet;
    RunnerConsole = &g_Quiet;
    StartupConsole = &g_Quiet;
    // No collector thread: every run collects everything at its end.
    g_GCEnabled = false;
    g_CompiledGame = &Game().info;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    g_GameData.path = "fuzz.win";
    g_GameData.bytes.assign(data, data + size);
    if (Code_Load(InitVSLFunctions) && LoadGameData())
        Object_Prepare();
    FreeEverything();
    return 0;
}
