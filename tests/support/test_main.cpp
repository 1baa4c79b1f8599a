// The main() of every test program: the environment that runs the engine
// headless (SDL's offscreen video driver, the dummy audio driver, unless the
// caller chose others), the engine's hook tables, then GoogleTest.
#include <gtest/gtest.h>

#include "engine/runner/engine_hooks.h"

#include <cstdlib>

int main(int argc, char** argv)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    Engine_InstallHooks();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
