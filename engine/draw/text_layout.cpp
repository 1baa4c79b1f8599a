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
#include <cstring>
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

// Past a break at `at`: its other half (CR after LF or LF after CR) too.
int32_t SkipBreak(const uint32_t* buffer, int32_t n, int32_t at)
{
    if (at < n && IsBreak(buffer[at]) && at + 1 < n && IsBreak(buffer[at + 1]) && buffer[at + 1] != buffer[at])
        return at + 2;
    return at + 1;
}

} // namespace

std::vector<uint32_t> Text_DecodeUtf8(const char* text)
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
    const std::vector<uint32_t> decoded = Text_DecodeUtf8(text);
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

namespace {

struct ParagraphLayout {
    TextLineList* list;
    CFontGM* font;
    float lineHeight;
    float space;
    float charSpacing;
    float lineSpacing;
    float boxWidth;
    float cursor = 0.0f;
    float widest = 0.0f;
    bool failed = false;

    TextLine* AddLine(uint32_t* start, float width, int32_t words)
    {
        const int32_t length = Text_CodePointLength(start);
        if (!list->Append(start, length)) {
            failed = true;
            return nullptr;
        }
        TextLine* line = list->m_last;
        line->yOffset = cursor;
        line->width = width;
        line->wordCount = words;
        widest = std::max(widest, width);
        cursor += lineHeight + lineSpacing;
        return line;
    }

    // One paragraph (0-terminated at end) wrapped into lines: spaces between
    // words collapsed to one; the space before a word that does not fit ends
    // the line. The paragraph's last line, or null when it made none.
    TextLine* Wrap(uint32_t* begin, uint32_t* end)
    {
        uint32_t* read = begin;
        uint32_t* write = begin;
        uint32_t* lineStart = begin;
        float lineWidth = 0.0f;
        int32_t words = 0;
        TextLine* last = nullptr;
        while (true) {
            while (read < end && *read == kSpace)
                ++read;
            if (read >= end)
                break;
            uint32_t* wordEnd = read;
            while (wordEnd < end && *wordEnd != kSpace)
                ++wordEnd;
            const auto length = static_cast<int32_t>(wordEnd - read);
            // The word moves left to close up the spaces before it.
            uint32_t* word = words == 0 && write == lineStart ? write : write + 1;
            if (words > 0 || write != lineStart)
                *write = kSpace;
            std::memmove(word, read, static_cast<size_t>(length) * sizeof(uint32_t));
            const uint32_t saved = word[length];
            word[length] = 0;
            const float wordWidth = font->TextWidthN(word, length, charSpacing);
            word[length] = saved;
            if (words == 0) {
                lineWidth = wordWidth;
                words = 1;
            } else if (lineWidth + wordWidth <= boxWidth) {
                lineWidth += space + charSpacing + wordWidth;
                ++words;
            } else {
                *write = 0;  // the space before the word ends the line
                last = AddLine(lineStart, lineWidth, words);
                lineStart = word;
                lineWidth = wordWidth;
                words = 1;
            }
            write = word + length;
            read = wordEnd;
        }
        *write = 0;
        if (words > 0)
            last = AddLine(lineStart, lineWidth, words);
        return last;
    }
};

} // namespace

void Text_LayoutParagraphs(const char* text, TextLineList* list, float boxWidth, float boxHeight, int32_t alignment,
                           bool wrap, float charSpacing, float lineSpacing, float paragraphSpacing, float* widest,
                           float* height)
{
    if (list == nullptr)
        return;
    list->Clear();
    const std::vector<uint32_t> decoded = Text_DecodeUtf8(text != nullptr ? text : "");
    const auto n = static_cast<int32_t>(decoded.size());
    if (list->SetCodePoints(decoded.data(), n) == nullptr)
        return;
    uint32_t* buffer = list->m_codePoints;

    // Paragraph bounds; each break overwritten with 0.
    std::vector<std::pair<int32_t, int32_t>> paragraphs;
    int32_t start = 0;
    for (int32_t i = 0; i < n; ++i) {
        if (!IsBreak(buffer[i]))
            continue;
        paragraphs.emplace_back(start, i);
        const int32_t next = SkipBreak(buffer, n, i);
        for (int32_t j = i; j < next; ++j)
            buffer[j] = 0;
        start = next;
        i = next - 1;
    }
    if (start < n)
        paragraphs.emplace_back(start, n);

    CFontGM* font = Font_ResolveCurrent();
    ParagraphLayout layout{list, font, static_cast<float>(font->m_lineHeight),
                           static_cast<float>(font->GlyphAdvance(kSpace)), charSpacing, lineSpacing, boxWidth};
    for (size_t p = 0; p < paragraphs.size() && !layout.failed; ++p) {
        uint32_t* begin = buffer + paragraphs[p].first;
        uint32_t* end = buffer + paragraphs[p].second;
        if (!wrap) {
            TextLine* line = layout.AddLine(begin, static_cast<float>(font->TextWidth(begin, charSpacing)), 0);
            if (line != nullptr && p + 1 == paragraphs.size()) {
                line->lastOfParagraph = true;
                layout.cursor += paragraphSpacing;
            }
            continue;
        }
        TextLine* last = layout.Wrap(begin, end);
        if (last != nullptr)
            last->lastOfParagraph = true;
        else
            layout.cursor += layout.lineHeight + lineSpacing;  // an empty paragraph still takes its room
        layout.cursor += paragraphSpacing;
    }
    const float total = layout.cursor - lineSpacing - paragraphSpacing;

    const int32_t horizontal = alignment & 0xFF;
    const int32_t vertical = alignment >> 8;
    float shiftDown = 0.0f;
    if (wrap && (vertical == 1 || vertical == 2)) {
        shiftDown = boxHeight - total;
        if (vertical == 1)
            shiftDown /= 2.0f;
    }
    for (TextLine* line = list->m_first; line != nullptr; line = line->next) {
        if (shiftDown != 0.0f)
            line->yOffset += shiftDown;
        const float spare = (wrap ? boxWidth : layout.widest) - line->width;
        if (horizontal == 2)
            line->xOffset = spare;
        else if (horizontal == 1)
            line->xOffset = spare / 2.0f;
        else if (horizontal == 3 && !line->lastOfParagraph && line->wordCount > 1)
            line->extraPerSpace = spare / static_cast<float>(line->wordCount - 1);
    }
    if (widest != nullptr)
        *widest = layout.widest;
    if (height != nullptr)
        *height = total;
}
