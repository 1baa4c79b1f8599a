#include "engine/world/room_layer_data.h"

#include "engine/datafile/data_block.h"
#include "engine/world/tile_runs.h"

#include <cstring>
#include <string>

namespace {
constexpr const char* kLayerTag = "ROOM";
constexpr size_t kPropertyCountField = 44;
constexpr size_t kPropertiesStart = 48;
constexpr uint32_t kAssetListCount = 4;

// Reads fields and reports the first fault once; later checks answer false.
struct LayerChecker {
    const DataBlock& block;
    bool ok = true;

    bool Fail(size_t at, const std::string& what)
    {
        if (ok)
            GameData_LoadError(kLayerTag, at, what);
        ok = false;
        return false;
    }
    bool Inside(size_t at, size_t bytes, const char* what)
    {
        if (ok && !block.Contains(at, bytes))
            Fail(at, std::string(what) + " of " + std::to_string(bytes) + " bytes runs past the file");
        return ok;
    }
    uint32_t Word(size_t at)
    {
        uint32_t value = 0;
        if (ok && !block.Read(at, &value))
            Fail(at, "field outside the file");
        return value;
    }
    // A string field: 0 (none), or the offset of text that ends with a zero
    // byte inside the file.
    bool String(size_t field)
    {
        const uint32_t at = Word(field);
        if (!ok || at == 0)
            return ok;
        const size_t size = block.Size();
        if (at >= size || std::memchr(block.Bytes() + at, 0, size - at) == nullptr)
            return Fail(field, "string offset " + std::to_string(at) + " outside the file");
        return true;
    }
    // A count at `at` followed by count words, all inside the file.
    uint32_t Counted(size_t at, const char* what)
    {
        const uint32_t count = Word(at);
        if (ok && !block.Contains(at + 4, static_cast<size_t>(count) * 4))
            Fail(at, std::string(what) + " count " + std::to_string(count) + " runs past the file");
        return ok ? count : 0;
    }
    // A list field: 0 (empty), or a count and that many offsets of records
    // `bytes` long inside the file; `check` looks at each record.
    template <typename Check>
    bool RecordList(size_t field, uint32_t bytes, const char* what, Check check)
    {
        const uint32_t list = Word(field);
        if (!ok || list == 0)
            return ok;
        const uint32_t count = Counted(list, what);
        for (uint32_t i = 0; ok && i < count; ++i) {
            const size_t at = static_cast<size_t>(list) + 4 + 4 * static_cast<size_t>(i);
            const uint32_t record = Word(at);
            if (ok && (record == 0 || !block.Contains(record, bytes)))
                return Fail(at, std::string(what) + " record offset " + std::to_string(record) +
                                    " outside the file");
            if (ok)
                check(record);
        }
        return ok;
    }

    bool Properties(size_t record)
    {
        const uint32_t count = Word(record + kPropertyCountField);
        if (!ok)
            return false;
        const size_t start = record + kPropertiesStart;
        if (!block.Contains(start, static_cast<size_t>(count) * kRoomLayerPropertyBytes))
            return Fail(record + kPropertyCountField,
                        "effect property count " + std::to_string(count) + " runs past the file");
        for (uint32_t i = 0; ok && i < count; ++i) {
            const size_t at = start + static_cast<size_t>(i) * kRoomLayerPropertyBytes;
            const uint32_t type = Word(at);
            if (type > 2)
                return Fail(at, "effect property type " + std::to_string(type) + " is not 0, 1 or 2");
            String(at + 4);
            String(at + 8);
        }
        return ok;
    }

    bool TileMap(size_t data)
    {
        if (!Inside(data, kRoomLayerTileMapHeaderBytes, "tile map header"))
            return false;
        const int32_t tileSet = static_cast<int32_t>(Word(data));
        const int32_t width = static_cast<int32_t>(Word(data + 4));
        const int32_t height = static_cast<int32_t>(Word(data + 8));
        if (tileSet < 0)
            return true;  // no element is made; its words are never read
        const int64_t cells = static_cast<int64_t>(width) * height;
        if (width < 0 || height < 0 || cells > kRoomLayerMaxTileMapCells)
            return Fail(data + 4, "tile map size " + std::to_string(width) + " x " + std::to_string(height) +
                                      " is out of range (at most " + std::to_string(kRoomLayerMaxTileMapCells) +
                                      " cells)");
        const size_t runs = data + kRoomLayerTileMapHeaderBytes;
        size_t used = 0;
        if (!TileRuns_Measure(block.Bytes() + runs, block.Size() - runs, cells, &used))
            return Fail(runs, "tile map words of " + std::to_string(width) + " x " + std::to_string(height) +
                                  " cells run past the file");
        return true;
    }

    bool TypeBlock(int32_t type, size_t data)
    {
        switch (type) {
        case kRoomLayerDataBackground:
            return Inside(data, kRoomLayerBackgroundBytes, "background block");
        case kRoomLayerDataInstances:
            Counted(data, "instance");
            return ok;
        case kRoomLayerDataAssets: {
            if (!Inside(data, 4 * kAssetListCount, "asset lists"))
                return false;
            const auto named = [this](uint32_t record) { String(record); };
            RecordList(data, kRoomLayerTileRecordBytes, "legacy tile", [](uint32_t) {});
            RecordList(data + 4, kRoomLayerSpriteRecordBytes, "sprite", named);
            RecordList(data + 8, kRoomLayerSequenceRecordBytes, "sequence", named);
            RecordList(data + 12, kRoomLayerParticleRecordBytes, "particle system", named);
            return ok;
        }
        case kRoomLayerDataTileMap:
            return TileMap(data);
        default:
            return true;
        }
    }

    void Layer(uint32_t record)
    {
        String(record + 0);
        String(record + 40);
        if (!Properties(record))
            return;
        const int32_t type = static_cast<int32_t>(Word(record + 8));
        const uint32_t count = Word(record + kPropertyCountField);
        if (ok)
            TypeBlock(type, record + kPropertiesStart + static_cast<size_t>(count) * kRoomLayerPropertyBytes);
    }
};
} // namespace

bool RoomLayerData_Check(const DataBlock& block, uint32_t list)
{
    if (list == 0)
        return true;
    LayerChecker checker{block};
    const uint32_t count = checker.Counted(list, "layer");
    for (uint32_t i = 0; checker.ok && i < count; ++i) {
        const size_t at = static_cast<size_t>(list) + 4 + 4 * static_cast<size_t>(i);
        const uint32_t record = checker.Word(at);
        if (checker.ok && (record == 0 || !block.Contains(record, kRoomLayerRecordBytes))) {
            checker.Fail(at, "layer record offset " + std::to_string(record) + " outside the file");
            break;
        }
        checker.Layer(record);
    }
    return checker.ok;
}
