#include "engine/gamecode/live_values.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/gamecode/value.h"
#include "engine/platform/console.h"
#include "engine/platform/kavo_assert.h"
#include "engine/runtime/gc.h"

namespace {
int32_t s_lastReported = 0;

bool CountingWanted()
{
    const char* torture = std::getenv("KAVO_GC_TORTURE");
    return KAVO_ASSERTS_ENABLED != 0 || (torture != nullptr && std::strcmp(torture, "1") == 0);
}
} // namespace

int32_t g_LiveValues = 0;
bool g_CountValues = CountingWanted();

int32_t GameCode_CheckNoLiveValues(const char* where)
{
    const int32_t alive = GameCode_LiveValues();
    if (alive != s_lastReported && alive != 0) {
        DebugConsole->Output("%d value(s) of compiled code still alive at the %s: a Value outlived its step\n", alive,
                             where);
    }
    s_lastReported = alive;
    if (alive != 0 && GC_TortureMode()) {
        std::fprintf(stderr, "%d value(s) of compiled code still alive at the %s\n", alive, where);
        std::fflush(stderr);
        std::abort();
    }
    return alive;
}

bool GameCode_LiveValueChecksEnabled() { return g_CountValues; }

void GameCode_SetValueCounting(bool on)
{
    g_CountValues = on;
    g_LiveValues = 0;
    s_lastReported = 0;
}
