// Bakes a font for the FONT chunk: the characters of [first, last] that a
// TrueType/OpenType file has are rasterised with FreeType (anti-aliased,
// monochrome, or as signed distance fields with a spread) into cells of one
// image, packed onto a texture page, and described as glyph records with the
// file's kerning. Errors are DataFileErrors naming the font file. A
// distance-field font brings the three SDF shaders into the game's shaders.
#pragma once

#include "tools/datafile/game_description.h"
#include "tools/datafile/page_packer.h"

#include <cstdint>
#include <string>

struct FontBakeOptions {
    std::string file;  // the font file's path
    std::string name;  // the asset name
    float size = 12.0f;  // points at 96 dots per inch
    bool bold = false;
    bool italic = false;
    bool antialias = true;
    uint16_t first = 32;
    uint32_t last = 127;
    int32_t sdfSpread = 0;  // above 0: distance fields with this spread
};

// Appends the font's image to the game's pages (its own page entry) and
// returns the font record, its glyph rectangles relative to that entry.
FontEntry Font_Bake(GameDescription& game, const FontBakeOptions& options, const PackOptions& pack = {});
