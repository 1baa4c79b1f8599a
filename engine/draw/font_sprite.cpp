// Sprite fonts: a glyph per letter, each the sprite frame of the letter's
// position, measured either whole or by the visible part of its frame.
#include "engine/draw/font.h"
#include "engine/draw/font_loaders.h"
#include "engine/draw/text.h"
#include "engine/sprites/sprite.h"
#include "engine/sprites/sprite_table.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr uint16_t kSpriteFontSpace = 32;

bool HasFramePageEntries(const CSprite& sprite)
{
    if (sprite.frameCount <= 0 || static_cast<int32_t>(sprite.frames.size()) < sprite.frameCount)
        return false;
    return std::all_of(sprite.frames.begin(), sprite.frames.begin() + sprite.frameCount,
                       [](const TexturePageEntry* entry) { return entry != nullptr; });
}

// The part of frame j the glyph spans: its page entry's target rectangle
// when proportional, else the whole sprite width.
void GlyphExtent(const CSprite& sprite, int32_t j, int32_t proportional, float* left, float* right)
{
    *left = 0.0f;
    *right = static_cast<float>(sprite.width);
    if (j >= sprite.frameCount || proportional != 1 || sprite.kind == 1)
        return;
    const TexturePageEntry* entry = sprite.frames[static_cast<size_t>(j)];
    *left = entry->targetX;
    *right = static_cast<float>(entry->targetX) + entry->targetWidth;
}

} // namespace

void FontLoad_Sprite(CFontGM* font, int32_t spriteIndex, const char* letters, int32_t proportional,
                     int32_t separation)
{
    font->Clear();
    CSprite* sprite = Sprite_IsValid(spriteIndex) ? Sprite_Get(spriteIndex) : nullptr;
    if (sprite == nullptr || !HasFramePageEntries(*sprite)) {
        font->m_valid = false;
        return;
    }
    font->m_name = sprite->name != nullptr ? sprite->name : "";
    font->m_spriteIndex = spriteIndex;
    font->m_size = 12.0f;

    std::vector<uint16_t> codes;
    for (uint32_t c : Text_DecodeUtf8(letters != nullptr ? letters : ""))
        codes.push_back(static_cast<uint16_t>(c));
    const bool hadSpace = std::find(codes.begin(), codes.end(), kSpriteFontSpace) != codes.end();
    size_t n = std::min(codes.size(), static_cast<size_t>(sprite->frameCount));
    codes.resize(n);
    if (!hadSpace) {
        codes.push_back(kSpriteFontSpace);
        ++n;
    }
    int32_t widest = -999;
    FontGlyph* addedSpace = nullptr;
    for (size_t j = 0; j < n; ++j) {
        float left = 0.0f;
        float right = 0.0f;
        GlyphExtent(*sprite, static_cast<int32_t>(j), proportional, &left, &right);
        auto record = Glyph_Allocate(0);
        auto* glyph = reinterpret_cast<FontGlyph*>(record.get());
        glyph->code = static_cast<int16_t>(codes[j]);
        glyph->x = glyph->y = 0;
        glyph->width = static_cast<int16_t>(j);
        glyph->height = static_cast<int16_t>(std::clamp(sprite->height, 0, INT16_MAX));
        const double shift = std::clamp(static_cast<double>(right - left) + separation, -32768.0, 32767.0);
        glyph->shift = static_cast<int16_t>(shift);
        glyph->offset = static_cast<int16_t>(std::clamp(-left, -32768.0f, 32767.0f));
        if (!hadSpace && j + 1 == n)
            addedSpace = glyph;
        else if (glyph->Code() != kSpriteFontSpace)
            widest = std::max<int32_t>(widest, glyph->shift);
        font->m_glyphs.push_back(glyph);
        font->m_ownedGlyphs.push_back(std::move(record));
    }
    // The added space advances as far as the widest letter; with no letter
    // at all it advances by nothing rather than by the search's start.
    if (addedSpace != nullptr)
        addedSpace->shift = static_cast<int16_t>(widest == -999 ? 0 : widest);
    std::stable_sort(font->m_glyphs.begin(), font->m_glyphs.end(),
                     [](const FontGlyph* a, const FontGlyph* b) { return a->Code() < b->Code(); });
    font->m_lineHeight = font->LargestGlyphHeight();
    font->m_first = font->m_glyphs.front()->Code();
    font->m_last = font->m_first + static_cast<uint32_t>(n);
}
