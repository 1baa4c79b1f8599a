// The texture table: texture ids naming texture entries that own a GPU
// texture. Least form: what the shapes' white texture needs (entries made
// from pixels, looked up and freed); page entries, groups, placeholders and
// loading from the data file come with the texture pages.
// Also the WhiteTexture: a 1 x 1 opaque white entry that untextured shapes
// batch with (the 16 x 16 white stage default of gpu_texture.h is another
// texture, bound wherever a stage has none).
// Main thread only.
// May call: GPU textures.
#pragma once

#include <cstddef>
#include <cstdint>

struct GPUTexture;

struct TextureEntry {
    GPUTexture* texture = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    bool touched = false;
};

// Frees every entry (and the WhiteTexture with them).
void TextureTable_Reset();
// A new entry holding a texture made from pixels; its id, or -1.
int32_t Texture_CreateFromPixels(const void* pixels, size_t byteCount, int32_t width, int32_t height, int32_t format);
// The entry of an id (touched when asked); null for an unknown id.
TextureEntry* Texture_GetEntry(int32_t id, bool touch);
void Texture_Free(int32_t id);
int32_t TextureTable_Count();

// Makes the WhiteTexture entry when it does not exist yet.
void TextureTable_EnsureWhiteTexture();
int32_t WhiteTexture_Id();
GPUTexture* WhiteTexture_Get();

// Built-in images registered by the sprites; none yet.
bool BuiltinImages_Contains(const void* address);
