#include "engine/render/texture_table.h"

#include "engine/platform/console.h"
#include "engine/render/bitmap32.h"
#include "engine/render/gpu_texture.h"
#include "engine/render/texture_page_entry.h"
#include "engine/render/texture_value.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

std::vector<std::unique_ptr<TextureEntry>> g_entries;
std::vector<EmbeddedImage> g_embeddedImages;
const EmbeddedImage* g_fallbackImage = nullptr;
int32_t g_whiteId = -1;
bool g_surfaceDepth = true;

int16_t ClampSide(int32_t side) { return static_cast<int16_t>(std::clamp(side, 0, 32767)); }

// Fills a fresh slot from a GPU texture; logical size width x height.
int32_t FillEntry(GPUTexture* texture, int32_t width, int32_t height)
{
    if (texture == nullptr)
        return -1;
    const int32_t id = TextureTable_AllocSlot();
    TextureEntry& entry = *g_entries[static_cast<size_t>(id)];
    texture->ownerId = id;
    entry.texture = texture;
    const int32_t textureWidth = std::max(texture->width, 1);
    const int32_t textureHeight = std::max(texture->height, 1);
    entry.texelWidth = 1.0f / static_cast<float>(textureWidth);
    entry.texelHeight = 1.0f / static_cast<float>(textureHeight);
    entry.textureWidth = ClampSide(textureWidth);
    entry.textureHeight = ClampSide(textureHeight);
    entry.width = ClampSide(width);
    entry.height = ClampSide(height);
    entry.inUse = 1;
    entry.borrowing = 0;
    return id;
}

bool IsReady(const TextureEntry& entry) { return entry.texture != nullptr && entry.borrowing == 0; }

// Borrows the texture of the entry `source` when it can be drawn.
bool Borrow(TextureEntry& entry, int32_t source, bool treatAsReady, bool force)
{
    if (!Texture_EnsureLoaded(source, treatAsReady, force, false, false))
        return false;
    const TextureEntry* lender = Texture_Find(source);
    if (lender == nullptr || lender->borrowing != 0 || lender->texture == nullptr)
        return false;
    entry.texture = lender->texture;
    entry.borrowing = 1;
    return true;
}

double SideOf(int64_t value, bool width)
{
    const TextureValue named = TextureValue_Resolve(value);
    int32_t id = -1;
    if (named.kind == TextureValueKind::PageEntry)
        id = named.pageEntry->texturePage;
    else if (named.kind == TextureValueKind::TextureId)
        id = named.textureId;
    const TextureEntry* entry = Texture_Find(id);
    if (entry == nullptr)
        return 1.0;
    Texture_EnsureLoaded(id, true, false, false, true);
    return width ? entry->width * static_cast<double>(entry->texelWidth)
                 : entry->height * static_cast<double>(entry->texelHeight);
}

} // namespace

int32_t TextureTable_AllocSlot()
{
    for (size_t i = 0; i < g_entries.size(); ++i) {
        if (g_entries[i]->inUse == 0) {
            *g_entries[i] = TextureEntry{};
            return static_cast<int32_t>(i);
        }
    }
    g_entries.push_back(std::make_unique<TextureEntry>());
    return static_cast<int32_t>(g_entries.size() - 1);
}

int32_t Texture_CreateFromTXTR(const void* data, size_t size, bool scalable)
{
    if (data == nullptr) {
        const int32_t id = TextureTable_AllocSlot();
        TextureEntry& entry = *g_entries[static_cast<size_t>(id)];
        entry.width = entry.height = entry.textureWidth = entry.textureHeight = 1;
        entry.texelWidth = entry.texelHeight = 1.0f;
        entry.inUse = 1;
        return id;
    }
    TextureDescriptor descriptor;
    GPUTexture* texture = GPUTexture_CreateFromImage(data, size, &descriptor, scalable);
    return texture != nullptr ? FillEntry(texture, texture->width, texture->height) : -1;
}

int32_t Texture_CreateFromPixels(int32_t width, int32_t height, const void* data, size_t size, int32_t format)
{
    if (width <= 0 || height <= 0 || data == nullptr)
        return -1;
    const uint64_t expected = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) *
                              static_cast<uint64_t>(Surface_FormatPixelSize(format));
    TextureDescriptor descriptor;
    GPUTexture* texture = expected == size
                              ? GPUTexture_CreateFromPixels(data, size, width, height, &descriptor, format)
                              : GPUTexture_CreateFromImage(data, size, &descriptor, false);
    return FillEntry(texture, width, height);
}

int32_t Texture_CreateFromBitmap32(const CBitmap32* bitmap)
{
    if (bitmap == nullptr || !bitmap->IsValid())
        return -1;
    const CBitmap32::Data data = bitmap->GetData();
    return Texture_CreateFromPixels(bitmap->GetWidth(), bitmap->GetHeight(), data.pixels, data.byteCount,
                                    kFormatRGBA8);
}

int32_t Texture_CreateFromImage(const void* data, size_t size)
{
    TextureDescriptor descriptor;
    GPUTexture* texture = GPUTexture_CreateFromImage(data, size, &descriptor, false);
    return texture != nullptr ? FillEntry(texture, texture->width, texture->height) : -1;
}

int32_t Texture_CreateFromAlpha8(int32_t width, int32_t height, const uint8_t* bitmap)
{
    if (width <= 0 || height <= 0 || bitmap == nullptr)
        return -1;
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    std::vector<uint32_t> block(count);
    for (size_t i = 0; i < count; ++i)
        block[i] = (static_cast<uint32_t>(bitmap[i]) << 24) | 0xFFFFFFu;
    const int32_t id = FillEntry(GPUTexture_Create(width, height, 0, 0, kFormatRGBA8), width, height);
    if (id < 0)
        return -1;
    TextureEntry* entry = Texture_GetEntry(id, false, true, true, true);
    if (entry != nullptr && entry->borrowing == 0 &&
        Graphics_CopySurface(entry->texture, width, height, block.data(), count * 4, kFormatRGBA8))
        return id;
    Texture_Free(id);
    return -1;
}

int32_t Texture_CreateBlank(int32_t width, int32_t height, bool renderTarget, bool, int32_t format)
{
    uint32_t flags = 0;
    if (renderTarget)
        flags = kCreateRenderTarget | (g_surfaceDepth ? kCreateDepth : 0u);
    return FillEntry(GPUTexture_Create(width, height, 0, flags, format), width, height);
}

void Texture_SetSurfaceDepth(bool enabled) { g_surfaceDepth = enabled; }

void Texture_Free(int32_t id)
{
    if (id < 0 || id >= TextureTable_Count())
        return;
    TextureEntry& entry = *g_entries[static_cast<size_t>(id)];
    if (entry.texture != nullptr && entry.borrowing == 0) {
        // Entries borrowing this texture lose it with its owner.
        for (const auto& other : g_entries) {
            if (other->borrowing != 0 && other->texture == entry.texture) {
                other->texture = nullptr;
                other->borrowing = 0;
            }
        }
        GPUTexture_Delete(entry.texture);
        entry.texture = nullptr;
    }
    if (entry.dataIndex == -1) {
        entry.inUse = 0;
        entry.texture = nullptr;
        entry.borrowing = 0;
    }
    if (id == g_whiteId)
        g_whiteId = -1;
}

void Texture_FreeAll()
{
    for (int32_t id = 0; id < TextureTable_Count(); ++id)
        Texture_Free(id);
    TextureTable_Reset();
}

void TextureTable_Reset()
{
    g_entries.clear();
    g_whiteId = -1;
}

int32_t TextureTable_Count() { return static_cast<int32_t>(g_entries.size()); }

TextureEntry* Texture_Find(int32_t id)
{
    if (id < 0 || id >= TextureTable_Count() || g_entries[static_cast<size_t>(id)]->inUse == 0)
        return nullptr;
    return g_entries[static_cast<size_t>(id)].get();
}

bool Texture_EnsureLoaded(int32_t id, bool treatAsReady, bool, bool, bool)
{
    const TextureEntry* entry = Texture_Find(id);
    if (entry == nullptr)
        return false;
    if (IsReady(*entry))
        return true;
    // A page without image data would be requested from its group's page
    // file here; there are none, so the page stays unloaded.
    return treatAsReady;
}

TextureEntry* Texture_GetEntry(int32_t id, bool treatAsReady, bool force, bool synchronous, bool groupAware)
{
    TextureEntry* entry = Texture_Find(id);
    if (entry == nullptr)
        return nullptr;
    if (Texture_EnsureLoaded(id, treatAsReady, force, synchronous, groupAware))
        return entry;
    if (entry->texture != nullptr && entry->borrowing == 0) {
        DebugConsole->Output("State error for texture %d\n", id);
        return entry;
    }
    // No placeholder sprite is set (-1), so the fallback image's page is the
    // one texture to borrow.
    const EmbeddedImage* fallback = FallbackImage_Get();
    if (fallback != nullptr && fallback->pageEntry != nullptr && fallback->pageEntry->texturePage != id &&
        Borrow(*entry, fallback->pageEntry->texturePage, false, true))
        return entry;
    return nullptr;
}

GPUTexture* Texture_GetResource(int32_t id)
{
    const TextureEntry* entry = Texture_GetEntry(id, false, false, false, true);
    return entry != nullptr && entry->borrowing == 0 ? entry->texture : nullptr;
}

void Texture_Prefetch(int32_t id)
{
    if (Texture_EnsureLoaded(id, false, false, false, true))
        Texture_GetEntry(id, false, true, false, true);
}

void Texture_SetPriority(int32_t id, int32_t) { Texture_GetEntry(id, false, false, false, true); }

double Texture_GetWidth(int64_t value) { return SideOf(value, true); }
double Texture_GetHeight(int64_t value) { return SideOf(value, false); }

TextureEntry* TexturePageEntry_GetTexture(const TexturePageEntry* entry)
{
    return entry != nullptr ? Texture_Find(entry->texturePage) : nullptr;
}

void EmbeddedImages_Set(std::vector<EmbeddedImage> images)
{
    g_fallbackImage = nullptr;
    g_embeddedImages = std::move(images);
}

void EmbeddedImages_Clear() { EmbeddedImages_Set({}); }

const EmbeddedImage* EmbeddedImage_Find(const char* name, bool substring)
{
    if (name == nullptr)
        return nullptr;
    for (const EmbeddedImage& image : g_embeddedImages) {
        if (substring ? image.name.find(name) != std::string::npos : image.name == name)
            return &image;
    }
    return nullptr;
}

void Texture_ChooseFallback() { g_fallbackImage = EmbeddedImage_Find("fallbacktexture", true); }

const EmbeddedImage* FallbackImage_Get() { return g_fallbackImage; }

void TextureTable_EnsureWhiteTexture()
{
    if (Texture_Find(g_whiteId) != nullptr)
        return;
    const uint32_t white = 0xFFFFFFFFu;
    g_whiteId = Texture_CreateFromPixels(1, 1, &white, sizeof white, kFormatRGBA8);
}

int32_t WhiteTexture_Id() { return g_whiteId; }

GPUTexture* WhiteTexture_Get()
{
    const TextureEntry* entry = Texture_Find(g_whiteId);
    return entry != nullptr ? entry->texture : nullptr;
}

bool BuiltinImages_Contains(const void*) { return false; }
