#include "engine/world/objects_load.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "engine/vm/compiled_game.h"
#include "engine/datafile/code_chunks.h"
#include "engine/datafile/data_block.h"
#include "engine/datafile/unfilled_allocator.h"
#include "engine/datafile/game_header.h"
#include "engine/vm/code.h"
#include "engine/world/objects.h"

namespace {
constexpr const char* kTag = "OBJT";

// Record sizes before the points or the event lists, by format version.
constexpr size_t kRecordBaseBytes = 36;
constexpr size_t kRecordPhysicsBytes = 72;      // versions 6 to 8
constexpr size_t kRecordPhysicsFullBytes = 84;  // from version 9
constexpr size_t kPhysicsVertexBytes = 8;
constexpr size_t kEventRecordBytes = 12;
constexpr size_t kActionCodeAt = 32;

// One checked record. The name points into the file's block (checked to be
// a zero-ended text there); the events are a range of the chunk's one event
// array.
struct ParsedObject {
    int32_t index;
    size_t recordAt;
    const char* name;
    ObjectRecord record;
    size_t firstEvent;
    size_t eventCount;
};

using EventArray = std::vector<ObjectRecord::Event, UnfilledAllocator<ObjectRecord::Event>>;
using ParsedObjects = std::vector<ParsedObject, UnfilledAllocator<ParsedObject>>;

// Reads one chunk; the first fault is reported and ends the read.
class ObjectChunkReader {
public:
    ObjectChunkReader(const DataBlock& block, uint8_t version, EventArray* events)
        : m_block(block), m_events(events), m_version(version)
    {
    }

    bool Fail(size_t at, const std::string& what)
    {
        GameData_LoadError(kTag, at, what);
        return false;
    }

    template <typename T>
    bool Read(size_t at, T* out)
    {
        return m_block.Read(at, out) || Fail(at, "field outside the file");
    }

    // Whether count items of itemBytes each fit from offset `at` on.
    bool Fits(size_t at, uint64_t count, size_t itemBytes) const
    {
        return at <= m_block.Size() && count <= (m_block.Size() - at) / itemBytes;
    }

    bool ReadRecord(size_t at, ParsedObject* object)
    {
        ObjectRecord& record = object->record;
        uint32_t nameOffset = 0;
        int32_t sprite = -1;
        uint32_t visible = 0, managed = 0, solid = 0, persistent = 0;
        if (!Read(at, &nameOffset) || !Read(at + 4, &sprite) || !Read(at + 8, &visible) || !Read(at + 12, &managed) ||
            !Read(at + 16, &solid) || !Read(at + 20, &record.depth) || !Read(at + 24, &persistent) ||
            !Read(at + 28, &record.parentIndex) || !Read(at + 32, &record.maskIndex))
            return false;
        if (!m_block.ReadStringInPlace(nameOffset, &object->name))
            return Fail(at, "string offset " + std::to_string(nameOffset) + " outside the file");
        // Bit 31 is a marker only when bits 28 to 30 are clear.
        const uint32_t spriteBits = static_cast<uint32_t>(sprite);
        record.spriteIndex = (spriteBits & 0x70000000u) == 0 ? static_cast<int32_t>(spriteBits & 0x7FFFFFFFu) : sprite;
        record.visible = visible != 0;
        record.managed = managed != 0;
        record.solid = solid != 0;
        record.persistent = persistent != 0;

        size_t eventsAt = at + kRecordBaseBytes;
        if (m_version >= 6) {
            uint32_t usesPhysics = 0, sensor = 0;
            int32_t pointCount = 0;
            if (!Read(at + 36, &usesPhysics) || !Read(at + 40, &sensor) || !Read(at + 44, &record.shape) ||
                !Read(at + 48, &record.density) || !Read(at + 52, &record.restitution) ||
                !Read(at + 56, &record.collisionGroup) || !Read(at + 60, &record.linearDamping) ||
                !Read(at + 64, &record.angularDamping) || !Read(at + 68, &pointCount))
                return false;
            record.usesPhysics = usesPhysics != 0;
            record.sensor = sensor != 0;
            size_t pointsAt = at + kRecordPhysicsBytes;
            if (m_version >= 9) {
                uint32_t awake = 0, kinematic = 0;
                if (!Read(at + 72, &record.friction) || !Read(at + 76, &awake) || !Read(at + 80, &kinematic))
                    return false;
                record.awake = awake != 0;
                record.kinematic = kinematic != 0;
                pointsAt = at + kRecordPhysicsFullBytes;
            } else {
                record.friction = 0.2f;
                record.awake = true;
                record.kinematic = false;
            }
            if (pointCount < 0 || !Fits(pointsAt, static_cast<uint64_t>(pointCount), kPhysicsVertexBytes))
                return Fail(at + 68, "physics point count " + std::to_string(pointCount) + " runs past the file");
            record.points.resize(static_cast<size_t>(pointCount));
            for (size_t p = 0; p < record.points.size(); ++p) {
                Read(pointsAt + p * kPhysicsVertexBytes, &record.points[p].x);
                Read(pointsAt + p * kPhysicsVertexBytes + 4, &record.points[p].y);
            }
            eventsAt = pointsAt + record.points.size() * kPhysicsVertexBytes;
        }
        return ReadEventLists(eventsAt, object);
    }

    bool ReadEventLists(size_t at, ParsedObject* object)
    {
        object->firstEvent = m_events->size();
        object->eventCount = 0;
        uint32_t typeCount = 0;
        if (!Read(at, &typeCount))
            return false;
        if (!Fits(at + 4, typeCount, 4))
            return Fail(at, "event type count " + std::to_string(typeCount) + " runs past the file");
        for (uint32_t type = 0; type < typeCount; ++type) {
            const size_t listField = at + 4 + 4 * static_cast<size_t>(type);
            uint32_t listAt = 0;
            Read(listField, &listAt);
            if (listAt == 0)
                continue;
            uint32_t eventCount = 0;
            if (!m_block.Read(listAt, &eventCount))
                return Fail(listField, "event list offset " + std::to_string(listAt) + " outside the file");
            if (!Fits(static_cast<size_t>(listAt) + 4, eventCount, 4))
                return Fail(listAt, "event count " + std::to_string(eventCount) + " runs past the file");
            for (uint32_t e = 0; e < eventCount; ++e) {
                const size_t eventField = static_cast<size_t>(listAt) + 4 + 4 * static_cast<size_t>(e);
                uint32_t eventAt = 0;
                Read(eventField, &eventAt);
                if (eventAt == 0)
                    continue;
                if (!m_block.Contains(eventAt, kEventRecordBytes))
                    return Fail(eventField, "event record offset " + std::to_string(eventAt) + " outside the file");
                ObjectRecord::Event event{static_cast<int32_t>(type), 0, -1};
                uint32_t actionAt = 0;
                Read(eventAt, &event.number);
                Read(static_cast<size_t>(eventAt) + 8, &actionAt);
                if (actionAt != 0 && !ReadCodeIndex(static_cast<size_t>(eventAt) + 8, actionAt, &event.codeIndex))
                    return false;
                m_events->push_back(event);
                ++object->eventCount;
            }
        }
        return true;
    }

    // The first action's code index, checked against the compiled table.
    bool ReadCodeIndex(size_t actionField, uint32_t actionAt, int32_t* codeIndex)
    {
        if (!m_block.Contains(actionAt, kActionCodeAt + 4))
            return Fail(actionField, "action record offset " + std::to_string(actionAt) + " outside the file");
        const size_t codeAt = static_cast<size_t>(actionAt) + kActionCodeAt;
        Read(codeAt, codeIndex);
        if (*codeIndex == -1)
            return true;
        const int32_t tableSize = g_CompiledGame != nullptr && g_CompiledGame->codeTable != nullptr
                                      ? g_CompiledGame->codeCount
                                      : 0;
        if (*codeIndex < 0 || *codeIndex >= tableSize)
            return Fail(codeAt, "code index " + std::to_string(*codeIndex) + " outside the code table (" +
                                    std::to_string(tableSize) + " entries)");
        // A script's entry run as an event would be called with the wrong
        // arguments. (Only a script-shaped name is a fault here: the message
        // is made only then.)
        if (Code_IndexIsScriptShaped(*codeIndex))
            return Fail(codeAt, CompiledCode_ShapeFault(*codeIndex, CodeUse::Event));
        return true;
    }

private:
    const DataBlock& m_block;
    EventArray* m_events;
    uint8_t m_version;
};

// A parent chain that comes back on itself would make every ancestor walk
// endless. The relation checked is the widest one the walks follow: a parent
// index that names a loaded object. The walk reads compact arrays by object
// index (the parent index, whether a record was loaded there), not the
// parsed records, which lie far apart in memory.
bool CheckParentCycles(ObjectChunkReader& reader, const ParsedObjects& objects,
                       const std::vector<int32_t>& parentOf, const std::vector<uint8_t>& loaded)
{
    constexpr int32_t kNone = -1;
    const size_t slotCount = parentOf.size();
    auto parentSlot = [&](size_t at) {
        const int32_t parent = parentOf[at];
        return parent >= 0 && static_cast<size_t>(parent) < slotCount && loaded[static_cast<size_t>(parent)] != 0
                   ? parent
                   : kNone;
    };

    enum : uint8_t { kUnseen, kOnPath, kDone };
    std::vector<uint8_t> state(slotCount, kUnseen);
    std::vector<size_t> path;
    for (size_t start = 0; start < slotCount; ++start) {
        if (loaded[start] == 0)
            continue;
        path.clear();
        int32_t at = static_cast<int32_t>(start);
        while (at != kNone && state[static_cast<size_t>(at)] == kUnseen) {
            state[static_cast<size_t>(at)] = kOnPath;
            path.push_back(static_cast<size_t>(at));
            at = parentSlot(static_cast<size_t>(at));
        }
        if (at != kNone && state[static_cast<size_t>(at)] == kOnPath) {
            const auto object = std::find_if(objects.begin(), objects.end(),
                                             [&](const ParsedObject& parsed) { return parsed.index == at; });
            return reader.Fail(object->recordAt + 28,
                               "object " + std::to_string(at) + " is its own ancestor (parent cycle)");
        }
        for (size_t slot : path)
            state[slot] = kDone;
    }
    return true;
}
} // namespace

bool OBJT_Load(const DataBlock& block, size_t payload, uint32_t size)
{
    ObjectTable_Create();
    EventArray events;
    ObjectChunkReader reader(block, g_GameHeader.version, &events);
    uint32_t count = 0;
    if (size < 4 || !block.Read(payload, &count))
        return reader.Fail(payload, "object count outside the chunk");
    if (count > (size - 4) / 4)
        return reader.Fail(payload, "object count " + std::to_string(count) + " runs past the chunk");
    // The internal object takes index N, which must stay a valid index.
    if (count >= 0x7FFFFFFFu)
        return reader.Fail(payload, "object count " + std::to_string(count) + " too large");

    // Filled by push_back only: their storage needs no zero fill.
    ParsedObjects objects;
    objects.reserve(count);
    // By object index, for the cycle check.
    std::vector<int32_t> parentOf(count, -1);
    std::vector<uint8_t> loaded(count, 0);
    // A guess of a few events per object spares most of the array's regrowth.
    events.reserve(static_cast<size_t>(count) * 2);
    for (uint32_t i = 0; i < count; ++i) {
        const size_t field = payload + 4 + 4 * static_cast<size_t>(i);
        uint32_t recordAt = 0;
        block.Read(field, &recordAt);
        if (recordAt == 0)
            continue;
        if (!block.Contains(recordAt, kRecordBaseBytes))
            return reader.Fail(field, "object record offset " + std::to_string(recordAt) + " outside the file");
        ParsedObject object{static_cast<int32_t>(i), recordAt, nullptr, {}, 0, 0};
        if (!reader.ReadRecord(recordAt, &object))
            return false;
        parentOf[i] = object.record.parentIndex;
        loaded[i] = 1;
        objects.push_back(std::move(object));
    }
    if (!CheckParentCycles(reader, objects, parentOf, loaded))
        return false;

    // Everything is checked: build the table.
    g_ObjectCount = static_cast<int32_t>(count);
    for (const ParsedObject& parsed : objects) {
        CObject* object = ObjectTable_Make(parsed.index, objects.size());
        object->LoadFromRecord(parsed.record, events.data() + parsed.firstEvent, parsed.eventCount);
        object->SetName(parsed.name);
    }
    Object_LinkParentsAndMergeEvents();
    Object_AddInternalObject(static_cast<int32_t>(count));
    return true;
}
