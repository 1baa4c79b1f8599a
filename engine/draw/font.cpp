#include "engine/draw/font.h"

#include "engine/render/texture_table.h"
#include "engine/render/vertex_batch.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>

std::unique_ptr<int16_t[]> Glyph_Allocate(int32_t kerningCount)
{
    const size_t words = 8 + 2 * static_cast<size_t>(std::max(kerningCount, 0));
    auto record = std::make_unique<int16_t[]>(words);
    std::fill(record.get(), record.get() + words, int16_t{0});
    record[7] = static_cast<int16_t>(kerningCount);
    return record;
}

CFontGM::~CFontGM() { Clear(); }

void CFontGM::Clear()
{
    m_name.clear();
    m_fontFile.clear();
    m_fontFile.shrink_to_fit();
    m_cache.slots.clear();
    if (m_cache.face != nullptr) {
        FT_Done_Face(m_cache.face);
        m_cache.face = nullptr;
    }
    m_glyphs.clear();
    m_ownedGlyphs.clear();
    m_slotTable.clear();
    m_isFreeType = false;
    FreeTexture();
    m_cache = GlyphCache{};
    m_pageEntry = nullptr;
    if (m_ownedEntry != nullptr) {
        TexturePageEntry_Unregister(m_ownedEntry.get());
        m_ownedEntry.reset();
    }
    m_xScale = m_yScale = 1.0f;
    m_size = 12.0f;
    m_ascenderOffset = m_ascender = 0;
    m_bold = m_italic = false;
    m_first = 32;
    m_last = 128;
    m_valid = true;
    m_spriteIndex = -1;
    m_lineHeight = 0;
}

void CFontGM::FreeTexture()
{
    if (m_textureId >= 0) {
        // Quads waiting in the batch may still sample it.
        VertexBatch_Flush();
        Texture_Free(m_textureId);
    }
    m_textureId = -1;
    m_cache.textureId = -1;
}

int32_t CFontGM::FindIndex(uint32_t codePoint) const
{
    if (codePoint > 0xFFFF)
        return -1;
    const auto code = static_cast<uint16_t>(codePoint);
    const auto found = std::lower_bound(m_glyphs.begin(), m_glyphs.end(), code,
                                        [](const FontGlyph* glyph, uint16_t c) { return glyph->Code() < c; });
    if (found == m_glyphs.end() || (*found)->Code() != code)
        return -1;
    return static_cast<int32_t>(found - m_glyphs.begin());
}

FontGlyph* CFontGM::GetGlyph(uint32_t codePoint)
{
    int32_t index = FindIndex(codePoint);
    if (index < 0) {
        if (codePoint == kMissingGlyphCode)
            return nullptr;
        index = FindIndex(kMissingGlyphCode);
        if (index < 0)
            return nullptr;
    }
    FontGlyph* glyph = m_glyphs[static_cast<size_t>(index)];
    if (m_isFreeType && glyph->width > 0 && glyph->height > 0) {
        const int32_t frame = VertexBatch_Stats().frameNumber;
        if (glyph->x == -1 && glyph->y == -1)
            m_slotTable[static_cast<size_t>(index)] = m_cache.CacheGlyph(glyph, frame, m_antialias != 0);
        GlyphCacheSlot* slot = m_slotTable[static_cast<size_t>(index)];
        // A slot handed to another glyph since is not this glyph's any more.
        if (slot != nullptr && slot->glyph == glyph)
            slot->lastUsed = frame;
    }
    return glyph;
}

const FontKerning* CFontGM::FindKerning(const FontGlyph* glyph, uint32_t preceding)
{
    if (glyph == nullptr || glyph->kerningCount <= 0 || preceding > 0xFFFF)
        return nullptr;
    const FontKerning* first = glyph->Kerning();
    const FontKerning* last = first + glyph->kerningCount;
    const auto other = static_cast<uint16_t>(preceding);
    const FontKerning* found = std::lower_bound(first, last, other, [](const FontKerning& pair, uint16_t c) {
        return static_cast<uint16_t>(pair.other) < c;
    });
    return found != last && static_cast<uint16_t>(found->other) == other ? found : nullptr;
}

int32_t CFontGM::GlyphAdvance(uint32_t codePoint)
{
    const FontGlyph* glyph = GetGlyph(codePoint);
    return glyph != nullptr ? glyph->shift : 0;
}

int32_t CFontGM::LineHeight() const { return static_cast<int32_t>(static_cast<float>(m_lineHeight) * m_yScale); }

int32_t CFontGM::LargestGlyphHeight() const
{
    int32_t largest = 0;
    for (const FontGlyph* glyph : m_glyphs)
        largest = std::max(largest, static_cast<int32_t>(glyph->height));
    return largest;
}

int32_t CFontGM::TextWidth(const uint32_t* codePoints, float extra)
{
    if (codePoints == nullptr)
        return 0;
    int32_t width = 0;
    for (const uint32_t* p = codePoints; *p != 0; ++p) {
        float sum = static_cast<float>(width) + static_cast<float>(GlyphAdvance(*p)) * m_xScale;
        if (p[1] != 0)
            sum += extra;
        width = static_cast<int32_t>(sum);
    }
    return width;
}

float CFontGM::TextWidthN(const uint32_t* codePoints, int32_t n, float extra)
{
    float width = 0.0f;
    if (codePoints == nullptr)
        return width;
    for (int32_t i = 0; i < n && codePoints[i] != 0; ++i) {
        width += static_cast<float>(GlyphAdvance(codePoints[i])) * m_xScale;
        if (codePoints[i + 1] != 0)
            width += extra;
    }
    return width;
}

int64_t CFontGM::GetTexture() const
{
    if (m_pageEntry != nullptr)
        return static_cast<int64_t>(reinterpret_cast<intptr_t>(m_pageEntry));
    return m_textureId;
}
