// The typed entries that hand their argument on: Surface_SetTarget binds a
// surface (refusing one that does not exist) and balances with the reset;
// Window_SetCaptionEntry sets the caption.
#include "engine/draw/typed_entries.h"
#include "engine/render/gpu_texture.h"
#include "engine/render/surface.h"
#include "engine/render/surface_stack.h"
#include "engine/render/window_state.h"
#include "tests/engine/draw/draw_fixture.h"

#include <string>

namespace {

TEST_F(DrawTest, SurfaceAndCaptionEntriesHandTheirArgumentOn)
{
    const int32_t surface = Surface_Create(16, 16, -1, kFormatRGBA8);
    ASSERT_GE(surface, 0);
    EXPECT_TRUE(Surface_SetTarget(surface));
    EXPECT_EQ(Surface_GetTarget(), surface);
    EXPECT_TRUE(Surface_ResetTarget());
    EXPECT_EQ(SurfaceStack_Depth(), 0);
    Error_ClearLast();
    testing::internal::CaptureStdout();
    EXPECT_FALSE(Surface_SetTarget(surface + 40));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(SurfaceStack_Depth(), 0);
    Surface_FreeAll();

    const std::string saved = Window_GetCaption();
    Window_SetCaptionEntry("caption from game code");
    EXPECT_STREQ(Window_GetCaption(), "caption from game code");
    Window_SetCaptionEntry(saved.c_str());
}

} // namespace
