#include "engine/world/room_layer_records.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "engine/world/room_layer_pools.h"

namespace {

void InitUndefined(RValue* value)
{
    value->i64 = 0;
    value->flags = 0;
    value->kind = VALUE_UNDEFINED;
}

} // namespace

CRoomLayer::CRoomLayer()
{
    RValue_InitReal(&beginScript, -1.0);
    RValue_InitReal(&endScript, -1.0);
    InitUndefined(&effect);
}

void CRoomLayer::SetName(const char* text)
{
    if (text == nullptr) {
        name = nullptr;
        ownedName.reset();
        return;
    }
    const size_t length = std::strlen(text);
    auto copy = std::make_unique<char[]>(length + 1);
    std::memcpy(copy.get(), text, length + 1);
    ownedName = std::move(copy);
    name = ownedName.get();
}

void CRoomLayer::SetDataName(const char* text)
{
    ownedName.reset();
    name = text;
}

void CRoomLayerTilemapElement::SetOwnedTiles(std::unique_ptr<uint32_t[]> words, int32_t newWidth, int32_t newHeight)
{
    ownedTiles = std::move(words);
    tiles = ownedTiles.get();
    width = newWidth;
    height = newHeight;
}

void CRoomLayerTilemapElement::Resize(int32_t w, int32_t h)
{
    if (w == width && h == height)
        return;
    w = std::max(w, 1);
    h = std::max(h, 1);
    // A word count past what one allocation can index leaves the map as it is.
    const uint64_t cells = static_cast<uint64_t>(w) * static_cast<uint64_t>(h);
    if (cells > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
        return;
    auto words = std::make_unique<uint32_t[]>(static_cast<size_t>(cells));
    if (tiles != nullptr) {
        const int32_t keepWidth = std::min(w, width);
        const int32_t keepHeight = std::min(h, height);
        for (int32_t row = 0; row < keepHeight; ++row) {
            std::copy_n(tiles + static_cast<size_t>(row) * static_cast<size_t>(width), keepWidth,
                        words.get() + static_cast<size_t>(row) * static_cast<size_t>(w));
        }
    }
    SetOwnedTiles(std::move(words), w, h);
}

void RoomLayerIdMap_Init(IntHashMap<CRoomLayer>* map) { IntHashMap_Init(map); }
void RoomElementIdMap_Init(IntHashMap<CRoomLayerElement>* map) { IntHashMap_Init(map); }
void RoomInstanceElementMap_Init(IntHashMap<CRoomLayerInstanceElement>* map) { IntHashMap_Init(map); }
