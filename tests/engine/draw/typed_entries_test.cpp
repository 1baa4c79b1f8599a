// The typed entries that hand their argument on: Surface_SetTarget binds a
// surface (refusing one that does not exist) and balances with the reset;
// Window_SetCaptionEntry sets the caption; the text entries set the font
// and the alignments as their built-ins do.
#include "engine/draw/font_table.h"
#include "engine/draw/text.h"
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

TEST_F(DrawTest, TextEntriesSetTheFontAndTheAlignments)
{
    struct Case {
        int32_t given;
        int32_t stored;
    };
    for (const Case& c : {Case{1, 1}, Case{2, 2}, Case{0, 0}, Case{3, 0}, Case{-1, 0}}) {
        Draw_SetHAlign(c.given);
        Draw_SetVAlign(c.given);
        EXPECT_EQ(Text_GetHAlign(), c.stored) << c.given;
        EXPECT_EQ(Text_GetVAlign(), c.stored) << c.given;
    }
    Draw_SetFont(42);  // names no font: the built-in font draws
    EXPECT_EQ(Font_GetCurrent(), -1);
    EXPECT_EQ(Font_ResolveCurrent(), Font_Builtin());
    Text_Shutdown();
}

} // namespace
