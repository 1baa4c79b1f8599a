// Rooms (ROOM): an offset table (0 for an empty slot), then per room its
// record and, behind it, its background, view, instance and tile lists, each
// a count and record offsets followed by the fixed-size records, then its
// layer list (format level 2 and up).
#include "tools/datafile/chunk_writers.h"

#include "tools/datafile/data_file_writer.h"
#include "tools/datafile/record_list.h"
#include "tools/datafile/room_layer_writer.h"

namespace {
// The four words between the physics flag and the gravity.
constexpr size_t kUnreadWords = 4;

int32_t CodeOrNone(ChunkContext& context, const std::string& name, const std::string& path)
{
    return name.empty() ? -1 : context.code.Find(name, path);
}

void PutRoom(ChunkContext& context, const RoomEntry& room, const std::string& path)
{
    ByteBuilder& out = context.out;
    if (room.formatLevel < 0 || room.formatLevel > 0x7FFF)
        throw DataFileError(path + ".formatLevel",
                            "the format level is 0 to 32767, not " + std::to_string(room.formatLevel));
    const ByteBuilder::Label backgrounds = out.NewLabel();
    const ByteBuilder::Label views = out.NewLabel();
    const ByteBuilder::Label instances = out.NewLabel();
    const ByteBuilder::Label tiles = out.NewLabel();
    out.PutOffset(context.strings.RefOrNone(room.name, path + ".name"));
    out.PutOffset(context.strings.RefOrNone(room.caption, path + ".caption"));
    out.PutI32(room.width);
    out.PutI32(room.height);
    out.PutI32(room.speed);
    out.PutU32(room.persistent ? 1 : 0);
    out.PutU32(room.colour);
    out.PutU32(room.showColour ? 1 : 0);
    out.PutI32(CodeOrNone(context, room.creationCode, path + ".creationCode"));
    uint32_t flags = static_cast<uint32_t>(room.formatLevel) << 16;
    flags |= room.enableViews ? 1u : 0u;
    flags |= room.clearViewportBackground ? 2u : 0u;
    flags |= room.clearDisplayBuffer ? 0u : 4u;
    out.PutU32(flags);
    out.PutOffset(backgrounds);
    out.PutOffset(views);
    out.PutOffset(instances);
    out.PutOffset(tiles);
    out.PutU32(room.physicsWorld ? 1 : 0);
    out.PutZeros(4 * kUnreadWords);
    out.PutF32(room.gravityX);
    out.PutF32(room.gravityY);
    out.PutF32(room.pixelsToMeters);
    if (room.formatLevel < 2 && !room.layers.empty())
        throw DataFileError(path + ".layers", "layers need format level 2 or higher");
    const ByteBuilder::Label layers = room.layers.empty() ? ByteBuilder::kNoLabel : out.NewLabel();
    // Sequences: an empty list until the description has them.
    if (room.formatLevel >= 2)
        out.PutOffset(layers);
    if (room.formatLevel >= 3)
        out.PutU32(0);

    PutRecordList(out, backgrounds, room.backgrounds, [&](const RoomBackgroundEntry& b, size_t) {
        out.PutU32(b.visible ? 1 : 0);
        out.PutU32(b.foreground ? 1 : 0);
        out.PutI32(b.background);
        out.PutI32(b.x);
        out.PutI32(b.y);
        out.PutU32(b.htiled ? 1 : 0);
        out.PutU32(b.vtiled ? 1 : 0);
        out.PutI32(b.hspeed);
        out.PutI32(b.vspeed);
        out.PutU32(b.stretch ? 1 : 0);
    });
    PutRecordList(out, views, room.views, [&](const RoomViewEntry& v, size_t) {
        out.PutU32(v.visible ? 1 : 0);
        for (int32_t value : {v.xview, v.yview, v.wview, v.hview, v.xport, v.yport, v.wport, v.hport, v.hborder,
                              v.vborder, v.hspeed, v.vspeed, v.object})
            out.PutI32(value);
    });
    PutRecordList(out, instances, room.instances, [&](const RoomInstanceEntry& instance, size_t i) {
        const std::string at = Path_Index(path + ".instances", i);
        out.PutI32(instance.x);
        out.PutI32(instance.y);
        out.PutI32(instance.object);
        out.PutI32(instance.id);
        out.PutI32(CodeOrNone(context, instance.creationCode, at + ".creationCode"));
        out.PutF32(instance.xscale);
        out.PutF32(instance.yscale);
        out.PutF32(instance.imageSpeed);
        out.PutI32(instance.imageIndex);
        out.PutU32(instance.colour);
        out.PutF32(instance.angle);
        out.PutI32(CodeOrNone(context, instance.preCreationCode, at + ".preCreationCode"));
    });
    PutRecordList(out, tiles, room.tiles, [&](const RoomTileEntry& t, size_t) {
        for (int32_t value : {t.x, t.y, t.background, t.left, t.top, t.width, t.height, t.depth, t.id})
            out.PutI32(value);
        out.PutF32(t.xscale);
        out.PutF32(t.yscale);
        out.PutU32(t.colour);
    });
    if (!room.layers.empty())
        RoomLayers_WriteList(context, layers, room.layers, path + ".layers");
}
} // namespace

void Chunk_WriteROOM(ChunkContext& context)
{
    const auto& rooms = context.game.rooms;
    ByteBuilder& out = context.out;
    std::vector<ByteBuilder::Label> records;
    out.PutU32(static_cast<uint32_t>(rooms.size()));
    for (const auto& room : rooms) {
        records.push_back(room ? out.NewLabel() : ByteBuilder::kNoLabel);
        out.PutOffset(records.back());
    }
    for (size_t i = 0; i < rooms.size(); ++i) {
        if (!rooms[i])
            continue;
        out.Bind(records[i]);
        PutRoom(context, *rooms[i], Path_Index("$.rooms", i));
    }
}
