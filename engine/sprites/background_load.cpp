// The BGND chunk reader: a count, the record offsets (0: an empty slot) and
// the records they point at. Everything read from the file is checked
// before use, so a bad record is a load error naming its offset.
#include <climits>
#include <string>

#include "engine/datafile/data_block.h"
#include "engine/sprites/background_table.h"

namespace {

constexpr const char* kBackgroundChunkTag = "BGND";
constexpr size_t kRecordHeadSize = 24;  // name, three flags, page entry, version
constexpr size_t kTileSetRecordSize = 64;
constexpr size_t kPageEntrySize = sizeof(TexturePageEntry);

bool FailBackground(size_t offset, const std::string& what)
{
    GameData_LoadError(kBackgroundChunkTag, offset, what);
    return false;
}

int32_t I32At(const DataBlock& block, size_t at)
{
    int32_t value = 0;
    block.Read(at, &value);
    return value;
}

// The tile-set block at record + 24 and the tile ids after it.
bool ReadTileSet(const DataBlock& block, size_t record, const std::string& who, CBackground* background)
{
    if (!block.Contains(record, kTileSetRecordSize))
        return FailBackground(record, who + ": the tile-set block lies outside the file");
    int32_t* fields[] = {&background->tileWidth,   &background->tileHeight,    &background->hSeparator,
                         &background->vSeparator,  &background->tileColumns,   &background->framesPerTile,
                         &background->tileCount};
    static const char* const kFieldNames[] = {"tile width",   "tile height",     "horizontal separator",
                                              "vertical separator", "tile columns", "frames per tile",
                                              "tile count"};
    for (size_t i = 0; i < sizeof fields / sizeof fields[0]; ++i) {
        const size_t at = record + 24 + i * 4;
        *fields[i] = I32At(block, at);
        if (*fields[i] < 0)
            return FailBackground(at, who + ": negative " + kFieldNames[i] + " " + std::to_string(*fields[i]));
    }
    background->further = I32At(block, record + 52);
    block.Read(record + 56, &background->frameLengthMicros);
    if (background->frameLengthMicros < 0)
        return FailBackground(record + 56, who + ": negative frame length " + std::to_string(background->frameLengthMicros));
    const size_t ids = record + kTileSetRecordSize;
    const int64_t count = background->TileIdCount();
    if (static_cast<uint64_t>(count) > (block.Size() - ids) / 4)
        return FailBackground(record + 48, who + ": " + std::to_string(background->tileCount) + " tiles of " +
                                     std::to_string(background->framesPerTile) + " frames run past the file");
    for (int64_t i = 0; i < count; ++i) {
        const size_t at = ids + static_cast<size_t>(i) * 4;
        const int32_t id = I32At(block, at);
        if (id < 0 || id >= background->tileCount)
            return FailBackground(at, who + ": tile id " + std::to_string(id) + " is not a tile of the set (0 to " +
                                std::to_string(background->tileCount - 1) + ")");
    }
    background->UseTileIds(block.Bytes() + ids);
    return true;
}

bool ReadBackgroundRecord(const DataBlock& block, size_t record, const std::string& who, CBackground* background,
                std::string* name)
{
    uint32_t nameOffset = 0;
    block.Read(record, &nameOffset);
    if (!block.ReadString(nameOffset, name))
        return FailBackground(record, who + ": the name at " + std::to_string(nameOffset) + " lies outside the file");
    background->Clear();
    background->flag1 = I32At(block, record + 4) != 0;
    background->flag2 = I32At(block, record + 8) != 0;
    background->prefetch = I32At(block, record + 12) != 0;
    uint32_t entryOffset = 0;
    block.Read(record + 16, &entryOffset);
    if (entryOffset != 0) {
        if (!block.Contains(entryOffset, kPageEntrySize) || entryOffset % alignof(TexturePageEntry) != 0)
            return FailBackground(record + 16, who + ": texture page entry offset " + std::to_string(entryOffset) +
                                         " names no entry inside the file");
        background->pageEntry = reinterpret_cast<const TexturePageEntry*>(block.Bytes() + entryOffset);
        background->width = background->pageEntry->boundingWidth;
        background->height = background->pageEntry->boundingHeight;
    }
    if (I32At(block, record + 20) >= 2)
        return ReadTileSet(block, record, who, background);
    return true;
}

} // namespace

bool Background_LoadChunk(const DataBlock& block, size_t payload, uint32_t size)
{
    uint32_t count = 0;
    if (size < 4 || !block.Read(payload, &count))
        return FailBackground(payload, "the background count lies outside the chunk");
    if (count > (size - 4) / 4 || count > static_cast<uint32_t>(INT32_MAX))
        return FailBackground(payload, "background count " + std::to_string(count) + " runs past the chunk");
    Background_FreeAll();
    for (uint32_t i = 0; i < count; ++i) {
        const size_t field = payload + 4 + static_cast<size_t>(i) * 4;
        uint32_t offset = 0;
        block.Read(field, &offset);
        if (offset == 0) {
            Background_Install(static_cast<int32_t>(i), nullptr, nullptr);
            continue;
        }
        if (!block.Contains(offset, kRecordHeadSize))
            return FailBackground(field, "background " + std::to_string(i) + ": record offset " + std::to_string(offset) +
                                   " lies outside the file");
        auto background = std::make_unique<CBackground>();
        std::string name;
        if (!ReadBackgroundRecord(block, offset, "background " + std::to_string(i), background.get(), &name))
            return false;
        Background_Install(static_cast<int32_t>(i), std::move(background), name.c_str());
    }
    return true;
}
