#include "engine/world/room_layer_record.h"

#include <string>

#include "engine/world/instance.h"
#include "engine/world/room_hooks.h"
#include "engine/world/save_values.h"

namespace {

// The smallest element of each list, in bytes (a text is at least its 0).
constexpr int64_t kBackgroundElementBytes = 13 * 4;
constexpr int64_t kTilemapElementLeastBytes = 4 + 1 + 5 * 4 + 4;
constexpr int64_t kSpriteElementBytes = 10 * 4;
constexpr int64_t kLegacyTileElementBytes = 13 * 4;

bool SkipWords(SaveReader& reader, int64_t count)
{
    uint32_t ignored = 0;
    for (int64_t i = 0; i < count; ++i) {
        if (!reader.U32(&ignored))
            return false;
    }
    return true;
}

bool SkipList(SaveReader& reader, int64_t bytesEach, const char* what)
{
    int32_t count = 0;
    return reader.Count(&count, bytesEach, what) && SkipWords(reader, static_cast<int64_t>(count) * (bytesEach / 4));
}

bool SkipTilemaps(SaveReader& reader)
{
    int32_t count = 0;
    if (!reader.Count(&count, kTilemapElementLeastBytes, "tilemap count"))
        return false;
    std::string name;
    for (int32_t i = 0; i < count; ++i) {
        int32_t width = 0;
        int32_t height = 0;
        uint32_t ignored = 0;
        if (!reader.U32(&ignored) || !reader.Text(&name) || !SkipWords(reader, 2) || !reader.S32(&width) ||
            !reader.S32(&height) || !reader.U32(&ignored))
            return false;
        if (width < 0 || height < 0)
            return reader.Fail("tilemap of " + std::to_string(width) + " x " + std::to_string(height) + " cells");
        const int64_t cells = static_cast<int64_t>(width) * height;
        if ((cells + 1) * 4 > reader.Remaining())
            return reader.Fail("tilemap of " + std::to_string(width) + " x " + std::to_string(height) +
                               " cells larger than the bytes left");
        if (!SkipWords(reader, cells + 1))
            return false;
    }
    return true;
}

} // namespace

bool RoomLayers_ReadLayer(SaveReader& reader)
{
    int32_t id = 0;
    std::string name;
    // depth, x and y offsets, speeds, visible, automatic, begin and end
    // scripts, effect and shader.
    if (!reader.S32(&id) || !reader.Text(&name) || !SkipWords(reader, 11))
        return false;
    return SkipList(reader, kBackgroundElementBytes, "background element count") && SkipTilemaps(reader) &&
           SkipList(reader, kSpriteElementBytes, "sprite element count") &&
           SkipList(reader, kLegacyTileElementBytes, "legacy tile element count");
}

void SavedLayers_PlaceInstance(CRoom* room, CInstance* instance)
{
    instance->m_Instflags &= ~kInstFlagOnLayer;
    instance->m_layerID = -1;
    RoomInstanceLayers_Place(room, instance);
}
