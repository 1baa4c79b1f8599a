// Loading a font file through FreeType: the file is found (save area, game
// folder, the system's font folders), read whole and kept, the face sized at
// 96 dots per inch, and one glyph record made per charmap character below
// 0x10000 with its kerning against the characters of [first, last]. Pixels
// come later, from the glyph cache.
#include "engine/draw/font.h"
#include "engine/draw/font_loaders.h"
#include "engine/draw/font_table.h"
#include "engine/io/whole_files.h"
#include "engine/platform/console.h"
#include "engine/render/gpu_texture.h"
#include "engine/render/texture_table.h"
#include "engine/runtime/builtin_variables.h"
#include "engine/runtime/runtime_error.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

constexpr size_t kPathLimit = 2048;
constexpr int32_t kCacheMargin = 2;

int32_t RoundUp26(FT_Pos value) { return static_cast<int32_t>((value + 63) >> 6); }

bool IsFile(const std::filesystem::path& path)
{
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

// The first file called name in folder or below it.
std::string FindBelow(const std::filesystem::path& folder, const std::string& name)
{
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error))
        return {};
    if (IsFile(folder / name))
        return (folder / name).string();
    std::filesystem::recursive_directory_iterator walk(
        folder, std::filesystem::directory_options::skip_permission_denied, error);
    for (; !error && walk != std::filesystem::recursive_directory_iterator(); walk.increment(error)) {
        if (walk->path().filename() == name && IsFile(walk->path()))
            return walk->path().string();
    }
    return {};
}

// A name that stays a plain file name: no folder parts, no way out of the
// font folders, and short enough for the path buffer.
bool IsPlainFileName(const std::string& name)
{
    return !name.empty() && name.size() < kPathLimit && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos && name != "." && name != "..";
}

std::string FindSystemFont(const std::string& name)
{
    if (!IsPlainFileName(name))
        return {};
    for (const std::string& folder : Font_SystemFolders()) {
        for (const std::string& candidate : {name, name + ".ttf"}) {
            std::string found = FindBelow(folder, candidate);
            if (!found.empty())
                return found;
        }
    }
    return {};
}

bool ReadFontFile(const std::string& name, std::vector<uint8_t>* bytes)
{
    char* block = nullptr;
    int32_t size = 0;
    if (LoadSave_SaveFileExists(name.c_str())) {
        block = LoadSave_ReadSaveFile(name.c_str(), &size);
    } else if (LoadSave_BundleFileExists(name.c_str())) {
        block = LoadSave_ReadBundleFile(name.c_str(), &size);
    } else {
        const std::string path = FindSystemFont(name);
        if (path.empty())
            return false;
        block = LoadSave_ReadWholeFile(path.c_str(), &size);
    }
    if (block == nullptr)
        return false;
    bytes->assign(reinterpret_cast<uint8_t*>(block), reinterpret_cast<uint8_t*>(block) + size);
    LoadSave_Free(block);
    return true;
}

bool FontLoadFail(CFontGM* font)
{
    font->m_valid = false;
    return false;
}

bool ReportError(CFontGM* font, FT_Error error, const char* what)
{
    DebugConsole->Output("FreeType :: error = %08x(%d) :: %s\n", error, error, what);
    return FontLoadFail(font);
}

// The glyph record of one character from its loaded outline; false when a
// metric does not fit a 16-bit field.
bool MakeRecord(FT_Face face, uint32_t code, int16_t* record)
{
    const FT_Glyph_Metrics& metrics = face->glyph->metrics;
    const int64_t width = RoundUp26(metrics.width);
    const int64_t height =
        int64_t{RoundUp26(face->size->metrics.ascender)} + RoundUp26(metrics.height) - RoundUp26(metrics.horiBearingY);
    const int64_t shift = RoundUp26(metrics.horiAdvance);
    const int64_t offset = RoundUp26(metrics.horiBearingX);
    if (!Glyph_FitsField(width) || !Glyph_FitsField(height) || !Glyph_FitsField(shift) || !Glyph_FitsField(offset))
        return false;
    record[0] = static_cast<int16_t>(code);
    record[1] = record[2] = -1;
    record[3] = static_cast<int16_t>(width);
    record[4] = static_cast<int16_t>(height);
    record[5] = static_cast<int16_t>(shift);
    record[6] = static_cast<int16_t>(offset);
    return true;
}

bool LoadGlyphs(CFontGM* font, FT_Face face, const std::vector<uint32_t>& codes)
{
    FT_Error error = FT_Load_Glyph(face, FT_Get_Char_Index(face, 32), FT_LOAD_DEFAULT);
    auto space = Glyph_Allocate(0);
    space[0] = 32;
    if (error == 0) {
        const int64_t shift = RoundUp26(face->glyph->advance.x);
        if (!Glyph_FitsField(shift))
            return false;
        space[5] = static_cast<int16_t>(shift);
    }
    font->m_glyphs.push_back(reinterpret_cast<FontGlyph*>(space.get()));
    font->m_ownedGlyphs.push_back(std::move(space));

    const bool kerning = FT_HAS_KERNING(face);
    std::vector<uint32_t> inRange;
    for (uint32_t code : codes) {
        if (code >= font->m_first && code <= font->m_last)
            inRange.push_back(code);
    }
    std::vector<FontKerning> pairs;
    pairs.reserve(128);
    for (uint32_t code : codes) {
        const FT_UInt index = FT_Get_Char_Index(face, code);
        pairs.clear();
        if (kerning && code >= font->m_first && code <= font->m_last) {
            for (uint32_t other : inRange) {
                if (other == code)
                    continue;
                FT_Vector amount{};
                if (FT_Get_Kerning(face, FT_Get_Char_Index(face, other), index, FT_KERNING_DEFAULT, &amount) == 0 &&
                    amount.x != 0) {
                    const int64_t value = RoundUp26(amount.x);
                    if (!Glyph_FitsField(value))
                        return false;
                    pairs.push_back({static_cast<int16_t>(other), static_cast<int16_t>(value)});
                }
            }
        }
        auto record = Glyph_Allocate(static_cast<int32_t>(pairs.size()));
        if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) == 0) {
            if (!MakeRecord(face, code, record.get()))
                return false;
        } else {
            record[0] = static_cast<int16_t>(code);
            record[1] = record[2] = -1;
        }
        std::memcpy(record.get() + 8, pairs.data(), pairs.size() * sizeof(FontKerning));
        font->m_glyphs.push_back(reinterpret_cast<FontGlyph*>(record.get()));
        font->m_ownedGlyphs.push_back(std::move(record));
    }
    return true;
}

// The blank cache texture, sized so that small fonts do not take a whole page.
bool MakeCacheTexture(CFontGM* font, FT_Face face, int64_t characters)
{
    int64_t side = std::max(g_FontTexturePageSize, 16);
    const int64_t cellWidth = RoundUp26(face->size->metrics.max_advance) + 4;
    const int64_t cellHeight = RoundUp26(face->size->metrics.height) + 4;
    if (cellWidth > 0 && cellHeight > 0) {
        while (side > 16 && side * side / (cellWidth * cellHeight) > 4 * (1 + characters))
            side /= 2;
    }
    const int32_t id = Texture_CreateBlank(static_cast<int32_t>(side), static_cast<int32_t>(side), false, false,
                                           kFormatRGBA8);
    TextureEntry* entry = Texture_Find(id);
    if (entry == nullptr || entry->texture == nullptr || entry->texture->cpuPixels == nullptr) {
        if (id >= 0)
            Texture_Free(id);
        ReportRuntimeErrorText("Couldn't initialise glyph cache due to missing texture");
        return false;
    }
    GlyphCache& cache = font->m_cache;
    cache.textureId = id;
    cache.textureWidth = entry->texture->width;
    cache.textureHeight = entry->texture->height;
    cache.marginX = cache.marginY = kCacheMargin;
    cache.largestWidth = cache.largestHeight = -1;
    uint32_t* pixels = reinterpret_cast<uint32_t*>(entry->texture->cpuPixels.get());
    std::fill(pixels, pixels + static_cast<size_t>(cache.textureWidth) * cache.textureHeight, 0x00FFFFFFu);
    font->m_textureId = id;
    return true;
}

bool LoadFreeType(CFontGM* font, const std::string& fileName, bool antialias)
{
    font->m_charset = 0;
    font->m_antialias = antialias ? 3 : 0;
    if (!ReadFontFile(fileName, &font->m_fontFile)) {
        DebugConsole->Output("FreeType :: unable to find font file %s\n", fileName.c_str());
        return FontLoadFail(font);
    }
    FT_Library library = Font_FreeTypeLibrary();
    FT_Face face = nullptr;
    FT_Error error = library == nullptr ? FT_Err_Invalid_Library_Handle
                                        : FT_New_Memory_Face(library, font->m_fontFile.data(),
                                                             static_cast<FT_Long>(font->m_fontFile.size()), 0, &face);
    if (error != 0) {
        DebugConsole->Output("FreeType :: error = %08x(%d) :: Unable to open font file %s\n", error, error,
                             fileName.c_str());
        return FontLoadFail(font);
    }
    font->m_cache.face = face;
    error = FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(font->m_size * 64.0f), 96, 96);
    if (error != 0)
        return ReportError(font, error, "Unable to set font pixel size");
    error = FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    if (error != 0)
        return ReportError(font, error, "Unable to select unicode font character map");

    std::vector<uint32_t> codes;
    int64_t characters = 0;
    FT_UInt index = 0;
    for (FT_ULong code = FT_Get_First_Char(face, &index); index != 0; code = FT_Get_Next_Char(face, code, &index)) {
        ++characters;
        if (code < 0x10000)
            codes.push_back(static_cast<uint32_t>(code));
    }
    if (!LoadGlyphs(font, face, codes)) {
        DebugConsole->Output("FreeType :: a glyph of %s has metrics beyond 16 bits\n", fileName.c_str());
        return FontLoadFail(font);
    }
    std::stable_sort(font->m_glyphs.begin(), font->m_glyphs.end(),
                     [](const FontGlyph* a, const FontGlyph* b) { return a->Code() < b->Code(); });
    const int64_t lineHeight = RoundUp26(face->size->metrics.height);
    if (!Glyph_FitsField(lineHeight)) {
        DebugConsole->Output("FreeType :: the line height of %s is beyond 16 bits\n", fileName.c_str());
        return FontLoadFail(font);
    }
    font->m_lineHeight = static_cast<int32_t>(lineHeight);
    if (!MakeCacheTexture(font, face, characters))
        return FontLoadFail(font);
    font->m_slotTable.assign(font->m_glyphs.size(), nullptr);
    font->m_cache.slotTable = &font->m_slotTable;
    font->m_isFreeType = true;
    return true;
}

} // namespace

void FontLoad_FreeType(CFontGM* font, const std::string& fileName, float size, bool bold, bool italic,
                       int32_t first, int32_t last, bool antialias)
{
    font->Clear();
    font->m_name = fileName;
    font->m_size = size;
    font->m_bold = bold;
    font->m_italic = italic;
    font->m_first = static_cast<uint32_t>(std::max(first, 0));
    font->m_last = static_cast<uint32_t>(std::clamp(last, 0, 255));
    font->m_sdfSpread = Font_LibrarySpread();
    if (!std::isfinite(size) || size <= 0.0f) {
        DebugConsole->Output("FreeType :: error = %08x(%d) :: Unable to set font pixel size\n", 0x17, 0x17);
        font->m_valid = false;
        return;
    }
    LoadFreeType(font, fileName, antialias);
}

std::vector<std::string> Font_SystemFolders()
{
    std::vector<std::string> folders;
    const char* home = std::getenv("HOME");
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome != nullptr && dataHome[0] == '/')
        folders.push_back(std::string(dataHome) + "/fonts");
    else if (home != nullptr && home[0] == '/')
        folders.push_back(std::string(home) + "/.local/share/fonts");
    const char* dataDirs = std::getenv("XDG_DATA_DIRS");
    std::string dirs = dataDirs != nullptr && dataDirs[0] != 0 ? dataDirs : "/usr/local/share:/usr/share";
    size_t start = 0;
    while (start <= dirs.size()) {
        const size_t end = std::min(dirs.find(':', start), dirs.size());
        const std::string dir = dirs.substr(start, end - start);
        if (!dir.empty() && dir[0] == '/')
            folders.push_back(dir + "/fonts");
        start = end + 1;
    }
    if (home != nullptr && home[0] == '/')
        folders.push_back(std::string(home) + "/.fonts");
    folders.push_back("/usr/share/fonts");
    std::vector<std::string> unique;
    for (const std::string& folder : folders) {
        if (std::find(unique.begin(), unique.end(), folder) == unique.end())
            unique.push_back(folder);
    }
    return unique;
}
