// The surface built-ins: ids, creation and its refusals, freeing, resizing
// (the application surface's waits for the room drawing) and the target
// queries.
#include "engine/render/gpu_texture.h"
#include "engine/render/texture_table.h"
#include "engine/vm/builtin_registry.h"
#include "tests/engine/draw/surface_fixture.h"

namespace {

using SurfaceBuiltins = SurfaceTest;

TEST_F(SurfaceBuiltins, IdsCountFromZeroAndAreNeverHandedOutAgain)
{
    EXPECT_EQ(Create({8, 8}), 0);
    EXPECT_EQ(Create({8, 8}), 1);
    Call("surface_free", {0});
    EXPECT_EQ(Call("surface_exists", {0}), 0.0);
    EXPECT_EQ(Create({8, 8}), 2);
    EXPECT_EQ(Call("surface_exists", {1}), 1.0);
    EXPECT_EQ(Call("surface_get_width", {1}), 8.0);
    EXPECT_EQ(Call("surface_get_width", {9}), -1.0);
    EXPECT_EQ(Call("surface_get_texture", {9}), 0.0);  // an int64 -1, not a real
}

TEST_F(SurfaceBuiltins, CreationRefusals)
{
    struct Case {
        std::vector<double> arguments;
        int32_t id;  // -2: nothing returned
        const char* error;
    };
    const Case cases[] = {
        {{0, 8}, -2, "Can't create a surface with either a width or height with a value less than or equal to zero"},
        {{8, -1}, -2, "Can't create a surface with either a width or height with a value less than or equal to zero"},
        {{8, 8, 7}, -2, "Surface can't be created with format 7\n"},
        {{8, 8, 16}, -2, "Surface can't be created with format 16\n"},
        {{100000, 8}, -1, ""},
        {{8, 8, 10}, 1, ""},  // the failed one used id 0 up
    };
    for (const Case& c : cases) {
        Error_ClearLast();
        EXPECT_EQ(Create(c.arguments), c.id) << c.arguments[0];
        EXPECT_EQ(TakeError(), c.error) << c.arguments[0];
    }
    EXPECT_EQ(Call("surface_get_format", {1}), 10.0);
    EXPECT_EQ(SurfaceRegistry_Count(), 1);
}

TEST_F(SurfaceBuiltins, DepthFlagGivesNewSurfacesADepthBuffer)
{
    EXPECT_EQ(Call("surface_get_depth_disable", {}), 0.0);
    const int32_t withDepth = Create({4, 4});
    Call("surface_depth_disable", {1});
    EXPECT_EQ(Call("surface_get_depth_disable", {}), 1.0);
    const int32_t without = Create({4, 4});
    Call("surface_depth_disable", {0});
    EXPECT_NE(Surface_GetGPUTexture(withDepth)->device->depth, 0u);
    EXPECT_EQ(Surface_GetGPUTexture(without)->device->depth, 0u);
}

TEST_F(SurfaceBuiltins, ResizeKeepsTheIdAndMakesRgba8)
{
    const int32_t id = Create({8, 8, 10});
    EXPECT_EQ(Call("surface_resize", {static_cast<double>(id), 20, 10}), 1.0);
    EXPECT_EQ(Call("surface_get_format", {static_cast<double>(id)}), 6.0);
    EXPECT_EQ(Call("surface_get_width", {static_cast<double>(id)}), 20.0);
    EXPECT_EQ(Call("surface_get_height", {static_cast<double>(id)}), 10.0);

    struct Case {
        std::vector<double> arguments;
        const char* error;
    };
    const Case refused[] = {
        {{static_cast<double>(id), 8193, 10}, "Invalid surface dimensions"},
        {{static_cast<double>(id), 10, 0}, "Invalid surface dimensions"},
        {{42, 10, 10}, "Surface does not exist"},
    };
    for (const Case& c : refused) {
        Error_ClearLast();
        EXPECT_EQ(Call("surface_resize", c.arguments), 0.0);
        EXPECT_EQ(TakeError(), c.error);
    }
    EXPECT_EQ(Call("surface_get_width", {static_cast<double>(id)}), 20.0);
}

TEST_F(SurfaceBuiltins, ApplicationSurfaceIsNeverFreedAndItsResizeWaits)
{
    g_ApplicationSurface.width = 64;
    g_ApplicationSurface.height = 48;
    g_ApplicationSurface.surfaceId = Surface_Create(64, 48, -1, kFormatRGBA8);
    ASSERT_EQ(g_ApplicationSurface.surfaceId, 0);
    Call("surface_free", {0});
    EXPECT_EQ(Call("surface_exists", {0}), 1.0);
    EXPECT_EQ(Call("surface_resize", {0, 32, 16}), 1.0);
    EXPECT_TRUE(g_ApplicationSurface.resizePending);
    EXPECT_EQ(g_ApplicationSurface.pendingWidth, 32);
    EXPECT_EQ(g_ApplicationSurface.pendingHeight, 16);
    EXPECT_EQ(Call("surface_get_width", {0}), 64.0);

    Surface_FreeAll();
    EXPECT_EQ(g_ApplicationSurface.surfaceId, kNoApplicationSurface);
    EXPECT_EQ(SurfaceRegistry_Count(), 0);
}

TEST_F(SurfaceBuiltins, CreateExtIsRefused)
{
    EXPECT_EQ(Call("surface_create_ext", {0, 8, 8}), -1.0);
    EXPECT_EQ(TakeError(), "surface_create_ext() not supported");
}

} // namespace
