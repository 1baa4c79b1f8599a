// What a script's texture value names. Scripts hold page entries as the
// entry's address in a number (sprite_get_texture and the like) and whole
// textures (surfaces, added images) as texture ids. One rule for every
// caller: the value names a page entry only when it is the address of a
// registered one (texture_page_entry.h), else a texture id when the texture
// table has an entry in use at that index, else nothing ("Illegal texture
// supplied." for callers that report it).
// Main thread only.
#pragma once

#include <cstdint>

struct TexturePageEntry;

inline constexpr const char* kIllegalTextureMessage = "Illegal texture supplied.";

enum class TextureValueKind : uint8_t { PageEntry, TextureId, Illegal };

struct TextureValue {
    TextureValueKind kind = TextureValueKind::Illegal;
    const TexturePageEntry* pageEntry = nullptr;  // PageEntry only
    int32_t textureId = -1;                       // TextureId only
};

TextureValue TextureValue_Resolve(int64_t value);
// The number a script holds for a page entry.
int64_t TextureValue_FromPageEntry(const TexturePageEntry* entry);
