// Backgrounds and tile sets (BGND): a count, one offset per record (0 for an
// empty slot), then the records: name, three flags, the page entry, the
// version and, from version 2, the tile-set block and the tile ids.
#include "tools/datafile/chunk_writers.h"

#include "tools/datafile/data_file_writer.h"

namespace {

void CheckBackground(const ChunkContext& context, const BackgroundEntry& background, const std::string& path)
{
    const int32_t entry = background.texturePageEntry;
    if (entry < -1 || entry >= static_cast<int32_t>(context.texturePageLabels.size()))
        throw DataFileError(path + ".texturePageEntry",
                            "texture page entry " + std::to_string(entry) + " names no entry");
    if (background.version < 2)
        return;
    const std::pair<const char*, int32_t> fields[] = {
        {"tileWidth", background.tileWidth},     {"tileHeight", background.tileHeight},
        {"hSeparator", background.hSeparator},   {"vSeparator", background.vSeparator},
        {"tileColumns", background.tileColumns}, {"framesPerTile", background.framesPerTile},
        {"tileCount", background.tileCount}};
    for (const auto& [name, value] : fields)
        if (value < 0)
            throw DataFileError(path + "." + name, "a tile-set field is not negative");
    const int64_t expected = static_cast<int64_t>(background.tileCount) * background.framesPerTile;
    if (static_cast<int64_t>(background.tileIds.size()) != expected)
        throw DataFileError(path + ".tileIds", "a tile set of " + std::to_string(background.tileCount) +
                                                   " tiles of " + std::to_string(background.framesPerTile) +
                                                   " frames has " + std::to_string(expected) + " tile ids, not " +
                                                   std::to_string(background.tileIds.size()));
    for (size_t i = 0; i < background.tileIds.size(); ++i)
        if (background.tileIds[i] < 0 || background.tileIds[i] >= background.tileCount)
            throw DataFileError(Path_Index(path + ".tileIds", i),
                                "tile id " + std::to_string(background.tileIds[i]) + " is not a tile of the set");
}

void PutBackground(ChunkContext& context, const BackgroundEntry& background, const std::string& path)
{
    CheckBackground(context, background, path);
    ByteBuilder& out = context.out;
    out.PutOffset(context.strings.RefOrNone(background.name, path + ".name"));
    out.PutI32(background.flag1 ? 1 : 0);
    out.PutI32(background.flag2 ? 1 : 0);
    out.PutI32(background.prefetch ? 1 : 0);
    out.PutOffset(background.texturePageEntry < 0
                      ? ByteBuilder::kNoLabel
                      : context.texturePageLabels[static_cast<size_t>(background.texturePageEntry)]);
    out.PutI32(background.version);
    if (background.version < 2)
        return;
    for (int32_t field : {background.tileWidth, background.tileHeight, background.hSeparator, background.vSeparator,
                          background.tileColumns, background.framesPerTile, background.tileCount, background.further})
        out.PutI32(field);
    out.PutU64(static_cast<uint64_t>(background.frameLengthMicros));
    for (int32_t id : background.tileIds)
        out.PutI32(id);
}

} // namespace

void Chunk_WriteBGND(ChunkContext& context)
{
    const auto& backgrounds = context.game.backgrounds;
    ByteBuilder& out = context.out;
    out.PutU32(static_cast<uint32_t>(backgrounds.size()));
    std::vector<ByteBuilder::Label> labels;
    for (const auto& background : backgrounds) {
        labels.push_back(background ? out.NewLabel() : ByteBuilder::kNoLabel);
        out.PutOffset(labels.back());
    }
    for (size_t i = 0; i < backgrounds.size(); ++i) {
        if (!backgrounds[i])
            continue;
        out.Align(4);
        out.Bind(labels[i]);
        PutBackground(context, *backgrounds[i], Path_Index("$.backgrounds", i));
    }
}
