#include "engine/draw/font_table.h"

#include "engine/draw/font.h"
#include "engine/draw/font_loaders.h"
#include "engine/platform/console.h"
#include "engine/runtime/builtin_variables.h"
#include "engine/sprites/sprite.h"
#include "engine/sprites/sprite_table.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H

#include <memory>

namespace {

constexpr int32_t kTableGrowth = 5;
constexpr int32_t kDefaultSpread = 8;

struct FontTableState {
    std::vector<std::unique_ptr<CFontGM>> fonts;
    std::vector<std::string> names;
    std::vector<bool> named;
    FT_Library library = nullptr;
    int32_t spread = kDefaultSpread;
    int32_t currentId = -1;
    std::unique_ptr<CFontGM> builtin;
    bool addAntialias = true;
};

FontTableState g_fonts;

void DeleteAllFonts()
{
    for (std::unique_ptr<CFontGM>& font : g_fonts.fonts) {
        if (font != nullptr)
            font->FreeTexture();
    }
    g_fonts.fonts.clear();
    g_fonts.names.clear();
    g_fonts.named.clear();
}

// Appends a new font: valid ones are named "__newfont<id>"; the id or -1.
int32_t AppendFont(std::unique_ptr<CFontGM> font)
{
    if (font == nullptr || !font->m_valid)
        return -1;
    if (g_fonts.fonts.size() == g_fonts.fonts.capacity())
        g_fonts.fonts.reserve(g_fonts.fonts.size() + kTableGrowth);
    const auto id = static_cast<int32_t>(g_fonts.fonts.size());
    g_fonts.fonts.push_back(std::move(font));
    g_fonts.names.push_back("__newfont" + std::to_string(id));
    g_fonts.named.push_back(true);
    return id;
}

} // namespace

void Font_Init()
{
    if (g_fonts.library == nullptr) {
        const FT_Error error = FT_Init_FreeType(&g_fonts.library);
        if (error != 0) {
            DebugConsole->Output("Error while initialising FreeType %d\n", error);
            g_fonts.library = nullptr;
        }
    }
    if (g_fonts.library != nullptr) {
        FT_Int spread = 0;
        const FT_Error error = FT_Property_Get(g_fonts.library, "bsdf", "spread", &spread);
        if (error != 0)
            DebugConsole->Output("Couldn't get SDF spread value from FreeType %d\n", error);
        else
            g_fonts.spread = spread;
    }
    DeleteAllFonts();
}

void Font_FreeAll()
{
    DeleteAllFonts();
    g_fonts.fonts.shrink_to_fit();
}

void FontTable_SetLoaded(std::vector<std::unique_ptr<CFontGM>> fonts, std::vector<std::string> names)
{
    DeleteAllFonts();
    g_fonts.named.assign(fonts.size(), false);
    for (size_t i = 0; i < fonts.size(); ++i)
        g_fonts.named[i] = fonts[i] != nullptr;
    g_fonts.fonts = std::move(fonts);
    g_fonts.names = std::move(names);
}

CFontGM* Font_Get(int32_t id)
{
    if (id < 0 || id >= Font_Count())
        return nullptr;
    return g_fonts.fonts[static_cast<size_t>(id)].get();
}

bool Font_Exists(int32_t id) { return Font_Get(id) != nullptr; }

int32_t Font_Count() { return static_cast<int32_t>(g_fonts.fonts.size()); }

const char* Font_GetName(int32_t id)
{
    if (!Font_Exists(id) || !g_fonts.named[static_cast<size_t>(id)])
        return "<undefined>";
    return g_fonts.names[static_cast<size_t>(id)].c_str();
}

int32_t Font_FindByName(const char* name)
{
    if (name == nullptr)
        return -1;
    for (int32_t id = 0; id < Font_Count(); ++id) {
        if (Font_Exists(id) && g_fonts.names[static_cast<size_t>(id)] == name)
            return id;
    }
    return -1;
}

void Font_CollectIds(std::vector<int32_t>* ids)
{
    for (int32_t id = 0; id < Font_Count(); ++id) {
        if (Font_Exists(id))
            ids->push_back(id);
    }
}

int32_t Font_AddFreeType(const char* fileName, float size, bool bold, bool italic, int32_t first, int32_t last)
{
    auto font = std::make_unique<CFontGM>();
    FontLoad_FreeType(font.get(), fileName != nullptr ? fileName : "", size, bold, italic, first, last,
                      g_fonts.addAntialias);
    return AppendFont(std::move(font));
}

namespace {

// The characters first, first + 1, ... one per frame of the sprite, as UTF-8.
std::string LettersFrom(int32_t spriteIndex, int32_t first)
{
    const CSprite* sprite = Sprite_IsValid(spriteIndex) ? Sprite_Get(spriteIndex) : nullptr;
    std::string letters;
    if (sprite == nullptr)
        return letters;
    for (int32_t i = 0; i < sprite->frameCount; ++i) {
        const int64_t code = int64_t{first} + i;
        if (code <= 0 || code > 0xFFFF)
            break;  // a glyph's code is 16 bits; 0 would end the letters
        const auto c = static_cast<uint32_t>(code);
        if (c < 0x80) {
            letters += static_cast<char>(c);
        } else if (c < 0x800) {
            letters += static_cast<char>(0xC0 | (c >> 6));
            letters += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            letters += static_cast<char>(0xE0 | (c >> 12));
            letters += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            letters += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return letters;
}

bool ReplaceFont(int32_t id, std::unique_ptr<CFontGM> font)
{
    if (id < 0 || id >= Font_Count() || !font->m_valid)
        return false;
    if (CFontGM* old = Font_Get(id))
        old->FreeTexture();
    g_fonts.fonts[static_cast<size_t>(id)] = std::move(font);
    return true;
}

} // namespace

int32_t Font_AddSprite(int32_t spriteIndex, int32_t first, int32_t proportional, int32_t separation)
{
    return Font_AddSpriteExt(spriteIndex, LettersFrom(spriteIndex, first).c_str(), proportional, separation);
}

int32_t Font_AddSpriteExt(int32_t spriteIndex, const char* letters, int32_t proportional, int32_t separation)
{
    auto font = std::make_unique<CFontGM>();
    FontLoad_Sprite(font.get(), spriteIndex, letters, proportional, separation);
    return AppendFont(std::move(font));
}

bool Font_ReplaceSprite(int32_t id, int32_t spriteIndex, int32_t first, int32_t proportional, int32_t separation)
{
    return Font_ReplaceSpriteExt(id, spriteIndex, LettersFrom(spriteIndex, first).c_str(), proportional,
                                 separation);
}

bool Font_ReplaceSpriteExt(int32_t id, int32_t spriteIndex, const char* letters, int32_t proportional,
                           int32_t separation)
{
    auto font = std::make_unique<CFontGM>();
    FontLoad_Sprite(font.get(), spriteIndex, letters, proportional, separation);
    return ReplaceFont(id, std::move(font));
}

bool Font_Delete(int32_t id)
{
    CFontGM* font = Font_Get(id);
    if (font == nullptr)
        return false;
    font->FreeTexture();
    g_fonts.fonts[static_cast<size_t>(id)].reset();
    g_fonts.names[static_cast<size_t>(id)].clear();
    g_fonts.named[static_cast<size_t>(id)] = false;
    return true;
}

void Font_SetCurrent(int32_t id)
{
    if (Font_Exists(id)) {
        g_fonts.currentId = id;
        return;
    }
    Font_Builtin();
    g_fonts.currentId = -1;
}

int32_t Font_GetCurrent() { return g_fonts.currentId; }

CFontGM* Font_ResolveCurrent()
{
    if (CFontGM* font = Font_Get(g_fonts.currentId))
        return font;
    return Font_Builtin();
}

CFontGM* Font_Builtin()
{
    if (g_fonts.builtin == nullptr) {
        g_fonts.builtin = std::make_unique<CFontGM>();
        FontLoad_Builtin(g_fonts.builtin.get());
    }
    return g_fonts.builtin.get();
}

void Font_DeleteBuiltin() { g_fonts.builtin.reset(); }

void Font_ResetCurrent() { g_fonts.currentId = -1; }

void Font_SetAddAntialias(bool on) { g_fonts.addAntialias = on; }
bool Font_GetAddAntialias() { return g_fonts.addAntialias; }

FT_LibraryRec_* Font_FreeTypeLibrary()
{
    if (g_fonts.library == nullptr && FT_Init_FreeType(&g_fonts.library) != 0)
        g_fonts.library = nullptr;
    return g_fonts.library;
}

int32_t Font_LibrarySpread() { return g_fonts.spread; }
void Font_SetLibrarySpread(int32_t spread) { g_fonts.spread = spread; }
