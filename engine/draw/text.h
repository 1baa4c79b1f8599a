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

class TextLineList;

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
// UTF-8 into the list's buffer (a truncated sequence ends the text), then
// lines with a width limit (below 0 or kTextNoLimit: none).
void Text_SplitLines(const char* text, int32_t limit, TextLineList* list);
int32_t Text_Width(const char* text, int32_t limit);
int32_t Text_Height(const char* text, int32_t separation, int32_t limit);
int32_t Text_CodePointLength(const uint32_t* codePoints);

void Text_Draw(float x, float y, const char* text, int32_t sep, int32_t width);
void Text_DrawColour(float x, float y, const char* text, int32_t sep, int32_t width, uint32_t c1, uint32_t c2,
                     uint32_t c3, uint32_t c4, float alpha);
void Text_DrawTransformed(float x, float y, const char* text, int32_t sep, int32_t width, float xscale, float yscale,
                          float angle);
void Text_DrawTransformedColour(float x, float y, const char* text, int32_t sep, int32_t width, float xscale,
                                float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                                float alpha);
