// Objects (OBJT): an offset table, then per object its record, physics fields
// and points as the version has them, and its event lists: one list per event
// type, each event with a single action that carries the code index.
#include "tools/datafile/chunk_writers.h"

#include "tools/datafile/data_file_writer.h"

#include <array>

namespace {
// Only the code index at byte 32 of an action record is read.
constexpr size_t kActionWordsBeforeCode = 8;

void PutPhysics(ChunkContext& context, const ObjectPhysics& physics)
{
    ByteBuilder& out = context.out;
    out.PutU32(physics.usesPhysics ? 1 : 0);
    out.PutU32(physics.sensor ? 1 : 0);
    out.PutI32(physics.shape);
    out.PutF32(physics.density);
    out.PutF32(physics.restitution);
    out.PutI32(physics.collisionGroup);
    out.PutF32(physics.linearDamping);
    out.PutF32(physics.angularDamping);
    out.PutU32(static_cast<uint32_t>(physics.points.size()));
    if (context.version >= 9) {
        out.PutF32(physics.friction);
        out.PutU32(physics.awake ? 1 : 0);
        out.PutU32(physics.kinematic ? 1 : 0);
    }
    for (const PhysicsPoint& point : physics.points) {
        out.PutF32(point.x);
        out.PutF32(point.y);
    }
}

void PutEventLists(ChunkContext& context, const ObjectEntry& object, const std::string& path)
{
    ByteBuilder& out = context.out;
    std::array<std::vector<size_t>, kEventTypeCount> byType; // event positions per type
    for (size_t i = 0; i < object.events.size(); ++i) {
        const int32_t type = object.events[i].type;
        if (type < 0 || type >= kEventTypeCount)
            throw DataFileError(Path_Index(path + ".events", i) + ".type",
                                "event type " + std::to_string(type) + " is not 0 to " +
                                    std::to_string(kEventTypeCount - 1));
        byType[static_cast<size_t>(type)].push_back(i);
    }

    std::array<ByteBuilder::Label, kEventTypeCount> lists{};
    out.PutU32(kEventTypeCount);
    for (ByteBuilder::Label& list : lists) {
        list = out.NewLabel();
        out.PutOffset(list);
    }
    for (size_t type = 0; type < byType.size(); ++type) {
        const std::vector<size_t>& events = byType[type];
        std::vector<ByteBuilder::Label> records(events.size());
        out.Bind(lists[type]);
        out.PutU32(static_cast<uint32_t>(events.size()));
        for (ByteBuilder::Label& record : records) {
            record = out.NewLabel();
            out.PutOffset(record);
        }
        for (size_t i = 0; i < events.size(); ++i) {
            const EventEntry& event = object.events[events[i]];
            const std::string eventPath = Path_Index(path + ".events", events[i]);
            const int32_t code = event.code.empty() ? -1 : context.code.Find(event.code, eventPath + ".code");
            const ByteBuilder::Label action = out.NewLabel();
            out.Bind(records[i]);
            out.PutI32(event.number);
            out.PutU32(1); // action count
            out.PutOffset(action);
            out.Bind(action);
            out.PutZeros(4 * kActionWordsBeforeCode);
            out.PutI32(code);
        }
    }
}

void PutObject(ChunkContext& context, const ObjectEntry& object, const std::string& path)
{
    ByteBuilder& out = context.out;
    out.PutOffset(context.strings.RefOrNone(object.name, path + ".name"));
    out.PutI32(object.sprite);
    out.PutU32(object.visible ? 1 : 0);
    out.PutU32(object.managed ? 1 : 0);
    out.PutU32(object.solid ? 1 : 0);
    out.PutI32(object.depth);
    out.PutU32(object.persistent ? 1 : 0);
    out.PutI32(object.parent);
    out.PutI32(object.mask);
    // Below version 6 the format has no physics: the settings are dropped.
    if (context.version >= 6)
        PutPhysics(context, object.physics);
    PutEventLists(context, object, path);
}
} // namespace

void Chunk_WriteOBJT(ChunkContext& context)
{
    const auto& objects = context.game.objects;
    ByteBuilder& out = context.out;
    std::vector<ByteBuilder::Label> records;
    out.PutU32(static_cast<uint32_t>(objects.size()));
    for (const auto& object : objects) {
        records.push_back(object ? out.NewLabel() : ByteBuilder::kNoLabel);
        out.PutOffset(records.back());
    }
    for (size_t i = 0; i < objects.size(); ++i) {
        if (!objects[i])
            continue;
        out.Bind(records[i]);
        PutObject(context, *objects[i], Path_Index("$.objects", i));
    }
}
