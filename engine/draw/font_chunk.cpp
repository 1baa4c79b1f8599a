// The FONT chunk: a count, record offsets (0: empty slot), and per record
// the font's settings, its glyph page entry and its glyph record offsets.
// Glyph records stay in place in the loaded file; every offset, count and
// kerning run is checked against the file before a pointer is taken.
#include "engine/datafile/chunk_table.h"
#include "engine/datafile/data_block.h"
#include "engine/datafile/game_header.h"
#include "engine/draw/font.h"
#include "engine/draw/font_loaders.h"
#include "engine/draw/font_table.h"
#include "engine/render/texture_page_entry.h"
#include "engine/world/asset_names.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

constexpr uint8_t kLongRecordVersion = 17;
constexpr size_t kLongRecordHead = 60;
constexpr size_t kShortRecordHead = 44;

bool FontError(size_t offset, const std::string& what)
{
    GameData_LoadError("FONT", offset, what);
    return false;
}

template <typename T>
T FontReadAt(const DataBlock& block, size_t offset)
{
    T value{};
    block.Read(offset, &value);
    return value;
}

// A glyph record (16 bytes and its kerning pairs) inside the file at an even
// offset; the record, or null after a load error.
FontGlyph* CheckGlyph(const DataBlock& block, size_t field, uint32_t offset)
{
    if (offset % 2 != 0 || !block.Contains(offset, sizeof(FontGlyph))) {
        FontError(field, "glyph record offset " + std::to_string(offset) + " lies outside the file or is odd");
        return nullptr;
    }
    const auto kerning = FontReadAt<int16_t>(block, offset + 14);
    if (kerning < 0 || !block.Contains(offset + sizeof(FontGlyph), static_cast<size_t>(kerning) * 4)) {
        FontError(offset + 14, "kerning run of " + std::to_string(kerning) + " pairs runs past the file");
        return nullptr;
    }
    return reinterpret_cast<FontGlyph*>(const_cast<uint8_t*>(block.Bytes()) + offset);
}

} // namespace

bool FontLoad_FromChunk(CFontGM* font, const DataBlock& block, uint32_t record, uint8_t version)
{
    const bool longRecord = version >= kLongRecordVersion;
    const size_t head = longRecord ? kLongRecordHead : kShortRecordHead;
    if (!block.Contains(record, head))
        return FontError(record, "font record runs past the file");
    font->Clear();
    std::string family;
    if (!block.ReadString(FontReadAt<uint32_t>(block, record + 4), &family))
        return FontError(record + 4, "font family name lies outside the file");
    const uint32_t entryOffset = FontReadAt<uint32_t>(block, record + 28);
    if (entryOffset != 0) {
        if (entryOffset % 2 != 0 || !block.Contains(entryOffset, sizeof(TexturePageEntry)))
            return FontError(record + 28, "texture page entry offset " + std::to_string(entryOffset) +
                                              " lies outside the file or is odd");
        font->m_pageEntry = reinterpret_cast<const TexturePageEntry*>(block.Bytes() + entryOffset);
        font->m_pageWidth = font->m_pageEntry->sourceWidth;
        font->m_pageHeight = font->m_pageEntry->sourceHeight;
    }
    if (longRecord) {
        font->m_size = std::fabs(FontReadAt<float>(block, record + 8));
        font->m_ascenderOffset = FontReadAt<int32_t>(block, record + 40);
        font->m_ascender = FontReadAt<int32_t>(block, record + 44);
        font->m_sdfSpread = FontReadAt<int32_t>(block, record + 48);
        font->m_sdfEnabled = font->m_sdfSpread > 0;
        font->m_lineHeight = FontReadAt<int32_t>(block, record + 52);
    } else {
        font->m_size = std::fabs(static_cast<float>(FontReadAt<int32_t>(block, record + 8)));
        font->m_sdfSpread = 0;
    }
    font->m_bold = FontReadAt<uint32_t>(block, record + 12) != 0;
    font->m_italic = FontReadAt<uint32_t>(block, record + 16) != 0;
    const uint32_t range = FontReadAt<uint32_t>(block, record + 20);
    font->m_first = range & 0xFFFF;
    if (((range >> 16) & 0xFF) != 0)
        font->m_charset = static_cast<int32_t>((range >> 16) & 0xFF);
    if ((range >> 24) != 0)
        font->m_antialias = static_cast<int32_t>(range >> 24) - 1;
    font->m_last = FontReadAt<uint32_t>(block, record + 24);
    font->m_xScale = FontReadAt<float>(block, record + 32);
    font->m_yScale = FontReadAt<float>(block, record + 36);

    const size_t countAt = record + head - 4;
    const uint32_t count = FontReadAt<uint32_t>(block, countAt);
    if (count > (block.Size() - record - head) / 4)
        return FontError(countAt, "glyph count " + std::to_string(count) + " runs past the file");
    font->m_glyphs.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        const size_t field = record + head + size_t{i} * 4;
        FontGlyph* glyph = CheckGlyph(block, field, FontReadAt<uint32_t>(block, field));
        if (glyph == nullptr)
            return false;
        font->m_glyphs.push_back(glyph);
    }
    // Lookups are binary searches: a table out of order is put in order.
    std::stable_sort(font->m_glyphs.begin(), font->m_glyphs.end(),
                     [](const FontGlyph* a, const FontGlyph* b) { return a->Code() < b->Code(); });
    font->m_name = family;
    if (!longRecord || font->m_lineHeight == 0)
        font->m_lineHeight = font->LargestGlyphHeight();
    return true;
}

bool FONT_Load(const DataBlock& block, size_t payload, uint32_t size)
{
    uint32_t count = 0;
    if (size < 4 || !block.Read(payload, &count))
        return FontError(payload, "no font count");
    if (count > (size - 4) / 4)
        return FontError(payload, "font count " + std::to_string(count) + " runs past the chunk");
    std::vector<std::unique_ptr<CFontGM>> fonts(count);
    std::vector<std::string> names(count);
    for (uint32_t i = 0; i < count; ++i) {
        const size_t field = payload + 4 + size_t{i} * 4;
        const uint32_t record = FontReadAt<uint32_t>(block, field);
        if (record == 0)
            continue;
        if (!block.Contains(record, 4))
            return FontError(field, "font record offset " + std::to_string(record) + " lies outside the file");
        if (!block.ReadString(FontReadAt<uint32_t>(block, record), &names[i]))
            return FontError(record, "font name lies outside the file");
        auto font = std::make_unique<CFontGM>();
        if (!FontLoad_FromChunk(font.get(), block, record, g_GameHeader.version))
            return false;
        fonts[i] = std::move(font);
    }
    FontTable_SetLoaded(std::move(fonts), std::move(names));
    return true;
}

namespace {

const char* FontAssetName(int32_t id) { return Font_Exists(id) ? Font_GetName(id) : nullptr; }

} // namespace

void Font_InstallChunkReader()
{
    Chunk_SetReader("FONT", FONT_Load, nullptr);
    Asset_SetNameReader(ASSET_FONT, FontAssetName);
}
