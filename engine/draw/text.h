// Text: the alignment state, line splitting with word wrap, measuring, and
// the draw_text family's four variants (plain, four-colour gradient,
// transformed, transformed with gradient). Every operation resolves the
// current font first (the built-in font when none is set). A line list's
// lines point into its one code-point buffer, each ended by a 0 written into
// the buffer.
// Main thread only, inside the frame for drawing.
// May call: fonts, the vertex batch, the quad emitters, the draw state, the
// output console.
#pragma once

#include <cstdint>
#include <vector>

class TextLineList;
struct FontEffectParams;

constexpr int32_t kTextNoLimit = 10000000;

void Text_SetHAlign(int32_t value);
void Text_SetVAlign(int32_t value);
int32_t Text_GetHAlign();
int32_t Text_GetVAlign();
// Game restart: no current font, both alignments 0, the start colour, alpha 255.
void Text_ResetState();
// Shutdown: the built-in font deleted, then the restart's reset.
void Text_Shutdown();

bool Text_IsWhitespace(uint32_t codePoint);
// UTF-8 until the 0 byte (no validation); a sequence cut short by it ends
// the text.
std::vector<uint32_t> Text_DecodeUtf8(const char* text);
// UTF-8 into the list's buffer (a truncated sequence ends the text), then
// lines with a width limit (below 0 or kTextNoLimit: none).
void Text_SplitLines(const char* text, int32_t limit, TextLineList* list);
int32_t Text_Width(const char* text, int32_t limit);
int32_t Text_Height(const char* text, int32_t separation, int32_t limit);
int32_t Text_CodePointLength(const uint32_t* codePoints);

// Paragraph layout for text tracks. alignment: low byte horizontal (0 left,
// 1 centre, 2 right, 3 justify), the bits above vertical (0 top, 1 middle,
// 2 bottom; with wrap only). Every CR or LF ends a paragraph; with wrap,
// words (runs between spaces) fill lines of at most boxWidth. The lines get
// their offsets, widths, word counts and extra per space; widest and
// height (when given) receive the widest line and the total height.
void Text_LayoutParagraphs(const char* text, TextLineList* list, float boxWidth, float boxHeight, int32_t alignment,
                           bool wrap, float charSpacing, float lineSpacing, float paragraphSpacing, float* widest,
                           float* height);

void Text_Draw(float x, float y, const char* text, int32_t sep, int32_t width);
void Text_DrawColour(float x, float y, const char* text, int32_t sep, int32_t width, uint32_t c1, uint32_t c2,
                     uint32_t c3, uint32_t c4, float alpha);
void Text_DrawTransformed(float x, float y, const char* text, int32_t sep, int32_t width, float xscale, float yscale,
                          float angle);
void Text_DrawTransformedColour(float x, float y, const char* text, int32_t sep, int32_t width, float xscale,
                                float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                                float alpha);
// A list made by Text_LayoutParagraphs at (x, y), with the character
// spacing; params (or, when null, the font's own) decide the SDF passes.
void Text_DrawLayout(float x, float y, const TextLineList* list, float spacing, const FontEffectParams* params);
