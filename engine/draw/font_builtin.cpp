// The built-in font: the compiled-in glyph records and image, decoded into a
// texture with a page entry of its own covering the whole image.
#include "engine/draw/font.h"
#include "engine/draw/font_builtin_data.h"
#include "engine/draw/font_loaders.h"
#include "engine/render/texture_table.h"

#include <cstring>

void FontLoad_Builtin(CFontGM* font)
{
    font->Clear();
    font->m_name = "DejaVu Sans Mono";
    font->m_size = static_cast<float>(kBuiltinFontSize);
    font->m_bold = false;
    font->m_italic = false;
    font->m_first = kBuiltinFontFirst;
    font->m_charset = 1;
    font->m_antialias = 2;
    font->m_last = kBuiltinFontLast;
    font->m_sdfSpread = 0;
    const int32_t id = Texture_CreateFromImage(kBuiltinFontImage, kBuiltinFontImageSize);
    const TextureEntry* texture = Texture_Find(id);
    if (texture == nullptr) {
        font->m_valid = false;
        return;
    }
    font->m_textureId = id;
    const int16_t w = texture->width;
    const int16_t h = texture->height;
    font->m_ownedEntry = std::make_unique<TexturePageEntry>(
        TexturePageEntry{0, 0, w, h, 0, 0, w, h, w, h, static_cast<int16_t>(id)});
    TexturePageEntry_Register(font->m_ownedEntry.get());
    font->m_pageEntry = font->m_ownedEntry.get();
    font->m_pageWidth = w;
    font->m_pageHeight = h;
    // One block: the records follow each other (none has kerning pairs).
    auto block = std::make_unique<int16_t[]>(static_cast<size_t>(kBuiltinFontGlyphCount) * 8);
    std::memcpy(block.get(), kBuiltinFontGlyphs, sizeof kBuiltinFontGlyphs);
    for (int32_t i = 0; i < kBuiltinFontGlyphCount; ++i)
        font->m_glyphs.push_back(reinterpret_cast<FontGlyph*>(block.get() + static_cast<size_t>(i) * 8));
    font->m_ownedGlyphs.push_back(std::move(block));
    font->m_lineHeight = font->LargestGlyphHeight();
}
