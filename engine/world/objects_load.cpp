#include "engine/world/objects_load.h"

#include <algorithm>
#include <climits>
#include <cstddef>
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

// One checked record, a plain value (nothing to destroy, made in place in
// the array of records). The name points into the file's block (checked to
// be a zero-ended text there); the points and the events are ranges of the
// chunk's one point array and one event array.
struct ParsedObject {
    int32_t index;
    size_t recordAt;
    const char* name;
    ObjectSettings settings;
    size_t firstPoint;
    size_t pointCount;
    size_t firstEvent;
    size_t eventCount;
};

using EventArray = std::vector<ObjectRecord::Event, UnfilledAllocator<ObjectRecord::Event>>;
using PointArray = std::vector<PhysicsVertex, UnfilledAllocator<PhysicsVertex>>;
using ParsedObjects = std::vector<ParsedObject, UnfilledAllocator<ParsedObject>>;

// Reads one chunk; the first fault is reported and ends the read.
class ObjectChunkReader {
public:
    ObjectChunkReader(const DataBlock& block, uint8_t version, EventArray* events, PointArray* points)
        : m_block(block), m_events(events), m_points(points), m_version(version)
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

    // Fails at the first 4-byte field from `first` on that runs past the
    // file, as reading them one by one would, unless [first, end) fits.
    bool CheckFields(size_t first, size_t end)
    {
        if (m_block.Contains(first, end - first))
            return true;
        size_t field = first;
        while (m_block.Contains(field, 4))
            field += 4;
        return Fail(field, "field outside the file");
    }

    // The record's first kRecordBaseBytes are checked by the caller; every
    // other span is checked once, then its fields are read unchecked.
    bool ReadRecord(size_t at, ParsedObject* object)
    {
        KAVO_ASSERT(m_block.Contains(at, kRecordBaseBytes));
        ObjectSettings& record = object->settings;
        object->firstPoint = m_points->size();
        object->pointCount = 0;
        const uint32_t nameOffset = m_block.At<uint32_t>(at);
        const int32_t sprite = m_block.At<int32_t>(at + 4);
        record.depth = m_block.At<int32_t>(at + 20);
        record.parentIndex = m_block.At<int32_t>(at + 28);
        record.maskIndex = m_block.At<int32_t>(at + 32);
        if (!m_block.ReadStringInPlace(nameOffset, &object->name))
            return Fail(at, "string offset " + std::to_string(nameOffset) + " outside the file");
        // Bit 31 is a marker only when bits 28 to 30 are clear.
        const uint32_t spriteBits = static_cast<uint32_t>(sprite);
        record.spriteIndex = (spriteBits & 0x70000000u) == 0 ? static_cast<int32_t>(spriteBits & 0x7FFFFFFFu) : sprite;
        record.visible = m_block.At<uint32_t>(at + 8) != 0;
        record.managed = m_block.At<uint32_t>(at + 12) != 0;
        record.solid = m_block.At<uint32_t>(at + 16) != 0;
        record.persistent = m_block.At<uint32_t>(at + 24) != 0;

        size_t eventsAt = at + kRecordBaseBytes;
        if (m_version >= 6) {
            const size_t pointsAt = at + (m_version >= 9 ? kRecordPhysicsFullBytes : kRecordPhysicsBytes);
            if (!CheckFields(at + kRecordBaseBytes, pointsAt))
                return false;
            record.usesPhysics = m_block.At<uint32_t>(at + 36) != 0;
            record.sensor = m_block.At<uint32_t>(at + 40) != 0;
            record.shape = m_block.At<int32_t>(at + 44);
            record.density = m_block.At<float>(at + 48);
            record.restitution = m_block.At<float>(at + 52);
            record.collisionGroup = m_block.At<int32_t>(at + 56);
            record.linearDamping = m_block.At<float>(at + 60);
            record.angularDamping = m_block.At<float>(at + 64);
            const int32_t pointCount = m_block.At<int32_t>(at + 68);
            if (m_version >= 9) {
                record.friction = m_block.At<float>(at + 72);
                record.awake = m_block.At<uint32_t>(at + 76) != 0;
                record.kinematic = m_block.At<uint32_t>(at + 80) != 0;
            } else {
                record.friction = 0.2f;
                record.awake = true;
                record.kinematic = false;
            }
            if (pointCount < 0 || !Fits(pointsAt, static_cast<uint64_t>(pointCount), kPhysicsVertexBytes))
                return Fail(at + 68, "physics point count " + std::to_string(pointCount) + " runs past the file");
            object->pointCount = static_cast<size_t>(pointCount);
            for (size_t p = 0; p < object->pointCount; ++p) {
                m_points->push_back(PhysicsVertex{m_block.At<float>(pointsAt + p * kPhysicsVertexBytes),
                                                  m_block.At<float>(pointsAt + p * kPhysicsVertexBytes + 4)});
            }
            eventsAt = pointsAt + object->pointCount * kPhysicsVertexBytes;
        }
        return ReadEventLists(eventsAt, object);
    }

    bool ReadEventLists(size_t at, ParsedObject* object)
    {
        object->firstEvent = m_events->size();
        object->eventCount = 0;
        // A copy the loop can keep in registers: the event array's growth
        // cannot change it.
        const DataBlock block = m_block;
        uint32_t typeCount = 0;
        if (!Read(at, &typeCount))
            return false;
        if (!Fits(at + 4, typeCount, 4))
            return Fail(at, "event type count " + std::to_string(typeCount) + " runs past the file");
        for (uint32_t type = 0; type < typeCount; ++type) {
            const size_t listField = at + 4 + 4 * static_cast<size_t>(type);
            const uint32_t listAt = block.At<uint32_t>(listField);
            if (listAt == 0)
                continue;
            uint32_t eventCount = 0;
            if (!block.Read(listAt, &eventCount))
                return Fail(listField, "event list offset " + std::to_string(listAt) + " outside the file");
            if (!Fits(static_cast<size_t>(listAt) + 4, eventCount, 4))
                return Fail(listAt, "event count " + std::to_string(eventCount) + " runs past the file");
            for (uint32_t e = 0; e < eventCount; ++e) {
                const size_t eventField = static_cast<size_t>(listAt) + 4 + 4 * static_cast<size_t>(e);
                const uint32_t eventAt = block.At<uint32_t>(eventField);
                if (eventAt == 0)
                    continue;
                if (!block.Contains(eventAt, kEventRecordBytes))
                    return Fail(eventField, "event record offset " + std::to_string(eventAt) + " outside the file");
                ObjectRecord::Event event{static_cast<int32_t>(type), block.At<int32_t>(eventAt), -1};
                const uint32_t actionAt = block.At<uint32_t>(static_cast<size_t>(eventAt) + 8);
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
        *codeIndex = m_block.At<int32_t>(codeAt);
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
    PointArray* m_points;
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
    PointArray points;
    ObjectChunkReader reader(block, g_GameHeader.version, &events, &points);
    uint32_t count = 0;
    if (size < 4 || !block.Read(payload, &count))
        return reader.Fail(payload, "object count outside the chunk");
    if (count > (size - 4) / 4)
        return reader.Fail(payload, "object count " + std::to_string(count) + " runs past the chunk");
    // The internal object takes index N, which must stay a valid index.
    if (count >= 0x7FFFFFFFu)
        return reader.Fail(payload, "object count " + std::to_string(count) + " too large");

    // Filled in place only: their storage needs no zero fill.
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
        ParsedObject& object = objects.emplace_back();
        object.index = static_cast<int32_t>(i);
        object.recordAt = recordAt;
        object.name = nullptr;
        if (!reader.ReadRecord(recordAt, &object))
            return false;
        parentOf[i] = object.settings.parentIndex;
        loaded[i] = 1;
    }
    if (!CheckParentCycles(reader, objects, parentOf, loaded))
        return false;

    // Everything is checked: build the table. Each event with code makes a
    // code object: the code table grows once for all of them.
    const auto withCode = std::count_if(events.begin(), events.end(),
                                        [](const ObjectRecord::Event& event) { return event.codeIndex != -1; });
    Code_Reserve(static_cast<int32_t>(std::min<std::ptrdiff_t>(withCode, INT32_MAX)));
    g_ObjectCount = static_cast<int32_t>(count);
    for (const ParsedObject& parsed : objects) {
        // The internal object is filed after them, under index count.
        CObject* object = ObjectTable_Make(parsed.index, static_cast<size_t>(count) + 1);
        object->LoadFromRecord(parsed.settings, points.data() + parsed.firstPoint, parsed.pointCount,
                               events.data() + parsed.firstEvent, parsed.eventCount);
        object->SetName(parsed.name);
    }
    Object_LinkParentsAndMergeEvents();
    Object_AddInternalObject(static_cast<int32_t>(count));
    return true;
}
