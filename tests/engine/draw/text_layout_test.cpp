// Line splitting, measuring and placing text with a hand-made font whose
// letters are 10 pixels wide and whose space is 5: the break cases, wrapping
// at spaces only, the "unable to fit" case, the string built-ins, the two
// middle alignments (40 against 45), kerning, a gradient over a line of no
// width, and the paragraph layout of text tracks with its spaced drawing.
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

namespace {

struct LaidLine {
    std::string text;
    float x;
    float y;
    float extra;
    float width;
    bool last;
    int32_t words;
};

struct ParagraphCase {
    const char* name;
    const char* text;
    bool wrap;
    float boxWidth;
    float boxHeight;
    int32_t alignment;  // low byte horizontal, above it vertical
    float charSpacing;
    float lineSpacing;
    float paragraphSpacing;
    std::vector<LaidLine> lines;
    float widest;
    float height;
};

constexpr int32_t kMiddle = 1 << 8;

// Letters advance 10, the space 5; lines are 20 high.
TEST_F(TextLayout, ParagraphsWithAndWithoutWrapAndJustified)
{
    const ParagraphCase cases[] = {
        {"unwrapped: one line a paragraph, spacing after the last only", "ab\ncd ef", false, 0, 0, 0, 0, 2, 10,
         {{"ab", 0, 0, 0, 20, false, 0}, {"cd ef", 0, 22, 0, 45, true, 0}}, 45, 42},
        {"unwrapped right alignment against the widest line", "ab\r\ncd ef", false, 0, 0, 2, 0, 0, 0,
         {{"ab", 25, 0, 0, 20, false, 0}, {"cd ef", 0, 20, 0, 45, true, 0}}, 45, 40},
        {"unwrapped lines are never justified", "ab\ncd ef", false, 0, 0, 3, 0, 0, 0,
         {{"ab", 0, 0, 0, 20, false, 0}, {"cd ef", 0, 20, 0, 45, true, 0}}, 45, 40},
        {"character spacing between letters", "ab", false, 0, 0, 0, 2, 0, 0, {{"ab", 0, 0, 0, 22, true, 0}}, 22,
         20},
        {"wrapped and justified: the last line keeps its spaces", "ab cd ef gh", true, 50, 0, 3, 0, 0, 0,
         {{"ab cd", 0, 0, 5, 45, false, 2}, {"ef gh", 0, 20, 0, 45, true, 2}}, 45, 40},
        {"runs of spaces collapse to one", "  ab   cd ", true, 100, 0, 0, 0, 0, 0,
         {{"ab cd", 0, 0, 0, 45, true, 2}}, 45, 20},
        {"an empty paragraph only takes its room", "ab\n\ncd", true, 100, 0, 0, 0, 2, 10,
         {{"ab", 0, 0, 0, 20, true, 1}, {"cd", 0, 64, 0, 20, true, 1}}, 20, 84},
        {"a word wider than the box gets a line of its own", "abcdefgh ij", true, 30, 0, 0, 0, 0, 0,
         {{"abcdefgh", 0, 0, 0, 80, false, 1}, {"ij", 0, 20, 0, 20, true, 1}}, 80, 40},
        {"wrapped, centred in the box both ways", "ab", true, 100, 100, kMiddle | 1, 0, 0, 0,
         {{"ab", 40, 40, 0, 20, true, 1}}, 20, 20},
        {"wrapped, at the bottom right", "ab cd", true, 30, 50, (2 << 8) | 2, 0, 0, 0,
         {{"ab", 10, 10, 0, 20, false, 1}, {"cd", 10, 30, 0, 20, true, 1}}, 20, 40},
    };
    for (const ParagraphCase& c : cases) {
        SCOPED_TRACE(c.name);
        TextLineList list;
        float widest = -1;
        float height = -1;
        Text_LayoutParagraphs(c.text, &list, c.boxWidth, c.boxHeight, c.alignment, c.wrap, c.charSpacing,
                              c.lineSpacing, c.paragraphSpacing, &widest, &height);
        ASSERT_EQ(list.m_count, static_cast<int32_t>(c.lines.size()));
        const TextLine* line = list.m_first;
        for (const LaidLine& expected : c.lines) {
            std::string text;
            for (const uint32_t* p = line->start; *p != 0; ++p)
                text += static_cast<char>(*p);
            EXPECT_EQ(text, expected.text);
            EXPECT_FLOAT_EQ(line->xOffset, expected.x) << expected.text;
            EXPECT_FLOAT_EQ(line->yOffset, expected.y) << expected.text;
            EXPECT_FLOAT_EQ(line->extraPerSpace, expected.extra) << expected.text;
            EXPECT_FLOAT_EQ(line->width, expected.width) << expected.text;
            EXPECT_EQ(line->lastOfParagraph, expected.last) << expected.text;
            EXPECT_EQ(line->wordCount, expected.words) << expected.text;
            line = line->next;
        }
        EXPECT_FLOAT_EQ(widest, c.widest);
        EXPECT_FLOAT_EQ(height, c.height);
    }
}

// A laid-out line draws a line height lower, with the spacing after each
// character and a justified line's extra after each space.
TEST_F(TextLayout, LaidOutLinesDrawSpacedAndJustified)
{
    TextLineList list;
    Text_LayoutParagraphs("ab cd ef gh", &list, 50, 0, 3, true, 0, 0, 0, nullptr, nullptr);
    Batches();
    Text_DrawLayout(100, 10, &list, 0, nullptr);
    std::vector<RecordedBatch> batches = Batches();
    ASSERT_EQ(batches.size(), 1u);
    ASSERT_EQ(batches[0].Count(), 8 * 6);
    const float lefts[] = {99, 109, 129, 139, 99, 109, 124, 134};  // extra 5 on the first line only
    const float tops[] = {29, 29, 29, 29, 49, 49, 49, 49};
    for (int32_t i = 0; i < 8; ++i) {
        float x = 0, y = 0;
        uint32_t colour = 0;
        batches[0].At(i * 6, &x, &y, &colour);
        EXPECT_FLOAT_EQ(x, lefts[i]) << i;
        EXPECT_FLOAT_EQ(y, tops[i]) << i;
    }
}

} // namespace
