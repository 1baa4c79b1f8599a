// The draw state: colour and alpha, the start colour, the corner colours
// that quads take (with and without corner ids), the drawing switches, and
// the graphics family's registration order.
#include "engine/draw/draw_room.h"
#include "tests/engine/draw/draw_fixture.h"
#include "tests/support/expected_builtins.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace {

using DrawStateBuiltins = DrawTest;

TEST_F(DrawStateBuiltins, AlphaAndColourShareTheWord)
{
    EXPECT_EQ(Draw_GetColour(), 0xFF000000u) << "black until the game is prepared";
    Call("draw_set_alpha", {0.5});
    EXPECT_EQ(Draw_GetAlphaByte(), 127);
    EXPECT_DOUBLE_EQ(Call("draw_get_alpha", {}), 127.0 / 255.0);
    Call("draw_set_colour", {255});
    EXPECT_EQ(Draw_GetColour(), 0x7F0000FFu);
    EXPECT_EQ(Call("draw_get_colour", {}), 255);
    Call("draw_set_alpha", {7});
    EXPECT_EQ(Draw_GetColour(), 0xFF0000FFu);
    Call("draw_set_alpha", {-3});
    EXPECT_EQ(Draw_GetColour(), 0x000000FFu);
    // The whole word (a start colour) leaves the alpha byte as it was.
    Draw_SetColourWord(0xFFFFFFFFu);
    EXPECT_EQ(Draw_GetAlphaByte(), 0);
    Call("draw_set_colour", {0x00FF00});
    EXPECT_EQ(Draw_GetColour(), 0x0000FF00u);
}

TEST_F(DrawStateBuiltins, Switches)
{
    Call("shader_enable_corner_id", {1});
    EXPECT_TRUE(Draw_CornerIdsEnabled());
    Call("shader_enable_corner_id", {0.4});
    EXPECT_FALSE(Draw_CornerIdsEnabled());
    Call("draw_set_swf_aa_level", {3});
    EXPECT_EQ(Call("draw_get_swf_aa_level", {}), 1.0);
    Call("draw_set_swf_aa_level", {-1});
    EXPECT_EQ(Call("draw_get_swf_aa_level", {}), 0.0);
    EXPECT_EQ(Call("draw_enable_skeleton_blendmodes", {1}), -1.0);
    EXPECT_EQ(Call("draw_get_enable_skeleton_blendmodes", {}), 1.0);
    Call("draw_enable_drawevent", {0});
    EXPECT_FALSE(g_DrawEventEnabled);
    Call("draw_enable_drawevent", {1});
    EXPECT_TRUE(g_DrawEventEnabled);
}

struct CornerCase {
    uint32_t colour;
    float alpha;
    bool cornerIds;
    uint32_t expected[4];
};

TEST(CornerColours, FromColourAlphaAndCornerIds)
{
    const CornerCase cases[] = {
        {0xFFFFFF, 1.0f, false, {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}},
        {0xFFFFFF, 1.0f, true, {0xFFFEFFFE, 0xFFFEFFFF, 0xFFFFFFFE, 0xFFFFFFFF}},
        {0xFFFFFF, 0.5f, false, {0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF}},
        {0x0000FF, 1.0f, false, {0xFF0000FF, 0xFF0000FF, 0xFF0000FF, 0xFF0000FF}},
        {0x0000FF, 1.0f, true, {0xFF0000FE, 0xFF0000FF, 0xFF0100FE, 0xFF0100FF}},
        {0x123456, 1.5f, false, {0xFF123456, 0xFF123456, 0xFF123456, 0xFF123456}},
        {0x123456, -2.0f, false, {0x00123456, 0x00123456, 0x00123456, 0x00123456}},
        {0xAB123456, 1.0f, false, {0xFF123456, 0xFF123456, 0xFF123456, 0xFF123456}},
    };
    for (const CornerCase& c : cases) {
        DrawState_Reset();
        Draw_SetCornerIds(c.cornerIds);
        const uint32_t* words = Draw_CornerColours(c.colour, c.alpha);
        for (int32_t i = 0; i < 4; ++i)
            EXPECT_EQ(words[i], c.expected[i]) << std::hex << c.colour << " " << c.alpha << " corner " << i;
    }
    // The white cache follows the alpha it was last asked for.
    DrawState_Reset();
    Draw_CornerColours(0xFFFFFF, 0.25f);
    EXPECT_EQ(Draw_CornerColours(0xFFFFFF, 1.0f)[0], 0xFFFFFFFFu);
    DrawState_Reset();
}

TEST(DrawDepth, ClampedToTheDepthRange)
{
    Draw_SetCurrentDepth(-99999.0f);
    EXPECT_EQ(Draw_GetCurrentDepth(), -16000.0f);
    Draw_SetCurrentDepth(12.5f);
    EXPECT_EQ(Draw_GetCurrentDepth(), 12.5f);
    Draw_SetCurrentDepth(0.0f);
}

TEST_F(VmTest, GraphicsOrderIsTheDocumentedOne)
{
    const std::span<const BuiltinName> order = Graphics_BuiltinOrder();
    ASSERT_EQ(order.size(), std::size(kExpectedGraphicsBuiltins));
    for (size_t i = 0; i < order.size(); ++i) {
        EXPECT_STREQ(order[i].name, kExpectedGraphicsBuiltins[i].name) << i;
        EXPECT_EQ(order[i].argumentCount, kExpectedGraphicsBuiltins[i].argumentCount) << order[i].name;
    }
}

// The registrar enters the bound names in the family's order with their
// counts; the draw state, colour, shape and primitive groups and the
// switches are bound whole, the read-back and path members excepted.
TEST_F(VmTest, GraphicsRegistrarEntersTheBoundGroupsInOrder)
{
    const int32_t start = BuiltinFunction_GetCount();
    Graphics_RegisterFunctions();
    const int32_t end = BuiltinFunction_GetCount();
    const std::span<const BuiltinName> order = Graphics_BuiltinOrder();
    std::set<std::string> registered;
    size_t position = 0;
    for (int32_t index = start; index < end; ++index) {
        const char* name = nullptr;
        int32_t count = 0;
        ASSERT_TRUE(BuiltinFunction_GetInfo(index, &name, nullptr, &count));
        while (position < order.size() && std::strcmp(order[position].name, name) != 0)
            ++position;
        ASSERT_LT(position, order.size()) << name << " registered out of order";
        EXPECT_EQ(count, order[position].argumentCount) << name;
        registered.insert(name);
        ++position;
    }
    const char* wanted[] = {"draw_set_colour", "draw_get_alpha",  "colour_get_hue", "merge_color",
                            "draw_healthbar",  "draw_path",       "draw_clear_alpha", "draw_ellipse_color",
                            "draw_get_circle_precision", "draw_primitive_end", "draw_vertex_texture_color",
                            "shader_enable_corner_id", "draw_enable_drawevent", "draw_get_swf_aa_level",
                            "draw_get_enable_skeleton_blendmodes", "sprite_get_texture"};
    for (const char* name : wanted)
        EXPECT_EQ(registered.count(name), 1u) << name;
    EXPECT_EQ(registered.size(), 8u - 2u + 18u + 33u + 2u + 9u + 7u + 1u);
}

} // namespace
