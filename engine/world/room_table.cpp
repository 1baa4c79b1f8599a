#include "engine/world/room_table.h"
#include "engine/world/room_hooks.h"
#include "engine/world/room_layer_data.h"

#include "engine/runtime/conversions.h"

#include "engine/vm/compiled_game.h"
#include "engine/datafile/code_chunks.h"
#include "engine/datafile/data_block.h"
#include "engine/datafile/game_file.h"
#include "engine/datafile/game_header.h"
#include "engine/world/objects.h"
#include "engine/world/room.h"
#include "engine/world/instance.h"
#include "engine/vm/code.h"

#include <algorithm>
#include <cstring>

std::vector<std::unique_ptr<CRoom>> g_RoomDefs;
std::vector<std::string> g_RoomNames;
std::vector<int32_t> g_RoomOrder;
std::vector<std::unique_ptr<CRoom>> g_RunRooms;

namespace {
constexpr const char* kTag = "ROOM";
constexpr uint32_t kBackgroundRecordBytes = 40;
constexpr uint32_t kViewRecordBytes = 56;
constexpr uint32_t kInstanceRecordBytes = 48;
constexpr uint32_t kTileRecordBytes = 48;
constexpr size_t kLayerListField = 0x58;
constexpr size_t kSequenceListField = 0x5C;
constexpr const char* kUndefinedName = "<undefined>";

// Reads the fields of one record; the first fault is reported once and
// every later read answers zero.
struct RecordReader {
    const DataBlock& block;
    bool ok = true;

    template <typename T>
    T Field(size_t at)
    {
        T value{};
        if (ok && !block.Read(at, &value))
            Fail(at, "field outside the file");
        return value;
    }
    void Fail(size_t at, const std::string& what)
    {
        if (ok)
            GameData_LoadError(kTag, at, what);
        ok = false;
    }
    // A list: a count and that many record offsets, each record `bytes`
    // long and inside the file. Answers the record offsets.
    std::vector<uint32_t> List(size_t field, uint32_t bytes)
    {
        std::vector<uint32_t> records;
        const uint32_t list = Field<uint32_t>(field);
        if (!ok || list == 0)
            return records;
        const uint32_t count = Field<uint32_t>(list);
        if (!ok)
            return records;
        if (!block.Contains(static_cast<size_t>(list) + 4, static_cast<size_t>(count) * 4)) {
            Fail(list, "list count " + std::to_string(count) + " runs past the file");
            return records;
        }
        records.reserve(count);
        for (uint32_t i = 0; i < count; ++i) {
            const size_t at = static_cast<size_t>(list) + 4 + 4 * static_cast<size_t>(i);
            const uint32_t record = Field<uint32_t>(at);
            if (!ok)
                break;
            if (record == 0 || !block.Contains(record, bytes)) {
                Fail(at, "record offset " + std::to_string(record) + " outside the file");
                break;
            }
            records.push_back(record);
        }
        return records;
    }
    // A code id of the record at `at`: -1 for none, else an entry of the
    // compiled code table; answers its position in the code table.
    int32_t CodePosition(size_t at)
    {
        const int32_t id = Field<int32_t>(at);
        if (!ok)
            return -1;
        if (id == -1)
            return Code_Add(-1, 0);
        if (const std::string fault = CompiledCode_ShapeFault(id, CodeUse::CreationCode); !fault.empty()) {
            Fail(at, fault);
            return -1;
        }
        return Code_Add(id, 0);
    }
};

// The payload offset of the first chunk with this tag, or 0.
size_t FindChunkPayload(const DataBlock& block, const char* tag)
{
    size_t offset = 8;
    uint32_t size = 0;
    while (block.Contains(offset, 8) && block.Read(offset + 4, &size)) {
        if (std::memcmp(block.Bytes() + offset, tag, 4) == 0)
            return offset + 8;
        offset += 8 + static_cast<size_t>(size);
    }
    return 0;
}

// Every room-order entry must name a defined room.
bool CheckRoomOrder(const DataBlock& block)
{
    for (size_t i = 0; i < g_RoomOrder.size(); ++i) {
        const int32_t room = g_RoomOrder[i];
        if (Room_Exists(room))
            continue;
        const size_t header = FindChunkPayload(block, "GEN8");
        const size_t at = header + GEN8_RoomOrderOffset(g_GameHeader.version) + 4 + 4 * i;
        GameData_LoadError("GEN8", at,
                           "room order entry " + std::to_string(i) + " names room " + std::to_string(room) +
                               ", which is not defined");
        return false;
    }
    return true;
}

void ClearDefinitions()
{
    g_RoomDefs.clear();
    g_RoomNames.clear();
}
} // namespace

// ---------------------------------------------------------------------------
// Loading

bool CRoom::LoadFromRecord(const DataBlock& block, uint32_t record)
{
    Clear();
    RecordReader reader{block};
    const size_t base = record;
    std::string text;
    const uint32_t nameAt = reader.Field<uint32_t>(base + 0x00);
    if (reader.ok && !block.ReadString(nameAt, &text))
        reader.Fail(base + 0x00, "string offset " + std::to_string(nameAt) + " outside the file");
    m_name = text;
    const uint32_t captionAt = reader.Field<uint32_t>(base + 0x04);
    if (reader.ok && !block.ReadString(captionAt, &text))
        reader.Fail(base + 0x04, "string offset " + std::to_string(captionAt) + " outside the file");
    m_caption = captionAt != 0 ? text : std::string();
    m_width = reader.Field<int32_t>(base + 0x08);
    m_height = reader.Field<int32_t>(base + 0x0C);
    m_speed = reader.Field<int32_t>(base + 0x10);
    m_persistent = reader.Field<uint32_t>(base + 0x14) != 0;
    m_colour = reader.Field<uint32_t>(base + 0x18);
    m_showColour = reader.Field<uint32_t>(base + 0x1C) != 0;
    auto kept = std::make_shared<RoomRecord>();
    kept->speed = m_speed;
    if (g_CompiledGame != nullptr || g_GameData.hasCode) {
        const int32_t position = reader.CodePosition(base + 0x20);
        m_hasCreationCodeText = true;
        m_pCreationCode = Code_GetByIndex(position);
    }
    const uint32_t flags = reader.Field<uint32_t>(base + 0x24);
    m_enableViews = (flags & 1u) != 0;
    m_clearViewportBackground = (flags & 2u) != 0;
    m_clearDisplayBuffer = (flags & 4u) == 0;
    const int32_t level = static_cast<int16_t>(flags >> 16);
    kept->formatLevel = level;

    m_physicsWorld = false;
    const uint32_t physics = reader.Field<uint32_t>(base + 0x38);
    const float gravityX = reader.Field<float>(base + 0x4C);
    const float gravityY = reader.Field<float>(base + 0x50);
    const float pixToMeters = reader.Field<float>(base + 0x54);
    if (g_GameHeader.version >= 6) {
        // The world itself comes with physics; the settings are kept.
        m_physicsWorld = physics != 0;
        // A file may hold any float here; out of range truncates safely.
        m_physicsGravityX = Real_TruncateToInt32(gravityX);
        m_physicsGravityY = Real_TruncateToInt32(gravityY);
        m_physicsPixToMeters = pixToMeters;
    }

    const std::vector<uint32_t> backgrounds = reader.List(base + 0x28, kBackgroundRecordBytes);
    for (size_t i = 0; reader.ok && i < backgrounds.size() && i < kRoomBackgroundCount; ++i) {
        const size_t at = backgrounds[i];
        RoomBackground& background = m_backgrounds[i];
        background.visible = reader.Field<uint32_t>(at + 0) != 0;
        background.foreground = reader.Field<uint32_t>(at + 4) != 0;
        background.index = reader.Field<int32_t>(at + 8);
        background.x = static_cast<float>(reader.Field<int32_t>(at + 12));
        background.y = static_cast<float>(reader.Field<int32_t>(at + 16));
        background.htiled = reader.Field<uint32_t>(at + 20) != 0;
        background.vtiled = reader.Field<uint32_t>(at + 24) != 0;
        background.hspeed = static_cast<float>(reader.Field<int32_t>(at + 28));
        background.vspeed = static_cast<float>(reader.Field<int32_t>(at + 32));
        // The stretch flag needs the background's size, which comes with
        // the background assets.
        background.blend = 0xFFFFFF;
        background.alpha = 1.0f;
    }

    const std::vector<uint32_t> views = reader.List(base + 0x2C, kViewRecordBytes);
    for (size_t i = 0; reader.ok && i < views.size() && i < kRoomViewCount; ++i) {
        const size_t at = views[i];
        RoomView& view = m_views[i];
        view.visible = reader.Field<uint32_t>(at + 0) != 0;
        view.xview = static_cast<float>(reader.Field<int32_t>(at + 4));
        view.yview = static_cast<float>(reader.Field<int32_t>(at + 8));
        view.wview = static_cast<float>(reader.Field<int32_t>(at + 12));
        view.hview = static_cast<float>(reader.Field<int32_t>(at + 16));
        view.xport = reader.Field<int32_t>(at + 20);
        view.yport = reader.Field<int32_t>(at + 24);
        view.wport = reader.Field<int32_t>(at + 28);
        view.hport = reader.Field<int32_t>(at + 32);
        view.angle = 0.0f;
        view.hborder = reader.Field<int32_t>(at + 36);
        view.vborder = reader.Field<int32_t>(at + 40);
        view.hspeed = reader.Field<int32_t>(at + 44);
        view.vspeed = reader.Field<int32_t>(at + 48);
        view.object = reader.Field<int32_t>(at + 52);
        view.cameraID = reader.ok ? RoomCameras_CreateFromView(view) : -1;
    }

    const std::vector<uint32_t> instances = reader.List(base + 0x30, kInstanceRecordBytes);
    if (reader.ok && !instances.empty()) {
        auto records = std::make_shared<RoomInstanceRecords>();
        records->reserve(instances.size());
        for (size_t i = 0; reader.ok && i < instances.size(); ++i) {
            const size_t at = instances[i];
            RoomInstanceRecord entry;
            entry.x = reader.Field<int32_t>(at + 0);
            entry.y = reader.Field<int32_t>(at + 4);
            entry.objectIndex = reader.Field<int32_t>(at + 8);
            entry.id = reader.Field<int32_t>(at + 12);
            // Query targets and object indices live below the instance ids:
            // a placed instance must not take one of them.
            if (reader.ok && entry.id < kFirstInstanceId)
                reader.Fail(at + 12, "instance id " + std::to_string(entry.id) + " is below " +
                                         std::to_string(kFirstInstanceId));
            if (reader.ok && entry.objectIndex >= 0 && !Object_Exists(entry.objectIndex)) {
                reader.Fail(at + 8, "instance " + std::to_string(entry.id) + " names object " +
                                        std::to_string(entry.objectIndex) + ", which does not exist");
            }
            entry.creationCode = reader.CodePosition(at + 16);
            entry.xscale = reader.Field<float>(at + 20);
            entry.yscale = reader.Field<float>(at + 24);
            entry.imageSpeed = reader.Field<float>(at + 28);
            entry.imageIndex = reader.Field<int32_t>(at + 32);
            entry.colour = reader.Field<uint32_t>(at + 36);
            entry.angle = reader.Field<float>(at + 40);
            entry.preCreationCode = reader.CodePosition(at + 44);
            records->push_back(entry);
        }
        m_instanceRecords = std::move(records);
    }

    const std::vector<uint32_t> tiles = reader.List(base + 0x34, kTileRecordBytes);
    auto tileRecords = std::make_shared<RoomTileRecords>();
    tileRecords->reserve(tiles.size());
    for (size_t i = 0; reader.ok && i < tiles.size(); ++i) {
        const size_t at = tiles[i];
        RoomTileRecord entry;
        entry.x = reader.Field<int32_t>(at + 0);
        entry.y = reader.Field<int32_t>(at + 4);
        entry.background = reader.Field<int32_t>(at + 8);
        entry.left = reader.Field<int32_t>(at + 12);
        entry.top = reader.Field<int32_t>(at + 16);
        entry.width = reader.Field<int32_t>(at + 20);
        entry.height = reader.Field<int32_t>(at + 24);
        entry.depth = reader.Field<int32_t>(at + 28);
        entry.id = reader.Field<int32_t>(at + 32);
        entry.xscale = reader.Field<float>(at + 36);
        entry.yscale = reader.Field<float>(at + 40);
        entry.colour = reader.Field<uint32_t>(at + 44);
        tileRecords->push_back(entry);
    }
    m_tileRecords = std::move(tileRecords);

    // Sequences are handed to their subsystem once it exists; the field
    // must still lie inside the file. The layer list is checked whole
    // before its layers are built.
    const uint32_t layers = level >= 2 ? reader.Field<uint32_t>(base + kLayerListField) : 0;
    if (reader.ok && !RoomLayerData_Check(block, layers))
        reader.ok = false;
    if (level >= 3)
        reader.Field<uint32_t>(base + kSequenceListField);
    m_pRecord = std::move(kept);
    if (reader.ok && layers != 0)
        RoomLayers_BuildFromData(this, block.Bytes(), layers);
    return reader.ok;
}

bool ROOM_Load(const DataBlock& block, size_t payload, uint32_t size)
{
    ClearDefinitions();
    RoomOrder_Load(g_GameHeader.roomOrder);
    Room_SetLastInstanceId(g_GameHeader.lastInstanceId);
    Room_SetLastTileId(g_GameHeader.lastTileId);
    uint32_t count = 0;
    if (size < 4 || !block.Read(payload, &count) || count > (size - 4) / 4) {
        GameData_LoadError(kTag, payload, "room count " + std::to_string(count) + " runs past the chunk");
        return false;
    }
    g_RoomDefs.resize(count);
    g_RoomNames.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t record = 0;
        const size_t at = payload + 4 + 4 * static_cast<size_t>(i);
        block.Read(at, &record);
        if (record == 0)
            continue;
        if (!block.Contains(record, 4)) {
            GameData_LoadError(kTag, at, "room record offset " + std::to_string(record) + " outside the file");
            ClearDefinitions();
            return false;
        }
        auto room = std::make_unique<CRoom>();
        if (!room->LoadFromRecord(block, record)) {
            ClearDefinitions();
            return false;
        }
        g_RoomNames[i] = room->m_name;
        g_RoomDefs[i] = std::move(room);
    }
    if (!CheckRoomOrder(block)) {
        ClearDefinitions();
        return false;
    }
    RoomCameras_RoomsLoaded();
    return true;
}

void RoomOrder_Load(const std::vector<int32_t>& order)
{
    g_RoomOrder = order;
    if (g_RoomOrder.empty())
        g_RoomOrder.shrink_to_fit();
}

void Room_SetLastInstanceId(int32_t id) { g_LastInstanceId = id; }
void Room_SetLastTileId(int32_t id) { g_LastTileId = id; }

// ---------------------------------------------------------------------------
// Lookups

CRoom* Room_Get(int32_t index)
{
    if (index < 0 || static_cast<size_t>(index) >= g_RoomDefs.size())
        return nullptr;
    return g_RoomDefs[static_cast<size_t>(index)].get();
}

int32_t Room_GetCount() { return static_cast<int32_t>(g_RoomDefs.size()); }

bool Room_Exists(int32_t index) { return Room_Get(index) != nullptr; }

const char* Room_GetName(int32_t index)
{
    if (!Room_Exists(index) || static_cast<size_t>(index) >= g_RoomNames.size())
        return kUndefinedName;
    return g_RoomNames[static_cast<size_t>(index)].c_str();
}

int32_t Room_FindByName(const char* name)
{
    if (name == nullptr)
        return -1;
    for (size_t i = 0; i < g_RoomDefs.size() && i < g_RoomNames.size(); ++i) {
        if (g_RoomDefs[i] != nullptr && g_RoomNames[i] == name)
            return static_cast<int32_t>(i);
    }
    return -1;
}

void Room_CollectIds(std::vector<int32_t>* ids)
{
    for (size_t i = 0; i < g_RoomDefs.size(); ++i) {
        if (g_RoomDefs[i] != nullptr)
            ids->push_back(static_cast<int32_t>(i));
    }
}

int32_t Room_CountDefined()
{
    return static_cast<int32_t>(
        std::count_if(g_RoomDefs.begin(), g_RoomDefs.end(), [](const auto& room) { return room != nullptr; }));
}

int32_t Room_Add()
{
    const int32_t index = static_cast<int32_t>(g_RoomNames.size());
    const std::string name = "__newroom" + std::to_string(index);
    g_RoomNames.insert(g_RoomNames.begin() + index, name);
    auto room = std::make_unique<CRoom>();
    room->MakeEmptyRecord();
    room->m_name = name;
    if (static_cast<size_t>(index) > g_RoomDefs.size())
        g_RoomDefs.resize(static_cast<size_t>(index));
    g_RoomDefs.insert(g_RoomDefs.begin() + index, std::move(room));
    return index;
}

int32_t Room_Duplicate(int32_t source)
{
    const CRoom* original = Room_Get(source);
    if (original == nullptr)
        return -1;
    const int32_t index = static_cast<int32_t>(g_RoomDefs.size());
    const std::string name = "__newroom" + std::to_string(index);
    if (g_RoomNames.size() < static_cast<size_t>(index))
        g_RoomNames.resize(static_cast<size_t>(index));
    g_RoomNames.insert(g_RoomNames.begin() + index, name);
    auto room = std::make_unique<CRoom>();
    room->m_ownsRecord = true;
    room->CopyFrom(*original, false, false);
    room->m_name = name;
    g_RoomDefs.push_back(std::move(room));
    return index;
}

bool Room_Assign(int32_t index, int32_t source)
{
    const CRoom* original = Room_Get(source);
    if (original == nullptr || !Room_Exists(index) || index == source)
        return index == source && original != nullptr;
    auto room = std::make_unique<CRoom>();
    room->CopyFrom(*original, false, true);
    g_RoomDefs[static_cast<size_t>(index)] = std::move(room);
    return true;
}

// ---------------------------------------------------------------------------
// The room order

int32_t RoomOrder_First() { return g_RoomOrder.empty() ? -1 : g_RoomOrder.front(); }
int32_t RoomOrder_Last() { return g_RoomOrder.empty() ? -1 : g_RoomOrder.back(); }

int32_t RoomOrder_Next(int32_t room)
{
    const size_t count = g_RoomOrder.size();
    if (count < 2)
        return -1;
    for (size_t i = count - 1; i-- > 0;) {
        if (g_RoomOrder[i] == room)
            return g_RoomOrder[i + 1];
    }
    return -1;
}

int32_t RoomOrder_Previous(int32_t room)
{
    const size_t count = g_RoomOrder.size();
    if (count < 2)
        return -1;
    for (size_t i = 1; i < count; ++i) {
        if (g_RoomOrder[i] == room)
            return g_RoomOrder[i - 1];
    }
    return -1;
}

// ---------------------------------------------------------------------------
// Lifetime

bool Room_Init() { return true; }

void RoomTable_Reset()
{
    ClearDefinitions();
    g_RoomOrder.clear();
}

void RoomTables_Free()
{
    g_CurrentRoom = nullptr;
    g_RunRooms.clear();
    ClearDefinitions();
    g_RoomOrder.clear();
    g_RoomOrder.shrink_to_fit();
    RoomCameras_FreeAll();
}
