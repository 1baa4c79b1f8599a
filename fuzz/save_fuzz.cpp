// libFuzzer target over saved games: every input is queued as a script's
// buffer with game_load_buffer's core and loaded by the step's queued load,
// against the two-room game of the saved-game tests, loaded once. Any crash,
// sanitizer report or hang is a fault of the save reader; a refused save is
// an ordinary outcome (and must leave the game as it was, which the tests
// check). A load that succeeds becomes the game the next input meets.
#include "engine/platform/console.h"
#include "engine/runner/engine_hooks.h"
#include "engine/world/game_save.h"
#include "tests/support/saved_game_world.h"

#include <cstddef>
#include <cstdlib>
#include <cstdint>
#include <cstring>

namespace {

DummyConsole g_Quiet;
int g_RunsSinceCollect = 0;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Engine_InstallHooks();
    DebugConsole = &g_Quiet;
    RunnerConsole = &g_Quiet;
    StartupConsole = &g_Quiet;
    g_GCEnabled = false;
    static SavedGameWorld world;
    if (!SavedGameWorld_Load(&world, SavedGameWorld_Describe()))
        __builtin_trap();
    SavedGameWorld_Start();
    // The fuzzer ends by exit(): free the world before the engine's own
    // globals (the room list among them) are destroyed beneath it.
    std::atexit(SavedGameWorld_Free);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 24))
        return 0;
    const int32_t slot = Buffer_Create(static_cast<int32_t>(size), BUFFER_FIXED, 1);
    IBuffer* buffer = Buffer_Get(slot);
    if (buffer == nullptr)
        return 0;
    if (size > 0)
        std::memcpy(buffer->m_data, data, size);
    Game_LoadFromBuffer(slot);
    Run_QueuedGameLoad();
    Buffer_Free(slot);
    if (++g_RunsSinceCollect >= 64) {
        g_RunsSinceCollect = 0;
        GC_CollectAll();
    }
    return 0;
}
