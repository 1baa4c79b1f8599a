// The texture table: texture ids naming texture entries, each owning (or
// borrowing) a GPU texture. Entries come from the data file's texture pages
// (one per TXTR record; their slots are never given up), from pixels,
// bitmaps and encoded images at run time (freed slots are reused), and as
// blank textures for surfaces. Readiness, and the borrowing of the fallback
// image's page while a page cannot be drawn, are decided here.
// Texture groups are least: pages without image data stay unloaded (there
// are no page files yet), loading is implicit, there is no placeholder
// sprite, so an unloaded page borrows the fallback image's page or draws
// nothing.
// Also the embedded images (EMBI) with the fallback image, and the
// WhiteTexture: a 1 x 1 opaque white entry that untextured shapes batch with
// (the 16 x 16 white stage default of gpu_texture.h is another texture).
// Main thread only.
// May call: GPU textures, the image decoders, the debug console.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct GPUTexture;
struct TexturePageEntry;
class CBitmap32;

struct TextureEntry {
    GPUTexture* texture = nullptr;  // null while not loaded; another entry's while borrowing
    int16_t width = 0;              // logical size, the size page entries measure in
    int16_t height = 0;
    float texelWidth = 0.0f;        // 1 / textureWidth
    float texelHeight = 0.0f;       // 1 / textureHeight
    int16_t textureWidth = 0;       // size of the GPU texture actually made
    int16_t textureHeight = 0;
    int32_t mipLevels = 0;          // the TXTR record's mip word (0: none)
    int32_t dataIndex = -1;         // TXTR record index; -1 for run-time entries
    int32_t pageNumber = 0;         // page number within its texture group
    int32_t group = -1;             // texture group; -1 none
    int32_t loadError = 0;          // -1 after a failed load of its page
    uint8_t inUse = 0;
    uint8_t borrowing = 0;          // texture belongs to another entry: never freed or counted as loaded
    uint8_t internalGroup = 0;      // group name begins with "__KZ__"
};

// First slot not in use (zeroed, group and dataIndex -1), else a new one.
// Does not set inUse.
int32_t TextureTable_AllocSlot();
// An entry for one TXTR record: from its encoded image, or, without data
// (null), a 1 x 1 entry without texture to be filled from a page file. -1
// when the image is in no known format.
int32_t Texture_CreateFromTXTR(const void* data, size_t size, bool scalable);
// Raw pixels when size is width x height x the format's pixel size,
// otherwise the data decoded as an image; the logical size stays
// width x height either way. -1 on failure.
int32_t Texture_CreateFromPixels(int32_t width, int32_t height, const void* data, size_t size, int32_t format);
// -1 for a null or invalid bitmap.
int32_t Texture_CreateFromBitmap32(const CBitmap32* bitmap);
int32_t Texture_CreateFromImage(const void* data, size_t size);
// A white texture whose alpha is the 8-bit bitmap (glyph pages); -1 on failure.
int32_t Texture_CreateFromAlpha8(int32_t width, int32_t height, const uint8_t* bitmap);
// An empty texture; `unused` has no effect.
int32_t Texture_CreateBlank(int32_t width, int32_t height, bool renderTarget, bool unused, int32_t format);
// Whether blank render targets get a depth buffer (surface_depth_disable).
void Texture_SetSurfaceDepth(bool enabled);
// Releases the entry's own texture (entries borrowing it lose it too);
// run-time entries give their slot back.
void Texture_Free(int32_t id);
// Releases every entry and the table.
void Texture_FreeAll();
// Forgets every entry record without touching GPU textures (graphics start-up).
void TextureTable_Reset();
int32_t TextureTable_Count();

// The entry of an id in range and in use, else null.
TextureEntry* Texture_Find(int32_t id);
// Whether the entry may be drawn (starting its page's load when it is not).
bool Texture_EnsureLoaded(int32_t id, bool treatAsReady, bool force, bool synchronous, bool groupAware);
// The entry to draw with, possibly borrowing the fallback's texture; null
// when nothing can be drawn.
TextureEntry* Texture_GetEntry(int32_t id, bool treatAsReady, bool force, bool synchronous, bool groupAware);
// The entry's own GPU texture (null when absent or borrowing).
GPUTexture* Texture_GetResource(int32_t id);
void Texture_Prefetch(int32_t id);
void Texture_SetPriority(int32_t id, int32_t priority);
// width x texelWidth (height x texelHeight) of what a script's texture value
// names (texture_value.h); 1.0 when it names nothing.
double Texture_GetWidth(int64_t value);
double Texture_GetHeight(int64_t value);
// The page entry's texture entry (its texturePage id), or null.
TextureEntry* TexturePageEntry_GetTexture(const TexturePageEntry* entry);

// Embedded images (EMBI): a name and a page entry in the loaded data file.
struct EmbeddedImage {
    std::string name;
    const TexturePageEntry* pageEntry = nullptr;
};
void EmbeddedImages_Set(std::vector<EmbeddedImage> images);
void EmbeddedImages_Clear();
// The image named `name` (or, with substring, the first whose name contains
// it); null for a null name or none.
const EmbeddedImage* EmbeddedImage_Find(const char* name, bool substring);
// Chooses the fallback image after the last chunk: the first embedded image
// whose name contains "fallbacktexture".
void Texture_ChooseFallback();
const EmbeddedImage* FallbackImage_Get();

// Makes the WhiteTexture entry when it does not exist yet.
void TextureTable_EnsureWhiteTexture();
int32_t WhiteTexture_Id();
GPUTexture* WhiteTexture_Get();

// Built-in images registered by the sprites; none yet.
bool BuiltinImages_Contains(const void* address);
