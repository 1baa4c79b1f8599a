#include "engine/render/texture_chunks.h"

#include "engine/datafile/chunk_table.h"
#include "engine/datafile/data_block.h"
#include "engine/platform/console.h"
#include "engine/render/gpu_texture.h"
#include "engine/render/texture_page_entry.h"
#include "engine/render/texture_table.h"

#include <string>

namespace {

constexpr size_t kTexturePageRecordSize = 28;
constexpr size_t kPageEntryTexturePage = 20;
constexpr int32_t kLargestPageSide = 32767;

std::vector<const TexturePageEntry*> g_pageEntries;
std::vector<size_t> g_pageEntryOffsets;
std::vector<int32_t> g_pageTextureIds;
std::vector<const TexturePageEntry*> g_embeddedEntries;

bool ChunkError(const char* tag, size_t offset, const std::string& what)
{
    GameData_LoadError(tag, offset, what);
    return false;
}

// A u32 count at `payload` followed by that many u32 offsets, all inside the chunk.
bool ReadOffsetList(const DataBlock& block, const char* tag, size_t payload, uint32_t size,
                    std::vector<uint32_t>* offsets)
{
    uint32_t count = 0;
    if (size < 4 || !block.Read(payload, &count))
        return ChunkError(tag, payload, "no entry count");
    if (count > (size - 4) / 4)
        return ChunkError(tag, payload, "entry count " + std::to_string(count) + " runs past the chunk");
    offsets->resize(count);
    for (uint32_t i = 0; i < count; ++i)
        block.Read(payload + 4 + size_t{i} * 4, &(*offsets)[i]);
    return true;
}

// A page entry's record: inside the file and at an even offset.
bool CheckPageEntry(const DataBlock& block, const char* tag, size_t field, uint32_t offset)
{
    if (!block.Contains(offset, sizeof(TexturePageEntry)))
        return ChunkError(tag, field, "texture page entry offset " + std::to_string(offset) + " lies outside the file");
    if (offset % 2 != 0)
        return ChunkError(tag, field, "texture page entry offset " + std::to_string(offset) + " is odd");
    return true;
}

const TexturePageEntry* EntryAt(const DataBlock& block, uint32_t offset)
{
    return reinterpret_cast<const TexturePageEntry*>(block.Bytes() + offset);
}

// Makes the entry of one TXTR record; -1 after a load error.
int32_t LoadPage(const DataBlock& block, size_t at, int32_t record)
{
    uint32_t word[7] = {};
    for (size_t i = 0; i < 7; ++i)
        block.Read(at + i * 4, &word[i]);
    const uint32_t flags = word[0];
    const uint32_t mipLevels = word[1];
    const uint32_t dataSize = word[2];
    const uint32_t width = word[3];
    const uint32_t height = word[4];
    const uint32_t pageNumber = word[5];
    const uint32_t dataOffset = word[6];
    if (width > kLargestPageSide || height > kLargestPageSide) {
        ChunkError("TXTR", at + 12, "texture page size " + std::to_string(width) + " x " + std::to_string(height) +
                                        " is above 32767");
        return -1;
    }
    if (dataOffset != 0 && !block.Contains(dataOffset, dataSize)) {
        ChunkError("TXTR", at + 24, "image data of " + std::to_string(dataSize) + " bytes at " +
                                        std::to_string(dataOffset) + " lies outside the file");
        return -1;
    }
    const void* data = dataOffset != 0 ? block.Bytes() + dataOffset : nullptr;
    int32_t id = Texture_CreateFromTXTR(data, dataSize, (flags & 1) != 0);
    bool unknownImage = false;
    if (id < 0) {
        // An image in no known format: the page stays without texture.
        DebugConsole->Output("TXTR record %d: the image at offset %u is in no known format\n", record, dataOffset);
        id = Texture_CreateFromTXTR(nullptr, 0, false);
        unknownImage = true;
    }
    if (id > kLargestPageSide) {
        ChunkError("TXTR", at, "texture id " + std::to_string(id) + " does not fit a page entry");
        Texture_Free(id);
        return -1;
    }
    TextureEntry* entry = Texture_Find(id);
    entry->dataIndex = record;
    entry->pageNumber = static_cast<int32_t>(pageNumber);
    entry->mipLevels = static_cast<int32_t>(mipLevels);
    if (unknownImage)
        entry->loadError = -1;
    if (data == nullptr || unknownImage) {
        const int16_t w = static_cast<int16_t>(width > 0 ? width : 1);
        const int16_t h = static_cast<int16_t>(height > 0 ? height : 1);
        entry->width = entry->textureWidth = w;
        entry->height = entry->textureHeight = h;
        entry->texelWidth = 1.0f / w;
        entry->texelHeight = 1.0f / h;
    } else if (mipLevels != 0 && entry->texture != nullptr) {
        entry->texture->flags |= kTexWantsMipmaps;
        entry->texture->mipLimit = static_cast<int32_t>(mipLevels);
    }
    return id;
}

} // namespace

bool TPAG_Load(const DataBlock& block, size_t payload, uint32_t size)
{
    TexturePageEntries_Reset();
    std::vector<uint32_t> offsets;
    if (!ReadOffsetList(block, "TPAG", payload, size, &offsets))
        return false;
    for (size_t i = 0; i < offsets.size(); ++i) {
        if (!CheckPageEntry(block, "TPAG", payload + 4 + i * 4, offsets[i])) {
            TexturePageEntries_Reset();
            return false;
        }
        const TexturePageEntry* entry = EntryAt(block, offsets[i]);
        g_pageEntries.push_back(entry);
        g_pageEntryOffsets.push_back(offsets[i]);
        TexturePageEntry_Register(entry);
    }
    return true;
}

bool TXTR_Load(const DataBlock& block, size_t payload, uint32_t size)
{
    TexturePages_Reset();
    std::vector<uint32_t> offsets;
    if (!ReadOffsetList(block, "TXTR", payload, size, &offsets))
        return false;
    for (size_t i = 0; i < offsets.size(); ++i) {
        if (!block.Contains(offsets[i], kTexturePageRecordSize))
            return ChunkError("TXTR", payload + 4 + i * 4,
                              "texture page record offset " + std::to_string(offsets[i]) + " lies outside the file");
        const int32_t id = LoadPage(block, offsets[i], static_cast<int32_t>(i));
        if (id < 0)
            return false;
        g_pageTextureIds.push_back(id);
    }
    const auto pages = static_cast<int16_t>(g_pageTextureIds.size());
    for (size_t i = 0; i < g_pageEntries.size(); ++i) {
        const int16_t page = g_pageEntries[i]->texturePage;
        if (page < 0 || page >= pages) {
            DebugConsole->Output("what!!!!\n");
            continue;
        }
        const auto id = static_cast<int16_t>(g_pageTextureIds[static_cast<size_t>(page)] & 0xFFFF);
        if (!block.Write(g_pageEntryOffsets[i] + kPageEntryTexturePage, id))
            return ChunkError("TXTR", g_pageEntryOffsets[i], "texture page entry cannot be updated");
    }
    return true;
}

bool EMBI_Load(const DataBlock& block, size_t payload, uint32_t size)
{
    uint32_t version = 0;
    uint32_t count = 0;
    if (size < 8 || !block.Read(payload, &version) || !block.Read(payload + 4, &count))
        return ChunkError("EMBI", payload, "no version and count");
    if (version != 1)
        return true;
    if (count > (size - 8) / 8)
        return ChunkError("EMBI", payload + 4, "image count " + std::to_string(count) + " runs past the chunk");
    std::vector<EmbeddedImage> images(count);
    for (uint32_t i = 0; i < count; ++i) {
        const size_t field = payload + 8 + size_t{i} * 8;
        uint32_t nameOffset = 0;
        uint32_t entryOffset = 0;
        block.Read(field, &nameOffset);
        block.Read(field + 4, &entryOffset);
        if (nameOffset != 0) {
            if (nameOffset >= block.Size())
                return ChunkError("EMBI", field,
                                  "name offset " + std::to_string(nameOffset) + " lies outside the file");
            const auto* text = reinterpret_cast<const char*>(block.Bytes() + nameOffset);
            const size_t room = block.Size() - nameOffset;
            const size_t length = strnlen(text, room);
            if (length == room)
                return ChunkError("EMBI", field, "name at " + std::to_string(nameOffset) + " does not end in the file");
            images[i].name.assign(text, length);
        }
        if (entryOffset != 0) {
            if (!CheckPageEntry(block, "EMBI", field + 4, entryOffset))
                return false;
            images[i].pageEntry = EntryAt(block, entryOffset);
        }
    }
    EmbeddedImageEntries_Reset();
    for (const EmbeddedImage& image : images) {
        if (image.pageEntry != nullptr) {
            TexturePageEntry_Register(image.pageEntry);
            g_embeddedEntries.push_back(image.pageEntry);
        }
    }
    EmbeddedImages_Set(std::move(images));
    return true;
}

void TexturePageEntries_Reset()
{
    for (const TexturePageEntry* entry : g_pageEntries)
        TexturePageEntry_Unregister(entry);
    g_pageEntries.clear();
    g_pageEntryOffsets.clear();
}

void TexturePages_Reset()
{
    for (size_t record = 0; record < g_pageTextureIds.size(); ++record) {
        const int32_t id = g_pageTextureIds[record];
        // Only the entry still made for this record (the table may have been
        // emptied and refilled since, by a restart of the graphics).
        TextureEntry* entry = Texture_Find(id);
        if (entry != nullptr && entry->dataIndex == static_cast<int32_t>(record)) {
            entry->dataIndex = -1;  // the slot may be reused from here on
            Texture_Free(id);
        }
    }
    g_pageTextureIds.clear();
}

void EmbeddedImageEntries_Reset()
{
    for (const TexturePageEntry* entry : g_embeddedEntries)
        TexturePageEntry_Unregister(entry);
    g_embeddedEntries.clear();
    EmbeddedImages_Clear();
}

void TextureChunks_Install()
{
    Chunk_SetReader("TPAG", TPAG_Load, TexturePageEntries_Reset);
    Chunk_SetReader("TXTR", TXTR_Load, TexturePages_Reset);
    Chunk_SetReader("EMBI", EMBI_Load, EmbeddedImageEntries_Reset);
}

const std::vector<const TexturePageEntry*>& TexturePageEntries_Get() { return g_pageEntries; }

int32_t TexturePage_TextureId(int32_t record)
{
    return record >= 0 && record < TexturePage_Count() ? g_pageTextureIds[static_cast<size_t>(record)] : -1;
}

int32_t TexturePage_Count() { return static_cast<int32_t>(g_pageTextureIds.size()); }
