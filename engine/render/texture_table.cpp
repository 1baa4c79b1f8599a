#include "engine/render/texture_table.h"

#include "engine/render/gpu_texture.h"

#include <memory>
#include <vector>

namespace {

std::vector<std::unique_ptr<TextureEntry>> g_entries;
int32_t g_whiteId = -1;

} // namespace

void TextureTable_Reset()
{
    for (int32_t id = 0; id < static_cast<int32_t>(g_entries.size()); ++id)
        Texture_Free(id);
    g_entries.clear();
    g_whiteId = -1;
}

int32_t Texture_CreateFromPixels(const void* pixels, size_t byteCount, int32_t width, int32_t height, int32_t format)
{
    TextureDescriptor descriptor;
    GPUTexture* texture = GPUTexture_CreateFromPixels(pixels, byteCount, width, height, &descriptor, format);
    if (texture == nullptr)
        return -1;
    auto entry = std::make_unique<TextureEntry>();
    entry->texture = texture;
    entry->width = descriptor.width;
    entry->height = descriptor.height;
    const int32_t id = static_cast<int32_t>(g_entries.size());
    texture->ownerId = id;
    g_entries.push_back(std::move(entry));
    return id;
}

TextureEntry* Texture_GetEntry(int32_t id, bool touch)
{
    if (id < 0 || id >= static_cast<int32_t>(g_entries.size()) || g_entries[id] == nullptr)
        return nullptr;
    if (touch)
        g_entries[id]->touched = true;
    return g_entries[id].get();
}

void Texture_Free(int32_t id)
{
    if (id < 0 || id >= static_cast<int32_t>(g_entries.size()) || g_entries[id] == nullptr)
        return;
    GPUTexture_Delete(g_entries[id]->texture);
    g_entries[id].reset();
    if (id == g_whiteId)
        g_whiteId = -1;
}

int32_t TextureTable_Count() { return static_cast<int32_t>(g_entries.size()); }

void TextureTable_EnsureWhiteTexture()
{
    if (Texture_GetEntry(g_whiteId, false) != nullptr)
        return;
    const uint32_t white = 0xFFFFFFFFu;
    g_whiteId = Texture_CreateFromPixels(&white, sizeof white, 1, 1, kFormatRGBA8);
    Texture_GetEntry(g_whiteId, true);
}

int32_t WhiteTexture_Id() { return g_whiteId; }

GPUTexture* WhiteTexture_Get()
{
    const TextureEntry* entry = Texture_GetEntry(g_whiteId, false);
    return entry != nullptr ? entry->texture : nullptr;
}

bool BuiltinImages_Contains(const void*) { return false; }
