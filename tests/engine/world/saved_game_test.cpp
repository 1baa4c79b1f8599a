// Saved games end to end on a two-room game made by the writer: a save to a
// buffer or a file and its load give back the rooms, instances (active and
// deactivated, with string, int64 and nested-array members), globals, the
// pending room, tiles and views; ids continue; loads queue one at a time; a
// writer killed during a save leaves the previous file. Every truncation of
// a good save and a table of damaged ones fail with a line and leave the
// running game exactly as it was.
#include "engine/platform/ibuffer.h"
#include "engine/runtime/gc_owner.h"
#include "engine/runtime/global_object.h"
#include "engine/runtime/object_base.h"
#include "engine/runtime/object_kinds.h"
#include "engine/runtime/strings.h"
#include "engine/world/game_save.h"
#include "engine/world/instance_record.h"
#include "engine/world/run_state.h"
#include "tests/engine/io/save_area_fixture.h"
#include "tests/support/saved_game_world.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <sstream>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

std::string ValueText(const RValue* v)
{
    std::ostringstream out;
    switch (RValue_GetKind(v)) {
    case VALUE_REAL:
        out << v->real;
        break;
    case VALUE_BOOL:
        out << "bool:" << v->real;
        break;
    case VALUE_STRING:
        out << '"' << RValue_StringTextOrEmpty(v) << '"';
        break;
    case VALUE_ARRAY:
        out << '[';
        if (v->arr != nullptr)
            for (int32_t i = 0; i < v->arr->length; ++i)
                out << (i > 0 ? "," : "") << ValueText(&v->arr->items[i]);
        out << ']';
        break;
    case VALUE_PTR:
        out << (v->ptr == nullptr ? "ptr:null" : "ptr:set");
        break;
    case VALUE_INT64:
        out << "i64:" << v->i64;
        break;
    case VALUE_INT32:
        out << "i32:" << v->i32;
        break;
    case VALUE_UNSET:
        out << "unset";
        break;
    default:
        out << "kind" << RValue_GetKind(v);
        break;
    }
    return out.str();
}

// Everything a save carries, as text, so two states compare whole.
// The id table is asked only for the current room's instances.
std::string DumpInstance(CInstance* i, bool current)
{
    std::ostringstream out;
    constexpr uint32_t kSavedFlags = ~(kInstFlagOnLayer | kInstFlagInCollisionTree | kInstFlagBBoxDirty);
    out << "  inst " << i->i_id << " obj " << i->i_objectindex << " at " << i->i_x << "," << i->i_y << " flags "
        << (i->m_Instflags & kSavedFlags) << " depth " << i->i_depth << " speed " << i->i_speed << " dir "
        << i->i_direction << " alarm0 " << i->timer[0] << " path speed " << CInstance_GetPathSpeed(i) << " inIdTable "
        << (current ? Instance_FindById(i->i_id) == i : false) << " object " << (i->m_pObject != nullptr) << "\n";
    std::map<int32_t, std::string> members;
    if (i->MemberMap() != nullptr)
        for (int32_t e = 0; e < i->MemberMap()->capacity; ++e)
            if (i->MemberMap()->entries[e].hash != 0)
                members[i->MemberMap()->entries[e].id] = ValueText(i->MemberMap()->entries[e].value);
    for (const auto& [slot, text] : members)
        out << "    member " << slot << " = " << text << "\n";
    return out.str();
}

std::string Dump()
{
    std::ostringstream out;
    const RunState& s = g_RunState;
    out << "game " << g_GameHeader.gameIdBlock[0] << " room " << g_CurrentRoomIndex << " pending " << g_PendingRoom
        << " transition " << g_TransitionKind << " score " << s.score << " lives " << s.lives << " health "
        << s.health << " show " << s.showScore << s.showLives << s.showHealth << " captions " << s.captionScore
        << "|" << s.captionLives << "|" << s.captionHealth << "\n";
    for (int32_t g = 0; g < Variable_GlobalNameCount(); ++g) {
        const RValue* slot = KZObjectBase_FindSlot(g_GlobalObject, g);
        out << "global " << g << " = " << (slot != nullptr ? ValueText(slot) : "none") << "\n";
    }
    const bool currentIsListed = g_CurrentRoomIndex >= 0 && static_cast<size_t>(g_CurrentRoomIndex) < g_RunRooms.size() &&
                                 g_RunRooms[static_cast<size_t>(g_CurrentRoomIndex)].get() == g_CurrentRoom;
    out << "ids " << g_LastInstanceId << " " << g_LastTileId << " current " << (g_CurrentRoom != nullptr) << " "
        << currentIsListed << "\n";
    for (size_t r = 0; r < g_RunRooms.size(); ++r) {
        const CRoom* room = g_RunRooms[r].get();
        if (room == nullptr) {
            out << "room " << r << " none\n";
            continue;
        }
        out << "room " << r << " caption " << room->m_caption << " size " << room->m_width << "x" << room->m_height
            << " speed " << room->m_speed << " persistent " << room->m_persistent << " colour " << room->m_colour
            << " views " << room->m_enableViews << "\n";
        for (const RoomView& v : room->m_views)
            out << "  view " << v.visible << " " << v.xview << " " << v.wview << " camera " << v.cameraID << "\n";
        for (int32_t t = 0; t < room->m_tileCount; ++t)
            out << "  tile " << room->m_tiles[t].id << " at " << room->m_tiles[t].x << " depth "
                << room->m_tiles[t].depth << "\n";
        out << " active " << room->m_Active.m_Count << "\n";
        for (CInstance* i = room->m_Active.m_pFirst; i != nullptr; i = i->m_pNext)
            out << DumpInstance(i, room == g_CurrentRoom);
        out << " deactivated " << room->m_Deactive.m_Count << "\n";
        for (CInstance* i = room->m_Deactive.m_pFirst; i != nullptr; i = i->m_pNext)
            out << DumpInstance(i, room == g_CurrentRoom);
    }
    return out.str();
}

void SetMember(CInstance* instance, const char* name, const RValue& value)
{
    GCOwnerScope owner(instance);
    RValue_Assign(KZObjectBase_GetOrAddMember(instance, name), &value);
}

RValue Saved(const SavedValue& saved, KZObjectBase* owner)
{
    RValue value;
    SavedValue_ToRValue(saved, &value, owner);
    return value;
}

SavedValue Number(double n)
{
    SavedValue v;
    v.kind = VALUE_REAL;
    v.real = n;
    return v;
}

SavedValue Text(const std::string& text)
{
    SavedValue v;
    v.kind = VALUE_STRING;
    v.text = text;
    return v;
}

SavedValue List(std::vector<SavedValue> items)
{
    SavedValue v;
    v.kind = VALUE_ARRAY;
    v.items = std::move(items);
    return v;
}

// A save built by hand, field by field.
struct ByteWriter {
    Bytes bytes;
    ByteWriter& S32(int32_t v) { return Raw(&v, 4); }
    ByteWriter& U32(uint32_t v) { return Raw(&v, 4); }
    ByteWriter& F32(float v) { return Raw(&v, 4); }
    ByteWriter& F64(double v) { return Raw(&v, 8); }
    ByteWriter& U64(uint64_t v) { return Raw(&v, 8); }
    ByteWriter& Text(const std::string& t) { return Raw(t.c_str(), t.size() + 1); }
    ByteWriter& Words(int32_t count, int32_t value = 0)
    {
        for (int32_t i = 0; i < count; ++i)
            S32(value);
        return *this;
    }
    ByteWriter& Append(const Bytes& more)
    {
        bytes.insert(bytes.end(), more.begin(), more.end());
        return *this;
    }
    ByteWriter& Raw(const void* p, size_t n)
    {
        const auto* b = static_cast<const uint8_t*>(p);
        bytes.insert(bytes.end(), b, b + n);
        return *this;
    }
};

Bytes HeaderBytes()
{
    ByteWriter w;
    w.S32(852).S32(4242).S32(0).S32(-1).S32(0).S32(5).S32(1).S32(0).Text("Score: ");
    w.S32(3).S32(0).Text("Lives: ").F64(100.0).S32(0).Text("Health: ").S32(-1).S32(0).S32(1);
    return w.bytes;
}

Bytes GlobalsBytes(const Bytes& firstValue)
{
    ByteWriter w;
    w.S32(2).Append(firstValue).U32(VALUE_REAL).F64(1.0).S32(0);
    return w.bytes;
}

Bytes InstanceBytes(int32_t object)
{
    ByteWriter w;
    w.S32(100050).U32(0).S32(object).S32(-1);
    w.Words(6).U32(0xFFFFFF).S32(-1).F32(0);
    w.Words(13).Words(4).S32(0).Words(12, -1).S32(0).S32(-1).S32(0);
    return w.bytes;
}

// One room (index 0) with the given layers and active instances.
Bytes RoomsBytes(int32_t layerCount, const Bytes& layers, int32_t instanceCount, const Bytes& instances)
{
    ByteWriter w;
    w.S32(2).S32(100100).S32(10000100).S32(1);
    w.Text("caption").S32(640).S32(480).S32(30).S32(0).U32(0).S32(1).Text("");
    w.Words(8 * 13).S32(0).Words(8 * 17).S32(0);
    w.S32(layerCount).Append(layers).S32(instanceCount).Append(instances).S32(0);
    w.S32(0);  // the second room is absent
    return w.bytes;
}

Bytes Save(const Bytes& globals, const Bytes& cameras, const Bytes& rooms)
{
    ByteWriter w;
    w.Append(HeaderBytes()).Append(globals).Append(cameras).Append(rooms).S32(852).S32(0);
    return w.bytes;
}

Bytes NoCameras() { return ByteWriter().S32(0).bytes; }
Bytes EmptyRooms() { return RoomsBytes(0, {}, 0, {}); }
Bytes PlainGlobal() { return ByteWriter().U32(VALUE_REAL).F64(7.0).bytes; }

class SavedGameTest : public SaveAreaTest {
protected:
    SavedGameWorld world;

    void SetUp() override
    {
        SaveAreaTest::SetUp();
        testing::internal::CaptureStdout();
        const bool loaded = SavedGameWorld_Load(&world, SavedGameWorld_Describe());
        if (loaded)
            SavedGameWorld_Start();
        const std::string printed = testing::internal::GetCapturedStdout();
        ASSERT_TRUE(loaded) << printed;
        ASSERT_NE(g_CurrentRoom, nullptr);
    }
    void TearDown() override
    {
        SavedGameWorld_Free();
        Error_ClearLast();
        SaveAreaTest::TearDown();
    }

    Bytes SaveToBytes()
    {
        const int32_t slot = Buffer_Create(64, BUFFER_GROW, 1);
        EXPECT_TRUE(Game_SaveToBuffer(slot));
        IBuffer* buffer = Buffer_Get(slot);
        Bytes bytes(buffer->m_data, buffer->m_data + buffer->m_cursor);
        Buffer_Free(slot);
        return bytes;
    }
    // Queues the bytes as a script's buffer and runs the step's load.
    bool LoadBytes(const Bytes& bytes)
    {
        const int32_t slot = Buffer_Create(static_cast<int32_t>(bytes.size()), BUFFER_FIXED, 1);
        IBuffer* buffer = Buffer_Get(slot);
        if (!bytes.empty())
            std::memcpy(buffer->m_data, bytes.data(), bytes.size());
        EXPECT_TRUE(Game_LoadFromBuffer(slot));
        g_SaveAreaLines.clear();
        testing::internal::CaptureStdout();
        const bool loaded = Run_QueuedGameLoad();
        testing::internal::GetCapturedStdout();
        Buffer_Free(slot);
        return loaded;
    }
    CInstance* Find(int32_t id)
    {
        for (const auto& room : g_RunRooms)
            for (const RoomInstanceList* list : {&room->m_Active, &room->m_Deactive})
                if (room != nullptr)
                    for (CInstance* i = list->m_pFirst; i != nullptr; i = i->m_pNext)
                        if (i->i_id == id)
                            return i;
        return nullptr;
    }
};

TEST_F(SavedGameTest, ASaveOfTwoRoomsLoadsBackWhole)
{
    // rmOne: members of every kind, one instance deactivated; then rmTwo.
    CInstance* a = Instance_FindById(100001);
    ASSERT_NE(a, nullptr);
    SetMember(a, "name", Saved(Text("Ada"), a));
    RValue big;
    RValue_InitInt64(&big, int64_t{1} << 40);
    SetMember(a, "big", big);
    SetMember(a, "nested", Saved(List({Number(1), List({Text("x"), List({})})}), a));
    RValue structValue;
    RValue_InitObject(&structValue, KZObjectBase_Allocate(0, kSlotKindUnset, OBJECT_KIND_STRUCT, false));
    SetMember(a, "record", structValue);
    RValue_Release(&structValue);
    RValue pointer;
    pointer.flags = 0;
    pointer.ptr = &pointer;
    pointer.kind = VALUE_PTR;
    SetMember(a, "handle", pointer);
    a->timer[0] = 12;
    CInstance_SetPathSpeed(a, 3.0f);
    CInstance* b = Instance_FindById(100002);
    CInstance_Deactivate(b);
    g_CurrentRoom->ApplyActivationChanges();
    Run_SwitchRoom(1);
    ASSERT_EQ(g_CurrentRoomIndex, 1);
    g_CurrentRoom->m_views[2].cameraID = 7;
    {
        GCOwnerScope owner(g_GlobalObject);
        RValue score;
        RValue_InitReal(&score, 99.0);
        RValue_Assign(KZObjectBase_GetOrAddSlot(g_GlobalObject, 0), &score);
        RValue list = Saved(List({Text("g"), Number(2)}), g_GlobalObject);
        RValue_Assign(KZObjectBase_GetOrAddSlot(g_GlobalObject, 1), &list);
        RValue_Release(&list);
    }
    g_RunState.score = 1234;
    g_RunState.captionLives = "Ships: ";
    g_PendingRoom = 0;
    const int32_t lastId = g_LastInstanceId;
    const Bytes save = SaveToBytes();

    // What the load must give: a struct comes back undefined, a pointer
    // null, a room without a caption the one-character text of code 4.
    RValue undefined;
    undefined.flags = 0;
    undefined.i64 = 0;
    undefined.kind = VALUE_UNDEFINED;
    CInstance* kept = Find(100001);
    SetMember(kept, "record", undefined);
    pointer.ptr = nullptr;
    SetMember(kept, "handle", pointer);
    g_CurrentRoom->m_caption = "\x04";
    const std::string expected = Dump();

    // Change everything, then load.
    g_PendingRoom = -1;
    g_RunState.score = 0;
    g_RunState.captionLives = "";
    Run_SwitchRoom(0);
    Instance_FindById(100001)->i_x = 500;
    g_CurrentRoom->CreateInstance(1, 1, kSavedWorldObjA);
    ASSERT_TRUE(LoadBytes(save)) << g_SaveAreaLines;
    EXPECT_EQ(Dump(), expected);
    EXPECT_EQ(g_CurrentRoomIndex, 1);
    EXPECT_EQ(Instance_FindById(100001), nullptr) << "rmOne is not the current room";
    EXPECT_NE(Instance_FindById(100003), nullptr);
    EXPECT_EQ(Instance_NextId(), lastId + 1) << "ids continue from the save";

    // The same save loads again from a buffer whose cursor was left at its end.
    ASSERT_TRUE(LoadBytes(save));
    EXPECT_EQ(Dump(), expected);
}

TEST_F(SavedGameTest, GameLoadOfAFileRunsAtTheNextStepAndASecondOneIsIgnored)
{
    g_RunState.score = 0;
    Game_SaveToFile("first.sav");
    g_RunState.score = 77;
    Game_SaveToFile("second.sav");
    g_SaveAreaLines.clear();
    Game_LoadFromFile("first.sav");
    Game_LoadFromFile("second.sav");
    EXPECT_NE(g_SaveAreaLines.find("WARNING: Load game being ignored due to load game already queued"),
              std::string::npos);
    int32_t highest = -1;
    int32_t capacity = 0;
    EXPECT_EQ(Buffer_GetCounts(&highest, &capacity), 1) << "the ignored file's buffer is freed at once";
    g_RunState.score = 5;
    ASSERT_TRUE(Run_QueuedGameLoad());
    EXPECT_EQ(g_RunState.score, 0.0) << "the first file is the one loaded";
    EXPECT_EQ(Buffer_GetCounts(&highest, &capacity), 0) << "the file's buffer is freed after the load";
    EXPECT_FALSE(Run_QueuedGameLoad()) << "nothing is queued any more";

    g_SaveAreaLines.clear();
    Game_LoadFromFile("missing.sav");
    EXPECT_NE(g_SaveAreaLines.find("WARNING: Game load failed, "), std::string::npos);
    EXPECT_NE(g_SaveAreaLines.find(" not found"), std::string::npos);
    EXPECT_FALSE(Run_QueuedGameLoad());
}

TEST_F(SavedGameTest, GameLoadBufferTwiceTakesTheSecondAndLeavesBothBuffers)
{
    g_RunState.score = 1;
    const Bytes one = SaveToBytes();
    g_RunState.score = 2;
    const Bytes two = SaveToBytes();
    const int32_t first = Buffer_Create(static_cast<int32_t>(one.size()), BUFFER_FIXED, 1);
    std::memcpy(Buffer_Get(first)->m_data, one.data(), one.size());
    const int32_t second = Buffer_Create(static_cast<int32_t>(two.size()), BUFFER_FIXED, 1);
    std::memcpy(Buffer_Get(second)->m_data, two.data(), two.size());
    EXPECT_TRUE(Game_LoadFromBuffer(first));
    EXPECT_TRUE(Game_LoadFromBuffer(second));
    EXPECT_FALSE(Game_LoadFromBuffer(99));
    EXPECT_NE(g_SaveAreaLines.find("WARNING: No buffer available for 99"), std::string::npos);
    g_RunState.score = 0;
    ASSERT_TRUE(Run_QueuedGameLoad());
    EXPECT_EQ(g_RunState.score, 2.0);
    EXPECT_NE(Buffer_Get(first), nullptr);
    EXPECT_NE(Buffer_Get(second), nullptr) << "a script's buffer stays the script's";
    EXPECT_FALSE(Game_SaveToBuffer(99));
}

TEST_F(SavedGameTest, AWriterKilledDuringGameSaveLeavesThePreviousFile)
{
    Game_SaveToFile("slot.sav");
    const std::string path = MapSave("slot.sav");
    const std::string previous = ReadWholeFile(path);
    ASSERT_FALSE(previous.empty());
    // A save of some megabytes, so that the kill lands inside the write.
    CInstance* a = Instance_FindById(100001);
    SetMember(a, "bulk", Saved(Text(std::string(2 * 1024 * 1024, 'b')), a));
    const std::string folder = std::filesystem::path(path).parent_path().string();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Game_SaveToFile("slot.sav");
        _exit(0);
    }
    // Kill the writer as soon as its temporary file exists (unless it has
    // finished by then).
    int status = 0;
    bool finished = false;
    bool sawTemporary = false;
    while (!finished && !sawTemporary) {
        finished = waitpid(child, &status, WNOHANG) == child;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            sawTemporary = sawTemporary || entry.path().filename() != "slot.sav";
    }
    if (!finished) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    const std::string now = ReadWholeFile(path);
    if (now.size() != previous.size())
        EXPECT_GT(now.size(), 2u * 1024 * 1024) << "either the old file or the whole new one";
    else
        EXPECT_EQ(now, previous);
    // Whatever is there loads.
    Game_LoadFromFile("slot.sav");
    EXPECT_TRUE(Run_QueuedGameLoad()) << g_SaveAreaLines;
}

TEST_F(SavedGameTest, EveryTruncationOfAGoodSaveFailsAndChangesNothing)
{
    CInstance* a = Instance_FindById(100001);
    SetMember(a, "nested", Saved(List({Text("deep"), List({Number(3)})}), a));
    const Bytes save = SaveToBytes();
    const std::string before = Dump();
    for (size_t length = 0; length < save.size(); ++length) {
        const Bytes cut(save.begin(), save.begin() + static_cast<std::ptrdiff_t>(length));
        ASSERT_FALSE(LoadBytes(cut)) << length;
        ASSERT_NE(g_SaveAreaLines.find("WARNING: Game load failed, the game is unchanged: "), std::string::npos)
            << length;
        ASSERT_EQ(Dump(), before) << length;
    }
    EXPECT_TRUE(LoadBytes(save));
    EXPECT_EQ(Dump(), before);
}

// What the fuzz target does, over a fixed set of mutations: words of a good
// save overwritten with small, negative, huge and boundary values. A load
// either succeeds or leaves the game exactly as it was.
TEST_F(SavedGameTest, MutatedSavesLoadOrChangeNothing)
{
    CInstance* a = Instance_FindById(100001);
    SetMember(a, "nested", Saved(List({Text("deep"), List({Number(3), Text("x")})}), a));
    CInstance_Deactivate(Instance_FindById(100002));
    g_CurrentRoom->ApplyActivationChanges();
    const Bytes save = SaveToBytes();
    std::mt19937 random(24);
    const uint32_t kValues[] = {0, 1, 2, 5, 0xFFFFFFFFu, 0x7FFFFFFFu, 0x80000000u, 1000, 65536, 852, 100001};
    int32_t loaded = 0;
    for (int32_t round = 0; round < 1500; ++round) {
        Bytes bytes = save;
        const int32_t edits = 1 + static_cast<int32_t>(random() % 3);
        for (int32_t e = 0; e < edits; ++e) {
            const size_t at = random() % (bytes.size() - 3);
            const uint32_t value = kValues[random() % std::size(kValues)];
            std::memcpy(&bytes[at], &value, 4);
        }
        const std::string before = Dump();
        if (LoadBytes(bytes)) {
            ++loaded;
        } else {
            ASSERT_EQ(Dump(), before) << "round " << round;
        }
        if (round % 50 == 0) {
            ASSERT_TRUE(LoadBytes(save)) << "the good save still loads after round " << round;
        }
    }
    EXPECT_GT(loaded, 0) << "some mutations only change values";
}

struct BadSave {
    const char* name;
    Bytes bytes;
    const char* message;
};

Bytes Nested(int32_t depth)
{
    ByteWriter w;
    for (int32_t i = 0; i < depth; ++i)
        w.U32(VALUE_ARRAY).S32(1);
    w.U32(VALUE_REAL).F64(0);
    return w.bytes;
}

Bytes Tilemap(int32_t width, int32_t height)
{
    ByteWriter w;
    w.S32(1).Text("layer").Words(11).S32(0).S32(1);
    w.S32(0).Text("tiles").F32(0).F32(0).S32(width).S32(height).F32(0).Words(4).U32(0);
    return w.bytes;
}

TEST_F(SavedGameTest, DamagedSavesFailWithALineAndChangeNothing)
{
    const std::vector<BadSave> cases = {
        {"wrong mark", [] { Bytes b = Save(GlobalsBytes(PlainGlobal()), NoCameras(), EmptyRooms()); b[0] = 1; return b; }(),
         "not a saved game (mark 769)"},
        {"array count 2^31-1", Save(GlobalsBytes(ByteWriter().U32(VALUE_ARRAY).S32(0x7FFFFFFF).bytes), NoCameras(), EmptyRooms()),
         "array length 2147483647 larger than the bytes left"},
        {"nesting 100,000", Save(GlobalsBytes(Nested(100000)), NoCameras(), EmptyRooms()), "arrays nested deeper than 4096"},
        {"an unknown object", Save(GlobalsBytes(PlainGlobal()), NoCameras(), RoomsBytes(0, {}, 1, InstanceBytes(99))),
         "an instance of object 99, which does not exist"},
        {"a 65,536 x 65,536 tilemap", Save(GlobalsBytes(PlainGlobal()), NoCameras(), RoomsBytes(1, Tilemap(65536, 65536), 0, {})),
         "tilemap of 65536 x 65536 cells larger than the bytes left"},
        {"a camera id outside the slots", Save(GlobalsBytes(PlainGlobal()), [] { ByteWriter w; w.S32(2).S32(0).S32(1).S32(5); for (int i = 0; i < 105 + 6; ++i) w.S32(0); return w.bytes; }(), EmptyRooms()),
         "camera id 5 outside the 2 slots"},
        {"another global count", [] { Bytes b = Save(GlobalsBytes(PlainGlobal()), NoCameras(), EmptyRooms()); const size_t at = HeaderBytes().size(); b[at] = 3; return b; }(),
         "Save game format has changed"},
        {"a negative instance id", [] { Bytes i = InstanceBytes(kSavedWorldObjA); i[3] = 0xFF; return Save(GlobalsBytes(PlainGlobal()), NoCameras(), RoomsBytes(0, {}, 1, i)); }(),
         "an instance of id -"},
        {"two instances of one id", [] { Bytes i = InstanceBytes(kSavedWorldObjA); i.insert(i.end(), i.begin(), i.end()); return Save(GlobalsBytes(PlainGlobal()), NoCameras(), RoomsBytes(0, {}, 2, i)); }(),
         "two instances of id 100050 in one room"},
        {"instance count past the end", Save(GlobalsBytes(PlainGlobal()), NoCameras(), RoomsBytes(0, {}, 1000, {})),
         "active instance count 1000 larger than the bytes left"},
    };
    const std::string before = Dump();
    for (const BadSave& bad : cases) {
        EXPECT_FALSE(LoadBytes(bad.bytes)) << bad.name;
        EXPECT_NE(g_SaveAreaLines.find(bad.message), std::string::npos) << bad.name << ": " << g_SaveAreaLines;
        EXPECT_EQ(Dump(), before) << bad.name;
    }
}

TEST_F(SavedGameTest, AHandBuiltSaveLoadsAndItsPointerReadsNull)
{
    const Bytes save = Save(GlobalsBytes(ByteWriter().U32(VALUE_PTR).U64(0xDEADBEEF).bytes), NoCameras(),
                            RoomsBytes(0, {}, 1, InstanceBytes(kSavedWorldObjB)));
    ASSERT_TRUE(LoadBytes(save)) << g_SaveAreaLines;
    const RValue* global = KZObjectBase_FindSlot(g_GlobalObject, 0);
    ASSERT_NE(global, nullptr);
    EXPECT_EQ(ValueText(global), "ptr:null");
    ASSERT_NE(g_CurrentRoom, nullptr);
    EXPECT_EQ(g_CurrentRoom->m_caption, "caption");
    EXPECT_EQ(g_CurrentRoom->m_Active.m_Count, 1);
    CInstance* loaded = Instance_FindById(100050);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->i_objectindex, kSavedWorldObjB);
    EXPECT_EQ(g_RunRooms.size(), 2u);
    EXPECT_EQ(g_RunRooms[1], nullptr);
}

TEST_F(SavedGameTest, AnInstanceRecordKeepsTheReadersLayerBitAndItsOwnLists)
{
    CInstance* source = Instance_FindById(100002);
    SetMember(source, "hp", Saved(Number(40), source));
    Buffer_Standard buffer;
    buffer.Init(16, BUFFER_GROW, 4);
    CInstance_WriteRecord(source, &buffer);
    EXPECT_EQ(buffer.m_cursor % 4, 0);
    buffer.m_cursor = 0;
    CInstance* copy = CInstance_Create(0, 0, 1, kSavedWorldObjA, false);
    GC_AddRoot(copy);
    copy->m_Instflags |= kInstFlagOnLayer;
    ASSERT_TRUE(CInstance_ReadRecord(copy, &buffer, false));
    EXPECT_EQ(copy->i_id, 100002);
    EXPECT_EQ(copy->i_objectindex, kSavedWorldObjB);
    EXPECT_TRUE(copy->HasFlag(kInstFlagOnLayer));
    EXPECT_FALSE(copy->HasFlag(kInstFlagInCollisionTree)) << "the source's tree bit is not the copy's";
    EXPECT_EQ(ValueText(KZObjectBase_GetOrAddMember(copy, "hp")), "40");
    // It never joined its object's lists; the objects go before it is freed.
    copy->m_pObject = nullptr;
    GC_RemoveRoot(copy);
}

} // namespace
