// Line splitting, measuring and placing text with a hand-made font whose
// letters are 10 pixels wide and whose space is 5: the break cases, wrapping
// at spaces only, the "unable to fit" case, the string built-ins, the two
// middle alignments (40 against 45), kerning, and a gradient over a line of
// no width.
#include "engine/draw/colours.h"
#include "tests/engine/draw/font_fixture.h"

#include <cmath>

namespace {

using Lines = std::vector<std::string>;

struct SplitCase {
    const char* name;
    const char* text;
    int32_t limit;
    Lines lines;
};

class TextLayout : public FontTest {};

TEST_F(TextLayout, SplitsLinesAtBreaksAndWrapsAtSpaces)
{
    const SplitCase cases[] = {
        {"CR LF is one break", "A\r\nB", -1, {"A", "B"}},
        {"LF CR is one break", "A\n\rB", -1, {"A", "B"}},
        {"CR alone", "A\rB", -1, {"A", "B"}},
        {"LF alone", "A\nB", -1, {"A", "B"}},
        {"two LFs give an empty line", "A\n\nB", -1, {"A", "", "B"}},
        {"a final break adds no line", "A\n", -1, {"A"}},
        {"no limit keeps trailing spaces", "ab  \ncd", -1, {"ab  ", "cd"}},
        {"empty text has no lines", "", -1, {}},
        {"wrapped lines lose trailing spaces", "ab cd  ef", 50, {"ab cd", "ef"}},
        {"only the breaking space is consumed", "ab cd  ef", 45, {"ab cd", " ef"}},
        {"a line may be exactly the limit", "abcd ef", 40, {"abcd", "ef"}},
        {"a word longer than the limit stays whole", "abcdefgh ij", 25, {"abcdefgh", "ij"}},
        {"a tab is no break point but ends an overflow", "abcdef\tgh ij", 25, {"abcdef", "gh", "ij"}},
        {"breaks inside wrapped text", "ab\ncd ef", 35, {"ab", "cd", "ef"}},
        {"UTF-8 cut short ends the text", "ab\xC3", -1, {"ab"}},
    };
    for (const SplitCase& c : cases)
        EXPECT_EQ(Split(c.text, c.limit), c.lines) << c.name;
}

TEST_F(TextLayout, ZeroWidthLimitReportsAndDropsTheText)
{
    std::string output;
    s_output = &output;
    Console_SetOutputCallback(Capture);
    EXPECT_EQ(Split("ab cd", 0), Lines{});
    Console_SetOutputCallback(nullptr);
    s_output = nullptr;
    EXPECT_NE(output.find("string \"ab cd\" with width 0 - unable to fit\ncallstack - \n"), std::string::npos)
        << output;
}

TEST_F(TextLayout, StringBuiltinsMeasureLinesOfTheCurrentFont)
{
    EXPECT_EQ(Text_Width("", -1), 0);
    EXPECT_EQ(Text_Height("", -1, -1), 0);
    EXPECT_EQ(Text_Width("ab c\nabcd", -1), 40);
    EXPECT_EQ(Text_Height("ab\ncd\nef", -1, -1), 60);
    EXPECT_EQ(Text_Height("ab\ncd\nef", 30, -1), 80);
    EXPECT_EQ(Text_Width("ab cd ef", 55), 45);
    // The ext forms round sep and w, halves away from zero.
    std::vector<RValue> width;
    width.push_back(String("ab cd ef"));
    width.push_back(Real(0));
    width.push_back(Real(54.5));
    EXPECT_EQ(CallValues("string_width_ext", std::move(width)), 45.0);
    std::vector<RValue> height;
    height.push_back(String("ab\ncd"));
    height.push_back(Real(29.5));
    height.push_back(Real(-1));
    EXPECT_EQ(CallValues("string_height_ext", std::move(height)), 50.0);
}

// The top edge of the first glyph quad drawn (its first vertex).
float FirstQuadTop(const std::vector<RecordedBatch>& batches)
{
    for (const RecordedBatch& batch : batches) {
        if (batch.Count() > 0)
            return batch.V24(0).y;
    }
    return NAN;
}

TEST_F(TextLayout, MiddleAlignmentRaisesByFortyPlainAndFortyFiveInColour)
{
    Text_SetVAlign(1);
    Text_Draw(10, 100, "A\nA\nA", 30, -1);
    EXPECT_FLOAT_EQ(FirstQuadTop(Batches()), 100 - 40 - 1);
    Text_DrawColour(10, 100, "A\nA\nA", 30, -1, 0xFF, 0xFF, 0xFF, 0xFF, 1.0f);
    EXPECT_FLOAT_EQ(FirstQuadTop(Batches()), 100 - 45 - 1);
    Text_SetVAlign(2);
    Text_Draw(10, 100, "A\nA\nA", 30, -1);
    EXPECT_FLOAT_EQ(FirstQuadTop(Batches()), 100 - 80 - 1);
}

TEST_F(TextLayout, AlignmentValuesOtherThanOneAndTwoMeanZero)
{
    for (int32_t value : {-1, 0, 3, 100}) {
        Text_SetHAlign(value);
        Text_SetVAlign(value);
        EXPECT_EQ(Text_GetHAlign(), 0);
        EXPECT_EQ(Text_GetVAlign(), 0);
    }
    Call("draw_set_halign", {2});
    EXPECT_EQ(Call("draw_get_halign", {}), 2.0);
}

TEST_F(TextLayout, KerningMovesTheGlyphAfterItsPair)
{
    Text_Draw(0, 0, "AV", -1, -1);
    const std::vector<RecordedBatch> batches = Batches();
    ASSERT_EQ(batches.size(), 1u);
    ASSERT_EQ(batches[0].Count(), 12);
    EXPECT_FLOAT_EQ(batches[0].V24(6).x - batches[0].V24(0).x, 10 - 3);
}

TEST_F(TextLayout, GradientOverALineOfNoWidthTakesTheFirstColours)
{
    const char text[] = {static_cast<char>(kNoAdvance), 0};
    Text_DrawColour(0, 0, text, -1, -1, 0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF, 1.0f);
    const std::vector<RecordedBatch> batches = Batches();
    ASSERT_EQ(batches.size(), 1u);
    ASSERT_EQ(batches[0].Count(), 6);
    // top-left, top-right, bottom-right: red, red, yellow.
    EXPECT_EQ(batches[0].V24(0).colour, 0xFF0000FFu);
    EXPECT_EQ(batches[0].V24(1).colour, 0xFF0000FFu);
    EXPECT_EQ(batches[0].V24(2).colour, 0xFF00FFFFu);
}

TEST_F(TextLayout, InvalidFontSelectsTheBuiltinFont)
{
    Call("draw_set_font", {7});
    EXPECT_EQ(Call("draw_get_font", {}), -1.0);
    EXPECT_EQ(Font_ResolveCurrent(), Font_Builtin());
    EXPECT_EQ(Text_Width("abc", -1), 27);  // the built-in font's 9-pixel advance
    Call("draw_set_font", {0});
    EXPECT_EQ(Call("draw_get_font", {}), 0.0);
}

} // namespace
