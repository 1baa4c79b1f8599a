#include "engine/sprites/background_table.h"

#include <string>

#include "engine/render/quad_emitters.h"
#include "engine/render/texture_table.h"

namespace {

struct BackgroundTable {
    std::vector<std::unique_ptr<CBackground>> records;
    std::vector<std::string> names;
};

BackgroundTable& Backgrounds()
{
    static BackgroundTable table;
    return table;
}

constexpr float kBackgroundDegreesToRadians = 3.1415927f / 180.0f;

} // namespace

CBackground::~CBackground() { Clear(); }

void CBackground::Clear()
{
    bitmap.reset();
    if (pageEntry == ownedPageEntry.get())
        pageEntry = nullptr;
    if (ownedPageEntry != nullptr) {
        TexturePageEntry_Unregister(ownedPageEntry.get());
        ownedPageEntry.reset();
    }
    if (textureId >= 0)
        Texture_Free(textureId);
    textureId = -1;
    pageEntry = nullptr;
    width = height = 0;
    flag1 = flag2 = prefetch = false;
    tileWidth = tileHeight = hSeparator = vSeparator = tileColumns = framesPerTile = tileCount = 0;
    further = -1;
    frameLengthMicros = 0;
    m_tileIds = nullptr;
    m_ownedIds.clear();
}

int32_t CBackground::FrameTile(int64_t tile, int64_t frame) const
{
    if (tile < 0 || tile >= tileCount || framesPerTile <= 0)
        return 0;
    int64_t inSet = frame % framesPerTile;
    if (inSet < 0)
        inSet += framesPerTile;
    return TileId(tile * framesPerTile + inSet);
}

void CBackground::SetTileIds(std::vector<int32_t> ids)
{
    m_ownedIds = std::move(ids);
    m_tileIds = reinterpret_cast<const uint8_t*>(m_ownedIds.data());
}

bool CBackground::DrawGeneral(float left, float top, float partWidth, float partHeight, float x, float y,
                              float xScale, float yScale, float angle, uint32_t colour1, uint32_t colour2,
                              uint32_t colour3, uint32_t colour4, float alpha) const
{
    const float radians = angle * kBackgroundDegreesToRadians;
    if (pageEntry != nullptr)
        return TexturePageEntry_DrawGeneral(pageEntry, left, top, partWidth, partHeight, x, y, xScale, yScale,
                                            radians, colour1, colour2, colour3, colour4, alpha);
    // Neither page entry nor texture: nothing to draw.
    if (textureId < 0)
        return false;
    return Texture_DrawGeneral(textureId, left, top, partWidth, partHeight, x, y, xScale, yScale, radians, colour1,
                               colour2, colour3, colour4, alpha);
}

void CBackground::MakeTexture()
{
    if (textureId >= 0)
        Texture_Free(textureId);
    textureId = bitmap != nullptr ? Texture_CreateFromBitmap32(bitmap.get()) : -1;
    if (textureId >= 0 && prefetch)
        Texture_Prefetch(textureId);
    // A data-file record keeps its page entry.
    if (pageEntry != nullptr && pageEntry != ownedPageEntry.get())
        return;
    if (ownedPageEntry != nullptr)
        TexturePageEntry_Unregister(ownedPageEntry.get());
    pageEntry = nullptr;
    ownedPageEntry.reset();
    if (bitmap == nullptr || textureId < 0)
        return;
    const TextureEntry* texture = Texture_Find(textureId);
    if (texture == nullptr)
        return;
    const int16_t w = texture->width;
    const int16_t h = texture->height;
    ownedPageEntry = std::make_unique<TexturePageEntry>(
        TexturePageEntry{0, 0, w, h, 0, 0, w, h, w, h, static_cast<int16_t>(textureId)});
    TexturePageEntry_Register(ownedPageEntry.get());
    pageEntry = ownedPageEntry.get();
    width = w;
    height = h;
}

CBackground* Background_Get(int32_t index)
{
    BackgroundTable& table = Backgrounds();
    if (index < 0 || static_cast<size_t>(index) >= table.records.size())
        return nullptr;
    return table.records[static_cast<size_t>(index)].get();
}

bool Background_Exists(int32_t index) { return Background_Get(index) != nullptr; }

int32_t Background_Find(const char* name)
{
    if (name == nullptr)
        return -1;
    const BackgroundTable& table = Backgrounds();
    for (size_t i = 0; i < table.records.size(); ++i) {
        if (table.records[i] != nullptr && table.names[i] == name)
            return static_cast<int32_t>(i);
    }
    return -1;
}

const char* Background_GetName(int32_t index)
{
    if (!Background_Exists(index))
        return "<undefined>";
    return Backgrounds().names[static_cast<size_t>(index)].c_str();
}

int32_t Background_Count() { return static_cast<int32_t>(Backgrounds().records.size()); }

void Background_ListIndices(std::vector<int32_t>* indices)
{
    const BackgroundTable& table = Backgrounds();
    for (size_t i = 0; i < table.records.size(); ++i) {
        if (table.records[i] != nullptr)
            indices->push_back(static_cast<int32_t>(i));
    }
}

void Background_Install(int32_t index, std::unique_ptr<CBackground> record, const char* name)
{
    if (index < 0)
        return;
    BackgroundTable& table = Backgrounds();
    if (static_cast<size_t>(index) >= table.records.size()) {
        table.records.resize(static_cast<size_t>(index) + 1);
        table.names.resize(static_cast<size_t>(index) + 1);
    }
    table.names[static_cast<size_t>(index)] = record != nullptr && name != nullptr ? std::string(name) : std::string();
    table.records[static_cast<size_t>(index)] = std::move(record);
}

void Background_CreateTextures()
{
    for (std::unique_ptr<CBackground>& record : Backgrounds().records) {
        if (record != nullptr)
            record->MakeTexture();
    }
}

void Background_FreeAll() { Backgrounds() = BackgroundTable{}; }

void Background_Shutdown()
{
    BackgroundTable& table = Backgrounds();
    table.names.clear();
    for (std::unique_ptr<CBackground>& record : table.records) {
        if (record != nullptr)
            record->Clear();
    }
    table.records.clear();
}
