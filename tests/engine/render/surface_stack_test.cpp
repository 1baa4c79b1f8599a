// The surface stack: nesting limits of the surface stack and of the
// render-target stack beneath it, the slots, refusals while a surface is a
// target, and what a pop restores (a camera, or the saved view when its
// camera is gone, or the GUI matrices).
#include "engine/render/display.h"
#include "engine/render/gpu_texture.h"
#include "tests/engine/draw/surface_fixture.h"

namespace {

using SurfaceStack = SurfaceTest;

TEST_F(SurfaceStack, SeventeenNestedSetsAndTheEighteenthIsRefused)
{
    const int32_t id = Create({16, 16});
    const int32_t level = RenderTarget_Level();
    for (int32_t i = 0; i < kSurfaceStackSize; ++i)
        ASSERT_EQ(Call("surface_set_target", {static_cast<double>(id)}), 1.0) << i;
    EXPECT_EQ(RenderTarget_Level(), level + 1);  // only the first changed the target
    EXPECT_EQ(Call("surface_set_target", {static_cast<double>(id)}), 0.0);
    EXPECT_EQ(TakeError(),
              "Surface stack is full - ensure surface_reset_target() is called for each surface_set_target().");
    EXPECT_EQ(SurfaceStack_Depth(), kSurfaceStackSize);
    for (int32_t i = 0; i < kSurfaceStackSize; ++i)
        ASSERT_EQ(Call("surface_reset_target", {}), 1.0) << i;
    EXPECT_EQ(RenderTarget_Level(), level);
    EXPECT_EQ(Call("surface_get_target", {}), -1.0);
}

TEST_F(SurfaceStack, NinthDistinctTargetFillsTheRenderTargetStackAndStillBalances)
{
    ASSERT_EQ(RenderTarget_Level(), 0);
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < 9; ++i)
        ids.push_back(Create({8, 8}));
    for (int32_t i = 0; i < 8; ++i)
        ASSERT_EQ(Call("surface_set_target", {static_cast<double>(ids[i])}), 1.0) << i;
    EXPECT_EQ(Call("surface_set_target", {static_cast<double>(ids[8])}), 0.0);
    EXPECT_EQ(TakeError(),
              "surface stack is full - ensure surface_reset_target() is called for each surface_set_target().");
    EXPECT_EQ(SurfaceStack_Depth(), 9);
    EXPECT_EQ(Call("surface_get_target", {}), ids[7]);
    for (int32_t i = 0; i < 9; ++i)
        ASSERT_EQ(Call("surface_reset_target", {}), 1.0) << i;
    EXPECT_EQ(TakeError(), "");
    EXPECT_EQ(RenderTarget_Level(), 0);
    EXPECT_EQ(RenderTarget_Get(0), GPUTexture_Screen());
}

TEST_F(SurfaceStack, ResetOfAnEmptyStackIsReported)
{
    EXPECT_EQ(Call("surface_reset_target", {}), 0.0);
    EXPECT_EQ(TakeError(), "Unbalanced surface stack. you are trying to pop a surface that has not been set.");
}

TEST_F(SurfaceStack, SetTargetRefusals)
{
    const int32_t id = Create({8, 8});
    EXPECT_EQ(Call("surface_set_target", {42}), 0.0);
    EXPECT_EQ(TakeError(), "Trying to set a surface target that does not exist.");
    EXPECT_EQ(Call("surface_set_target_ext", {4, static_cast<double>(id)}), 0.0);
    EXPECT_EQ(Call("surface_set_target_ext", {-1, static_cast<double>(id)}), 0.0);
    EXPECT_EQ(Call("surface_get_target_ext", {4}), -1.0);
    EXPECT_EQ(SurfaceStack_Depth(), 0);
}

TEST_F(SurfaceStack, OtherSlotsPushNothingAndThePopRestoresThem)
{
    const int32_t a = Create({8, 8});
    const int32_t b = Create({8, 8});
    ASSERT_EQ(Call("surface_set_target", {static_cast<double>(a)}), 1.0);
    ASSERT_EQ(Call("surface_set_target_ext", {1, static_cast<double>(b)}), 1.0);
    EXPECT_EQ(SurfaceStack_Depth(), 1);
    EXPECT_EQ(Call("surface_get_target_ext", {1}), b);
    EXPECT_EQ(RenderTarget_Get(1), Surface_GetGPUTexture(b));
    ASSERT_EQ(Call("surface_reset_target", {}), 1.0);
    EXPECT_EQ(Call("surface_get_target_ext", {1}), -1.0);
    EXPECT_EQ(RenderTarget_Get(1), nullptr);
}

TEST_F(SurfaceStack, TargetsAndSavedTargetsCannotBeFreedOrResized)
{
    const int32_t a = Create({8, 8});
    const int32_t b = Create({8, 8});
    ASSERT_EQ(Call("surface_set_target", {static_cast<double>(a)}), 1.0);
    ASSERT_EQ(Call("surface_set_target", {static_cast<double>(b)}), 1.0);
    for (const int32_t id : {a, b}) {
        Call("surface_free", {static_cast<double>(id)});
        EXPECT_EQ(TakeError(), "Surface in use via surface_set_target(). It can not be freed until it has been "
                               "removed from the surface stack.");
        EXPECT_EQ(Call("surface_resize", {static_cast<double>(id), 4, 4}), 0.0);
        EXPECT_EQ(TakeError(), "Surface in use via surface_set_target(). It can not be resized until it has been "
                               "removed from the surface stack.");
        EXPECT_TRUE(Surface_Exists(id));
    }
    Call("surface_reset_target", {});
    Call("surface_reset_target", {});
    Call("surface_free", {static_cast<double>(b)});
    EXPECT_FALSE(Surface_Exists(b));
}

TEST_F(SurfaceStack, FreeAllUnwindsTheStackFirst)
{
    const int32_t a = Create({8, 8});
    const int32_t b = Create({8, 8});
    Call("surface_set_target", {static_cast<double>(a)});
    Call("surface_set_target", {static_cast<double>(b)});
    const int32_t live = GPUTexture_LiveCount();
    Surface_FreeAll();
    EXPECT_EQ(TakeError(), "");
    EXPECT_EQ(SurfaceStack_Depth(), 0);
    EXPECT_EQ(RenderTarget_Level(), 0);
    EXPECT_EQ(RenderTarget_Get(0), GPUTexture_Screen());
    EXPECT_EQ(GPUTexture_LiveCount(), live - 2);
}

TEST_F(SurfaceStack, SetTargetSavesAndPopRestoresTheViewport)
{
    const int32_t id = Create({20, 10});
    Graphics_SetViewport(3, 4, 50, 60);
    ASSERT_EQ(Call("surface_set_target", {static_cast<double>(id)}), 1.0);
    const DeviceViewport inside = Display_GetDeviceViewport();
    EXPECT_EQ(inside.width, 20);
    EXPECT_EQ(inside.height, 10);
    ASSERT_EQ(Call("surface_reset_target", {}), 1.0);
    const DeviceViewport after = Display_GetDeviceViewport();
    EXPECT_EQ(after.x, 3);
    EXPECT_EQ(after.y, 4);
    EXPECT_EQ(after.width, 50);
    EXPECT_EQ(after.height, 60);
}

} // namespace
