#include "tools/datafile/font_baker.h"
#include "tools/datafile/sdf_shaders.h"

#include "tools/datafile/data_file_writer.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H

#include <algorithm>
#include <memory>

namespace {

constexpr int32_t kColumns = 16;
constexpr int32_t kMargin = 2;

int32_t RoundUp26(FT_Pos value) { return static_cast<int32_t>((value + 63) >> 6); }

struct Library {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ~Library()
    {
        if (face != nullptr)
            FT_Done_Face(face);
        if (library != nullptr)
            FT_Done_FreeType(library);
    }
};

struct Rendered {
    uint16_t code = 0;
    int32_t width = 0;
    int32_t rows = 0;
    int32_t top = 0;
    int32_t shift = 0;
    int32_t offset = 0;
    std::vector<uint8_t> coverage;
};

int16_t Field(int64_t value, const std::string& what, const std::string& file)
{
    if (value < INT16_MIN || value > INT16_MAX)
        throw DataFileError(file, what + " " + std::to_string(value) + " does not fit 16 bits");
    return static_cast<int16_t>(value);
}

uint8_t CoverageAt(const FT_Bitmap& bitmap, int32_t row, int32_t column)
{
    const uint8_t* line = bitmap.buffer + static_cast<ptrdiff_t>(row) * bitmap.pitch;
    if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO)
        return (line[column >> 3] & (0x80 >> (column & 7))) != 0 ? 255 : 0;
    return line[column];
}

} // namespace

FontEntry Font_Bake(GameDescription& game, const FontBakeOptions& options, const PackOptions& pack)
{
    Library ft;
    if (FT_Init_FreeType(&ft.library) != 0 || FT_New_Face(ft.library, options.file.c_str(), 0, &ft.face) != 0)
        throw DataFileError(options.file, "cannot open the font file");
    FT_Face face = ft.face;
    if (FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(options.size * 64.0f), 96, 96) != 0 ||
        FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0)
        throw DataFileError(options.file, "cannot size the font or select its Unicode map");
    if (options.sdfSpread > 0) {
        FT_Int spread = options.sdfSpread;
        FT_Property_Set(ft.library, "sdf", "spread", &spread);
        FT_Property_Set(ft.library, "bsdf", "spread", &spread);
    }
    const int32_t ascender = RoundUp26(face->size->metrics.ascender);
    std::vector<Rendered> glyphs;
    for (uint32_t code = options.first; code <= options.last && code < 0x10000; ++code) {
        const FT_UInt index = FT_Get_Char_Index(face, code);
        if (index == 0 && code != 32)
            continue;
        if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) != 0)
            continue;
        Rendered glyph;
        glyph.code = static_cast<uint16_t>(code);
        glyph.shift = RoundUp26(face->glyph->advance.x);
        glyph.offset = RoundUp26(face->glyph->metrics.horiBearingX);
        glyph.top = std::max(0, RoundUp26(face->size->metrics.ascender - face->glyph->metrics.horiBearingY));
        const FT_Render_Mode mode = options.antialias ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO;
        bool rendered = FT_Render_Glyph(face->glyph, mode) == 0;
        if (rendered && options.sdfSpread > 0)
            rendered = FT_Render_Glyph(face->glyph, FT_RENDER_MODE_SDF) == 0;
        if (rendered) {
            const FT_Bitmap& bitmap = face->glyph->bitmap;
            glyph.width = static_cast<int32_t>(bitmap.width);
            glyph.rows = static_cast<int32_t>(bitmap.rows);
            glyph.coverage.resize(static_cast<size_t>(glyph.width) * glyph.rows);
            for (int32_t row = 0; row < glyph.rows; ++row)
                for (int32_t column = 0; column < glyph.width; ++column)
                    glyph.coverage[static_cast<size_t>(row) * glyph.width + column] = CoverageAt(bitmap, row, column);
        }
        glyphs.push_back(std::move(glyph));
    }
    int32_t cellWidth = 1;
    int32_t cellHeight = 1;
    for (const Rendered& glyph : glyphs) {
        cellWidth = std::max(cellWidth, glyph.width + 2 * kMargin);
        cellHeight = std::max(cellHeight, glyph.top + glyph.rows + 2 * kMargin);
    }
    const int32_t rows = (static_cast<int32_t>(glyphs.size()) + kColumns - 1) / kColumns;
    PackImage image;
    image.name = options.name;
    image.width = cellWidth * kColumns;
    image.height = std::max(1, rows) * cellHeight;
    image.rgba.assign(static_cast<size_t>(image.width) * image.height * 4, 0);
    for (size_t i = 0; i < image.rgba.size(); i += 4)
        image.rgba[i] = image.rgba[i + 1] = image.rgba[i + 2] = 255;

    FontEntry font;
    font.name = options.name;
    font.family = face->family_name != nullptr ? face->family_name : options.name;
    font.size = options.size;
    font.bold = options.bold;
    font.italic = options.italic;
    font.first = options.first;
    font.last = options.last;
    font.antialias = options.antialias ? 3 : 0;
    font.charset = 0;
    font.ascender = ascender;
    font.sdfSpread = options.sdfSpread;
    if (options.sdfSpread > 0)
        SdfShaders_AddTo(game);
    font.lineHeight = RoundUp26(face->size->metrics.height);
    for (size_t i = 0; i < glyphs.size(); ++i) {
        const Rendered& source = glyphs[i];
        const int32_t cellX = static_cast<int32_t>(i % kColumns) * cellWidth + kMargin;
        const int32_t cellY = static_cast<int32_t>(i / kColumns) * cellHeight + kMargin;
        for (int32_t row = 0; row < source.rows; ++row)
            for (int32_t column = 0; column < source.width; ++column)
                image.rgba[(static_cast<size_t>(cellY + source.top + row) * image.width + cellX + column) * 4 + 3] =
                    source.coverage[static_cast<size_t>(row) * source.width + column];
        FontGlyphEntry glyph;
        glyph.code = source.code;
        glyph.x = Field(cellX, "a glyph's x", options.file);
        glyph.y = Field(cellY, "a glyph's y", options.file);
        glyph.width = Field(source.width, "a glyph's width", options.file);
        glyph.height = Field(source.width > 0 ? source.top + source.rows : 0, "a glyph's height", options.file);
        glyph.shift = Field(source.shift, "a glyph's advance", options.file);
        glyph.offset = Field(source.offset, "a glyph's offset", options.file);
        font.glyphs.push_back(std::move(glyph));
    }
    if (FT_HAS_KERNING(face)) {
        for (FontGlyphEntry& glyph : font.glyphs) {
            const FT_UInt index = FT_Get_Char_Index(face, glyph.code);
            for (const FontGlyphEntry& before : font.glyphs) {
                FT_Vector amount{};
                if (before.code != glyph.code &&
                    FT_Get_Kerning(face, FT_Get_Char_Index(face, before.code), index, FT_KERNING_DEFAULT, &amount) ==
                        0 &&
                    amount.x != 0)
                    glyph.kerning.emplace_back(before.code, Field(RoundUp26(amount.x), "a kerning amount",
                                                                  options.file));
            }
        }
    }
    // Glyph rectangles are measured from the entry's whole image, so the
    // packer must not trim it: two corners no glyph rectangle reaches get
    // the faintest alpha.
    image.rgba[3] = 1;
    image.rgba[image.rgba.size() - 1] = 1;
    font.texturePageEntry = PackImages(game, {image}, pack);
    return font;
}
