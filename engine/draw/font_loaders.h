// The ways a CFontGM is filled: from a FONT record (checked against the
// file), from the compiled-in built-in font, from a font file through
// FreeType. Each leaves the font's valid flag false when it cannot build it.
// Internal to the font table and its tests.
// May call: the texture table, FreeType, the file readers, the consoles.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CFontGM;
class DataBlock;

// One FONT record at `record`; false after a load error naming the offset.
bool FontLoad_FromChunk(CFontGM* font, const DataBlock& block, uint32_t record, uint8_t version);
void FontLoad_Builtin(CFontGM* font);
void FontLoad_FreeType(CFontGM* font, const std::string& fileName, float size, bool bold, bool italic,
                       int32_t first, int32_t last, bool antialias);
// A sprite font: one glyph per letter (UTF-8), each drawn as the sprite's
// frame of its position; a space is added when the letters have none. Not
// valid for a missing sprite or one without frame page entries.
void FontLoad_Sprite(CFontGM* font, int32_t spriteIndex, const char* letters, int32_t proportional,
                     int32_t separation);

// The loaded FONT chunk takes the table (slots may be null).
void FontTable_SetLoaded(std::vector<std::unique_ptr<CFontGM>> fonts, std::vector<std::string> names);
// The current font id back to -1 (game restart).
void Font_ResetCurrent();
