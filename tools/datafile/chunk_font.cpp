// Fonts (FONT): an offset table, then per font its record (the long layout
// from format version 17, the short one before) with its glyph record
// offsets, each glyph record followed by its kerning pairs sorted by the
// other character.
#include "tools/datafile/chunk_writers.h"

#include "tools/datafile/data_file_writer.h"

#include <algorithm>

namespace {

constexpr int kLongRecordVersion = 17;

void PutGlyph(ByteBuilder& out, const FontGlyphEntry& glyph, const std::string& path)
{
    if (glyph.kerning.size() > 32767)
        throw DataFileError(path + ".kerning", "a glyph has at most 32767 kerning pairs");
    std::vector<std::pair<uint16_t, int16_t>> pairs = glyph.kerning;
    std::sort(pairs.begin(), pairs.end());
    out.PutU16(glyph.code);
    for (int16_t field : {glyph.x, glyph.y, glyph.width, glyph.height, glyph.shift, glyph.offset})
        out.PutU16(static_cast<uint16_t>(field));
    out.PutU16(static_cast<uint16_t>(pairs.size()));
    for (const auto& [other, amount] : pairs) {
        out.PutU16(other);
        out.PutU16(static_cast<uint16_t>(amount));
    }
}

} // namespace

void Chunk_WriteFONT(ChunkContext& context)
{
    const auto& fonts = context.game.fonts;
    ByteBuilder& out = context.out;
    const bool longRecord = context.version >= kLongRecordVersion;
    std::vector<ByteBuilder::Label> records;
    out.PutU32(static_cast<uint32_t>(fonts.size()));
    for (const auto& font : fonts) {
        records.push_back(font ? out.NewLabel() : ByteBuilder::kNoLabel);
        out.PutOffset(records.back());
    }
    for (size_t i = 0; i < fonts.size(); ++i) {
        if (!fonts[i])
            continue;
        const FontEntry& font = *fonts[i];
        const std::string path = Path_Index("$.fonts", i);
        if (font.texturePageEntry < -1 ||
            font.texturePageEntry >= static_cast<int32_t>(context.texturePageLabels.size()))
            throw DataFileError(path + ".texturePageEntry", "names no texture page entry");
        out.Bind(records[i]);
        out.PutOffset(context.strings.RefOrNone(font.name, path + ".name"));
        out.PutOffset(context.strings.RefOrNone(font.family, path + ".family"));
        if (longRecord)
            out.PutF32(font.size);
        else
            out.PutI32(static_cast<int32_t>(font.size));
        out.PutU32(font.bold ? 1 : 0);
        out.PutU32(font.italic ? 1 : 0);
        const uint32_t antialias = font.antialias < 0 ? 0 : static_cast<uint32_t>(font.antialias + 1) & 0xFF;
        out.PutU32(font.first | uint32_t{font.charset} << 16 | antialias << 24);
        out.PutU32(font.last);
        out.PutOffset(font.texturePageEntry < 0 ? ByteBuilder::kNoLabel
                                                : context.texturePageLabels[static_cast<size_t>(font.texturePageEntry)]);
        out.PutF32(font.xscale);
        out.PutF32(font.yscale);
        if (longRecord) {
            out.PutI32(font.ascenderOffset);
            out.PutI32(font.ascender);
            out.PutI32(font.sdfSpread);
            out.PutI32(font.lineHeight);
        }
        out.PutU32(static_cast<uint32_t>(font.glyphs.size()));
        std::vector<ByteBuilder::Label> glyphs;
        for (size_t g = 0; g < font.glyphs.size(); ++g) {
            glyphs.push_back(out.NewLabel());
            out.PutOffset(glyphs.back());
        }
        for (size_t g = 0; g < font.glyphs.size(); ++g) {
            out.Bind(glyphs[g]);
            PutGlyph(out, font.glyphs[g], Path_Index(path + ".glyphs", g));
        }
        out.Align(4);
    }
}
