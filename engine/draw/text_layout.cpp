// The text state, UTF-8 decoding into a line list, line splitting with word
// wrap, and measuring.
#include "engine/draw/font.h"
#include "engine/draw/font_loaders.h"
#include "engine/draw/font_table.h"
#include "engine/draw/text.h"
#include "engine/platform/console.h"
#include "engine/render/draw_state.h"
#include "engine/world/text_line_list.h"

#include <algorithm>
#include <vector>

namespace {

constexpr uint32_t kCR = 13;
constexpr uint32_t kLF = 10;
constexpr uint32_t kSpace = 32;

struct TextState {
    int32_t hAlign = 0;
    int32_t vAlign = 0;
};

TextState g_text;

bool IsBreak(uint32_t c) { return c == kCR || c == kLF; }

// Decodes until the 0 byte; a sequence cut short by it ends the text.
std::vector<uint32_t> TextDecodeUtf8(const char* text)
{
    std::vector<uint32_t> codePoints;
    const auto* p = reinterpret_cast<const uint8_t*>(text);
    while (*p != 0) {
        const uint8_t lead = *p;
        int32_t extra = 0;
        uint32_t value = lead;
        if (lead >= 0xF0) {
            extra = 3;
            value = lead & 0x07;
        } else if (lead >= 0xE0) {
            extra = 2;
            value = lead & 0x0F;
        } else if (lead >= 0xC0) {
            extra = 1;
            value = lead & 0x1F;
        }
        ++p;
        for (int32_t i = 0; i < extra; ++i) {
            if (*p == 0)
                return codePoints;
            value = value << 6 | (*p & 0x3F);
            ++p;
        }
        codePoints.push_back(value);
    }
    return codePoints;
}

// Past a break at `at`: its other half (CR after LF or LF after CR) too.
int32_t SkipBreak(const uint32_t* buffer, int32_t n, int32_t at)
{
    if (at < n && IsBreak(buffer[at]) && at + 1 < n && IsBreak(buffer[at + 1]) && buffer[at + 1] != buffer[at])
        return at + 2;
    return at + 1;
}

} // namespace

void Text_SetHAlign(int32_t value) { g_text.hAlign = value == 1 || value == 2 ? value : 0; }
void Text_SetVAlign(int32_t value) { g_text.vAlign = value == 1 || value == 2 ? value : 0; }
int32_t Text_GetHAlign() { return g_text.hAlign; }
int32_t Text_GetVAlign() { return g_text.vAlign; }

void Text_ResetState()
{
    Font_ResetCurrent();
    g_text = TextState{};
    Draw_SetColourWord(Draw_GetStartColour());
    Draw_SetAlpha(1.0f);
}

void Text_Shutdown()
{
    Font_DeleteBuiltin();
    Text_ResetState();
}

bool Text_IsWhitespace(uint32_t c)
{
    return c == 0 || c == 9 || c == 10 || c == 11 || c == 12 || c == 13 || c == 32 || c == 133 || c == 5760 ||
           c == 6158 || (c >= 8192 && c <= 8198) || (c >= 8200 && c <= 8205) || c == 8232 || c == 8233 ||
           c == 8287 || c == 12288;
}

int32_t Text_CodePointLength(const uint32_t* codePoints)
{
    int32_t n = 0;
    while (codePoints != nullptr && codePoints[n] != 0)
        ++n;
    return n;
}

void Text_SplitLines(const char* text, int32_t limit, TextLineList* list)
{
    if (text == nullptr)
        return;
    list->Clear();
    const std::vector<uint32_t> decoded = TextDecodeUtf8(text);
    const auto n = static_cast<int32_t>(decoded.size());
    if (list->SetCodePoints(decoded.data(), n) == nullptr)
        return;
    uint32_t* buffer = list->m_codePoints;
    if (limit < 0)
        limit = kTextNoLimit;
    CFontGM* font = Font_ResolveCurrent();
    int32_t start = 0;
    while (start < n) {
        int32_t end = start;
        int32_t lineEnd = start;
        if (limit == kTextNoLimit) {
            while (end < n && !IsBreak(buffer[end]))
                ++end;
            lineEnd = end;
        } else {
            int64_t width = 0;
            int32_t stop = start;
            while (stop < n && width < limit && !IsBreak(buffer[stop])) {
                width += font->GlyphAdvance(buffer[stop]);
                ++stop;
            }
            if (width > limit)
                --stop;
            if (stop < n && IsBreak(buffer[stop])) {
                end = lineEnd = stop;
            } else if (stop == start) {
                RunnerConsole->Output("string \"%s\" with width %d - unable to fit\ncallstack - %s\n", text, limit,
                                      "");
                return;
            } else {
                end = stop;
                if (stop != n && !Text_IsWhitespace(buffer[stop])) {
                    int32_t space = stop - 1;
                    while (space > start && buffer[space] != kSpace)
                        --space;
                    if (space > start) {
                        end = space;
                    } else {
                        end = stop;
                        while (end < n && !Text_IsWhitespace(buffer[end]))
                            ++end;
                    }
                }
                lineEnd = end;
                while (lineEnd > start && Text_IsWhitespace(buffer[lineEnd - 1]))
                    --lineEnd;
            }
        }
        const int32_t next = SkipBreak(buffer, n, end);
        if (lineEnd < n)
            buffer[lineEnd] = 0;
        if (!list->Append(buffer + start, lineEnd - start))
            return;
        start = next;
    }
}

int32_t Text_Width(const char* text, int32_t limit)
{
    if (text == nullptr)
        return 0;
    CFontGM* font = Font_ResolveCurrent();
    TextLineList lines;
    Text_SplitLines(text, limit, &lines);
    int32_t widest = 0;
    for (const TextLine* line = lines.m_first; line != nullptr; line = line->next)
        widest = std::max(widest, font->TextWidth(line->start, 0.0f));
    return widest;
}

int32_t Text_Height(const char* text, int32_t separation, int32_t limit)
{
    if (text == nullptr)
        return 0;
    CFontGM* font = Font_ResolveCurrent();
    TextLineList lines;
    Text_SplitLines(text, limit, &lines);
    if (lines.m_count == 0)
        return 0;
    const int32_t height = font->LineHeight();
    const int32_t step = separation < 0 ? height : separation;
    return height + step * (lines.m_count - 1);
}
