// Fonts: `CFontGM`, a table of glyph records sorted by character code plus
// the image the glyphs are drawn from, and the FreeType glyph cache that
// rasterises TrueType glyphs on demand into a texture of the font's own.
// Glyph records are 16 bytes of int16 fields followed by their kerning pairs
// (sorted by the other character); data-file fonts use them in place in the
// loaded file, the built-in font owns one block of copies, FreeType fonts
// own each record.
// Invariant: the glyph table is sorted by code (unsigned 16-bit); a FreeType
// font's glyph is drawable only while its x and y are not -1 (cached).
// Main thread only.
// May call: the texture table, the vertex batch, FreeType, the consoles.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/texture_page_entry.h"

struct FT_FaceRec_;

struct FontKerning {
    int16_t other;
    int16_t amount;
};

struct FontGlyph {
    int16_t code;  // compared as unsigned 16-bit
    int16_t x;     // -1 with y -1: not in the glyph cache
    int16_t y;
    int16_t width;  // sprite fonts: the frame index
    int16_t height;
    int16_t shift;   // advance in pixels
    int16_t offset;  // rectangle's left from the pen
    int16_t kerningCount;

    const FontKerning* Kerning() const { return reinterpret_cast<const FontKerning*>(this + 1); }
    uint16_t Code() const { return static_cast<uint16_t>(code); }
};
static_assert(sizeof(FontGlyph) == 16, "a glyph record is 16 bytes before its kerning pairs");

// The glyph substituted for a character a font lacks (U+25AF).
constexpr uint32_t kMissingGlyphCode = 9647;

// Effect settings of SDF fonts (font_enable_effects, text tracks); the
// colours are script colours (0x00BBGGRR, the top byte unused).
struct FontEffectParams {
    bool effectsEnabled = false;
    float thickness = 0.0f;
    uint32_t coreColour = 0xFFFFFFFFu;
    float coreAlpha = 1.0f;
    bool glowEnable = false;
    float glowStart = 0.0f;
    float glowEnd = 32.0f;
    uint32_t glowColour = 0xFFFFFFFFu;
    float glowAlpha = 1.0f;
    bool outlineEnable = false;
    float outlineDistance = 1.0f;
    uint32_t outlineColour = 0xFFFFFFFFu;
    float outlineAlpha = 1.0f;
    bool dropShadowEnable = false;
    float dropShadowSoftness = 0.0f;
    float dropShadowOffsetX = 0.0f;
    float dropShadowOffsetY = 0.0f;
    uint32_t dropShadowColour = 0xFF000000u;
    float dropShadowAlpha = 1.0f;
};

struct GlyphCacheSlot {
    FontGlyph* glyph = nullptr;
    int32_t x = 0;
    int32_t y = 0;
    int32_t lastUsed = 0;
};

class CFontGM;

// The least-recently-used cache of a FreeType font: equal cells on one
// texture, the most recently used slot at the front of the list.
struct GlyphCache {
    std::list<GlyphCacheSlot> slots;
    int32_t textureId = -1;
    FT_FaceRec_* face = nullptr;
    int32_t largestWidth = -1;
    int32_t largestHeight = -1;
    int32_t textureWidth = 0;
    int32_t textureHeight = 0;
    int32_t marginX = 2;
    int32_t marginY = 2;
    bool sdf = false;
    int32_t spread = 0;
    // The font's slot per glyph, emptied whenever the cells are laid out anew.
    std::vector<GlyphCacheSlot*>* slotTable = nullptr;

    int32_t SlotCount() const { return static_cast<int32_t>(slots.size()); }
    // Evicts every glyph and cuts the texture into cells of the largest size.
    void Layout();
    // Rasterises the glyph into the least recently used cell; the slot, or
    // null when the glyph stays uncached.
    GlyphCacheSlot* CacheGlyph(FontGlyph* glyph, int32_t frame, bool antialias);
};

class CFontGM {
public:
    CFontGM() = default;
    virtual ~CFontGM();
    CFontGM(const CFontGM&) = delete;
    CFontGM& operator=(const CFontGM&) = delete;

    void Clear();

    // The glyph of a code point, its U+25AF substitute, or null. Puts a
    // FreeType glyph into the cache first.
    FontGlyph* GetGlyph(uint32_t codePoint);
    // Binary search of the glyph's pairs for the preceding character.
    static const FontKerning* FindKerning(const FontGlyph* glyph, uint32_t preceding);
    int32_t GlyphAdvance(uint32_t codePoint);
    int32_t LineHeight() const;
    // Sum of shift x x scale, extra between characters; partial sums truncated.
    int32_t TextWidth(const uint32_t* codePoints, float extra);
    float TextWidthN(const uint32_t* codePoints, int32_t n, float extra);
    // The page entry's address if the font has one, else the texture id.
    int64_t GetTexture() const;
    void FreeTexture();

    // One line's glyph quads (text.cpp); colours are script colours.
    void DrawText(float x, float y, const uint32_t* text, uint32_t colour, float alpha);
    void DrawTextColour(float x, float y, const uint32_t* text, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                        float alpha);
    void DrawTextTransformed(float x, float y, const uint32_t* text, float xscale, float yscale, float angle,
                             uint32_t colour, float alpha);
    void DrawTextTransformedColour(float x, float y, const uint32_t* text, float xscale, float yscale, float angle,
                                   uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha);
    // A laid-out line: spacing after every character, extra after each space.
    void DrawTextSpaced(float x, float y, const uint32_t* text, uint32_t colour, float alpha, float spacing,
                        float extraPerSpace);

    // FreeType fonts only (others are left as they are): distance-field
    // rasterising on or off, and its spread; either lays the glyph cache
    // out again when the cache's mode or spread changes.
    void SetSDF(bool on);
    void SetSDFSpread(int32_t spread);

    bool IsFreeType() const { return m_isFreeType; }
    bool IsSprite() const { return m_spriteIndex >= 0; }
    int32_t GlyphCount() const { return static_cast<int32_t>(m_glyphs.size()); }
    const FontGlyph* GlyphAt(int32_t index) const { return m_glyphs[static_cast<size_t>(index)]; }
    int32_t LargestGlyphHeight() const;

    std::string m_name;
    const TexturePageEntry* m_pageEntry = nullptr;
    std::vector<FontGlyph*> m_glyphs;
    std::vector<uint8_t> m_fontFile;
    GlyphCache m_cache;
    std::vector<GlyphCacheSlot*> m_slotTable;  // FreeType fonts: per glyph
    bool m_isFreeType = false;
    float m_size = 12.0f;
    int32_t m_ascenderOffset = 0;
    int32_t m_ascender = 0;
    int32_t m_sdfSpread = 8;
    FontEffectParams m_effects;
    int32_t m_charset = 0;
    int32_t m_antialias = 0;
    uint32_t m_first = 32;
    uint32_t m_last = 128;
    int32_t m_spriteIndex = -1;
    int32_t m_pageWidth = 0;
    int32_t m_pageHeight = 0;
    int32_t m_lineHeight = 0;
    int32_t m_textureId = -1;
    float m_xScale = 1.0f;
    float m_yScale = 1.0f;
    bool m_bold = false;
    bool m_italic = false;
    bool m_valid = true;
    bool m_sdfEnabled = false;

    // Storage the glyph table points into, when the font owns its records:
    // one block of 16-byte records with their pairs (built-in font, FreeType).
    std::vector<std::unique_ptr<int16_t[]>> m_ownedGlyphs;
    // The page entry the font made for its own texture (built-in font),
    // registered while the font lives.
    std::unique_ptr<TexturePageEntry> m_ownedEntry;

private:
    int32_t FindIndex(uint32_t codePoint) const;
};

// Whether a value fits an int16 glyph field.
inline bool Glyph_FitsField(int64_t value) { return value >= INT16_MIN && value <= INT16_MAX; }
// An owned glyph record with room for count kerning pairs (zeroed).
std::unique_ptr<int16_t[]> Glyph_Allocate(int32_t kerningCount);
