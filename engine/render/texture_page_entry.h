// Texture page entries: where an image (a sprite frame, a glyph page, an
// embedded image) lies on a texture page. The records live in place in the
// loaded game data file (TPAG, EMBI) or are made by the sprites at run time.
// Also the registry of page-entry addresses: a script's texture value names
// a page entry only when it is the address of a registered one, so a number
// from a script is never taken as a pointer unchecked (texture_value.h).
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

// Eleven little-endian 16-bit fields, 22 bytes, in the data file's order.
// `texturePage` is the page's record index in the file and the page's
// texture id once the texture pages have loaded.
struct TexturePageEntry {
    int16_t sourceX;
    int16_t sourceY;
    int16_t sourceWidth;
    int16_t sourceHeight;
    int16_t targetX;
    int16_t targetY;
    int16_t targetWidth;
    int16_t targetHeight;
    int16_t boundingWidth;
    int16_t boundingHeight;
    int16_t texturePage;
};
static_assert(sizeof(TexturePageEntry) == 22, "a page entry is the data file's 22-byte record");
static_assert(alignof(TexturePageEntry) == 2, "page entries lie at even offsets");

// Registers a page entry's address (null is ignored). Registrations are
// counted: an entry two owners registered (a TPAG record that is also an
// embedded image's) stays registered until both unregister it. The entry
// must stay valid until then.
void TexturePageEntry_Register(const TexturePageEntry* entry);
void TexturePageEntry_Unregister(const TexturePageEntry* entry);
// Whether address is that of a registered page entry. Never reads through it.
bool TexturePageEntry_IsRegistered(const void* address);
int32_t TexturePageEntry_RegisteredCount();
