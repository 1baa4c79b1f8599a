// The font table (one per process): fonts by id with their asset names, the
// FONT chunk's fonts first and fonts added at run time after them; the
// FreeType library; the current font and the built-in font made on first
// use. Ids are never reused by adding: a new font takes slot count.
// Invariant: an id is valid when 0 <= id < count and its slot holds a font.
// Main thread only.
// May call: fonts, FreeType, the texture table, the debug console.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CFontGM;
class DataBlock;
struct FT_LibraryRec_;

// FreeType up, the table emptied. Each time a game data file starts loading.
void Font_Init();
// The FONT chunk. Every offset, count and kerning run is checked; a bad one
// is a load error naming the offset.
bool FONT_Load(const DataBlock& block, size_t payload, uint32_t size);
// Enters the FONT reader in the chunk table and the fonts' names in the
// asset name lookup.
void Font_InstallChunkReader();
// Frees every font's cache texture and every font; the table ends empty.
void Font_FreeAll();

CFontGM* Font_Get(int32_t id);
bool Font_Exists(int32_t id);
int32_t Font_Count();
// The asset name, or "<undefined>".
const char* Font_GetName(int32_t id);
int32_t Font_FindByName(const char* name);
void Font_CollectIds(std::vector<int32_t>* ids);

// A TrueType/OpenType font by file name (save area, game folder, the
// system's font folders); the new id or -1.
int32_t Font_AddFreeType(const char* fileName, float size, bool bold, bool italic, int32_t first, int32_t last);
// Sprite fonts: the letters are first, first + 1, ... one per sprite frame,
// or the UTF-8 letters given; proportional 1 measures each frame's visible
// part, separation is added to every advance. The new id or -1 (a missing
// sprite or one without frame page entries).
int32_t Font_AddSprite(int32_t spriteIndex, int32_t first, int32_t proportional, int32_t separation);
int32_t Font_AddSpriteExt(int32_t spriteIndex, const char* letters, int32_t proportional, int32_t separation);
// The font in slot id (0 .. count - 1, empty or not) made anew from a
// sprite; its asset name stays. False when id is out of range or the new
// font is not valid (the old one then stays).
bool Font_ReplaceSprite(int32_t id, int32_t spriteIndex, int32_t first, int32_t proportional, int32_t separation);
bool Font_ReplaceSpriteExt(int32_t id, int32_t spriteIndex, const char* letters, int32_t proportional,
                           int32_t separation);
bool Font_Delete(int32_t id);

void Font_SetCurrent(int32_t id);
int32_t Font_GetCurrent();
// The font text operations use: the current font, else the built-in font.
CFontGM* Font_ResolveCurrent();
// The built-in font, made on first use.
CFontGM* Font_Builtin();
void Font_DeleteBuiltin();

// font_add_enable_aa.
void Font_SetAddAntialias(bool on);
bool Font_GetAddAntialias();

FT_LibraryRec_* Font_FreeTypeLibrary();
// The library's current SDF spread (8 until FreeType reports its own).
int32_t Font_LibrarySpread();
// After FreeType's "bsdf" spread was changed to spread.
void Font_SetLibrarySpread(int32_t spread);
// The folders searched for a font file that is neither in the save area nor
// in the game's folder: the XDG data folders' "fonts", ~/.fonts and
// /usr/share/fonts, each with its subfolders.
std::vector<std::string> Font_SystemFolders();
