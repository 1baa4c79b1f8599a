#include "tools/datafile/room_layer_writer.h"

#include "tools/datafile/data_file_writer.h"
#include "tools/datafile/record_list.h"
#include "tools/datafile/tile_run_encoder.h"

namespace {

void PutPlacedAsset(ChunkContext& context, const RoomLayerSpriteEntry& s, const std::string& path)
{
    ByteBuilder& out = context.out;
    out.PutOffset(context.strings.RefOrNone(s.name, path + ".name"));
    out.PutI32(s.index);
    out.PutI32(s.x);
    out.PutI32(s.y);
    out.PutF32(s.xscale);
    out.PutF32(s.yscale);
    out.PutU32(s.colour);
    out.PutF32(s.speed);
    out.PutI32(s.speedType);
    out.PutF32(s.frame);
    out.PutF32(s.angle);
}

void PutBackgroundLayer(ByteBuilder& out, const RoomLayerBackgroundEntry& b)
{
    out.PutU32(b.visible ? 1 : 0);
    out.PutU32(b.foreground ? 1 : 0);
    out.PutI32(b.sprite);
    out.PutU32(b.htiled ? 1 : 0);
    out.PutU32(b.vtiled ? 1 : 0);
    out.PutU32(b.stretch ? 1 : 0);
    out.PutU32(b.colour);
    out.PutF32(b.imageIndex);
    out.PutF32(b.imageSpeed);
    out.PutI32(b.speedType);
}

void PutTileMap(ByteBuilder& out, const RoomLayerTileMapEntry& map, const std::string& path)
{
    out.PutI32(map.tileSet);
    out.PutI32(map.width);
    out.PutI32(map.height);
    if (!map.encoded.empty()) {
        out.PutBytes(map.encoded.data(), map.encoded.size());
    } else {
        const int64_t cells = static_cast<int64_t>(map.width) * map.height;
        if (map.width < 0 || map.height < 0 || static_cast<int64_t>(map.tiles.size()) != cells)
            throw DataFileError(path + ".tiles", "a " + std::to_string(map.width) + " x " +
                                                     std::to_string(map.height) + " tile map needs " +
                                                     std::to_string(cells) + " tile words, not " +
                                                     std::to_string(map.tiles.size()));
        const std::vector<uint8_t> runs = TileRuns_Encode(map.tiles);
        out.PutBytes(runs.data(), runs.size());
    }
    out.Align(4);
}

void PutAssetLists(ChunkContext& context, const RoomLayerEntry& layer, const std::string& path)
{
    ByteBuilder& out = context.out;
    const ByteBuilder::Label tiles = out.NewLabel();
    const ByteBuilder::Label sprites = out.NewLabel();
    const ByteBuilder::Label sequences = out.NewLabel();
    const ByteBuilder::Label particles = out.NewLabel();
    for (ByteBuilder::Label list : {tiles, sprites, sequences, particles})
        out.PutOffset(list);
    PutRecordList(out, tiles, layer.tiles, [&](const RoomLayerTileEntry& t, size_t) {
        for (int32_t value : {t.x, t.y, t.sprite, t.sourceX, t.sourceY, t.width, t.height, t.depth, t.id})
            out.PutI32(value);
        out.PutF32(t.xscale);
        out.PutF32(t.yscale);
        out.PutU32(t.colour);
    });
    PutRecordList(out, sprites, layer.sprites, [&](const RoomLayerSpriteEntry& s, size_t i) {
        PutPlacedAsset(context, s, Path_Index(path + ".sprites", i));
    });
    PutRecordList(out, sequences, layer.sequences, [&](const RoomLayerSpriteEntry& s, size_t i) {
        PutPlacedAsset(context, s, Path_Index(path + ".sequences", i));
    });
    PutRecordList(out, particles, layer.particles, [&](const RoomLayerParticleEntry& p, size_t i) {
        out.PutOffset(context.strings.RefOrNone(p.name, Path_Index(path + ".particles", i) + ".name"));
        out.PutI32(p.index);
        out.PutI32(p.x);
        out.PutI32(p.y);
        out.PutF32(p.xscale);
        out.PutF32(p.yscale);
        out.PutU32(p.colour);
        out.PutF32(p.angle);
    });
}

void PutLayer(ChunkContext& context, const RoomLayerEntry& layer, const std::string& path)
{
    ByteBuilder& out = context.out;
    out.PutOffset(context.strings.RefOrNone(layer.name, path + ".name"));
    out.PutI32(layer.id);
    out.PutI32(layer.type);
    out.PutI32(layer.depth);
    out.PutF32(layer.x);
    out.PutF32(layer.y);
    out.PutF32(layer.hspeed);
    out.PutF32(layer.vspeed);
    out.PutU32(layer.visible ? 1 : 0);
    out.PutU32(layer.fxEnabled ? 1 : 0);
    out.PutOffset(context.strings.RefOrNone(layer.effectType, path + ".effectType"));
    out.PutU32(static_cast<uint32_t>(layer.properties.size()));
    for (size_t i = 0; i < layer.properties.size(); ++i) {
        const RoomLayerEffectProperty& property = layer.properties[i];
        const std::string at = Path_Index(path + ".properties", i);
        out.PutI32(property.type);
        out.PutOffset(context.strings.RefOrNone(property.name, at + ".name"));
        out.PutOffset(context.strings.RefOrNone(property.value, at + ".value"));
    }
    switch (static_cast<RoomLayerType>(layer.type)) {
    case RoomLayerType::Background:
        PutBackgroundLayer(out, layer.background);
        break;
    case RoomLayerType::Instances:
        out.PutU32(static_cast<uint32_t>(layer.instances.size()));
        for (int32_t id : layer.instances)
            out.PutI32(id);
        break;
    case RoomLayerType::Assets:
        PutAssetLists(context, layer, path);
        break;
    case RoomLayerType::TileMap:
        PutTileMap(out, layer.tileMap, path + ".tileMap");
        break;
    case RoomLayerType::Effect:
    default:
        break;
    }
}
} // namespace

void RoomLayers_WriteList(ChunkContext& context, ByteBuilder::Label list, const std::vector<RoomLayerEntry>& layers,
                          const std::string& path)
{
    PutRecordList(context.out, list, layers, [&](const RoomLayerEntry& layer, size_t i) {
        PutLayer(context, layer, Path_Index(path, i));
    });
}
