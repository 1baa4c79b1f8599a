#include "engine/world/saved_game.h"

#include <unordered_set>

#include "engine/datafile/game_header.h"
#include "engine/platform/ibuffer.h"
#include "engine/runtime/gc.h"
#include "engine/runtime/gc_owner.h"
#include "engine/runtime/global_object.h"
#include "engine/runtime/object_base.h"
#include "engine/runtime/object_kinds.h"
#include "engine/runtime/runtime_error.h"
#include "engine/runtime/slot_names.h"
#include "engine/world/collision_tree.h"
#include "engine/world/room_hooks.h"
#include "engine/world/room_layer_record.h"
#include "engine/world/room_table.h"
#include "engine/world/room_transitions.h"
#include "engine/world/run_state.h"
#include "engine/world/step_state.h"
#include "engine/world/virtual_key_save.h"

SavedRunValueHooks g_SavedRunValueHooks;

namespace {

// The least size of each repeated record, for the count checks.
constexpr int64_t kWordBytes = 4;
constexpr int64_t kTileBytes = 14 * 4;
// Every fixed field, no path state, no members.
constexpr int64_t kLeastInstanceBytes = 184;
// Each of the four element counts.
constexpr int64_t kLeastLayerBytes = 4 + 1 + 11 * 4 + 4 * 4;

int32_t RunValue(SavedRunValue which, int32_t unset)
{
    return g_SavedRunValueHooks.get != nullptr ? g_SavedRunValueHooks.get(which) : unset;
}

void SetRunValue(SavedRunValue which, int32_t value)
{
    if (g_SavedRunValueHooks.set != nullptr)
        g_SavedRunValueHooks.set(which, value);
}

// ---------------------------------------------------------------------------
// Writing

void WriteSavedHeader(SaveWriter& w)
{
    w.S32(kSavedGameMark);
    w.S32(static_cast<int32_t>(g_GameHeader.gameIdBlock[0]));
    w.S32(g_CurrentRoomIndex);
    w.S32(g_PendingRoom);
    w.S32(g_TransitionKind);
    w.S32(static_cast<int32_t>(g_RunState.score));
    w.S32(g_RunState.showScore ? 1 : 0);
    w.S32(RunValue(SavedRunValue::ShowScoreAssigned, 0) != 0 ? 1 : 0);
    w.Text(g_RunState.captionScore);
    w.S32(static_cast<int32_t>(g_RunState.lives));
    w.S32(g_RunState.showLives ? 1 : 0);
    w.Text(g_RunState.captionLives);
    w.F64(g_RunState.health);
    w.S32(g_RunState.showHealth ? 1 : 0);
    w.Text(g_RunState.captionHealth);
    w.S32(RunValue(SavedRunValue::CursorSprite, -1));
    w.S32(RunValue(SavedRunValue::CursorFrame, 0));
    w.S32(RunValue(SavedRunValue::DrawEvents, 1) != 0 ? 1 : 0);
}

// Globals are the global object's slots keyed by their place in the global
// names list.
RValue* SavedGlobalSlot(int32_t position, bool create)
{
    if (g_GlobalObject == nullptr)
        return nullptr;
    return create ? KZObjectBase_GetOrAddSlot(g_GlobalObject, position)
                  : KZObjectBase_FindSlot(g_GlobalObject, position);
}

void WriteSavedGlobals(SaveWriter& w)
{
    const int32_t count = Variable_GlobalNameCount();
    w.S32(count);
    RValue unset;
    unset.flags = 0;
    RValue_InitUnset(&unset);
    for (int32_t i = 0; i < count; ++i) {
        const RValue* slot = SavedGlobalSlot(i, false);
        SavedValue_Write(w, slot != nullptr ? slot : &unset);
    }
    const int32_t flags = GlobalVariable_FlagCount();
    w.S32(flags);
    for (int32_t i = 0; i < flags; ++i)
        w.S32(GlobalVariable_FlagAt(i));
}

// A text the room keeps empty is one it never had: written as code 4.
const char* RoomText(const std::string& text) { return text.empty() ? nullptr : text.c_str(); }

void WriteSavedRoom(SaveWriter& w, CRoom* room)
{
    if (room->HasPhysicsWorld())
        ReportRuntimeError("ERROR: game_save unavailable for rooms using physics");
    w.Text(RoomText(room->m_caption));
    w.S32(room->m_width);
    w.S32(room->m_height);
    w.S32(room->m_speed);
    w.S32(room->m_persistent ? 1 : 0);
    w.U32(room->m_colour);
    w.S32(room->m_showColour ? 1 : 0);
    w.Text(nullptr);  // the creation code's text is not kept
    for (const RoomBackground& b : room->m_backgrounds) {
        w.S32(b.visible ? 1 : 0);
        w.S32(b.foreground ? 1 : 0);
        w.S32(b.index);
        w.F32(b.x);
        w.F32(b.y);
        w.S32(b.htiled ? 1 : 0);
        w.S32(b.vtiled ? 1 : 0);
        w.F32(b.hspeed);
        w.F32(b.vspeed);
        w.F32(b.xscale);
        w.F32(b.yscale);
        w.S32(b.blend);
        w.F32(b.alpha);
    }
    w.S32(room->m_enableViews ? 1 : 0);
    for (const RoomView& v : room->m_views) {
        w.S32(v.visible ? 1 : 0);
        for (float f : {v.xview, v.yview, v.wview, v.hview})
            w.S32(static_cast<int32_t>(f));
        for (int32_t n : {v.xport, v.yport, v.wport, v.hport})
            w.S32(n);
        w.F32(v.angle);
        for (int32_t n : {v.hborder, v.vborder, v.hspeed, v.vspeed, v.object, v.reserved, v.cameraID})
            w.S32(n);
    }
    const auto tileCount = static_cast<int32_t>(std::min<size_t>(room->m_tiles.size(), static_cast<size_t>(
                                                                     std::max(room->m_tileCount, 0))));
    w.S32(tileCount);
    for (int32_t i = 0; i < tileCount; ++i) {
        const RoomTile& t = room->m_tiles[static_cast<size_t>(i)];
        w.F32(t.x);
        w.F32(t.y);
        for (int32_t n : {t.background, t.left, t.top, t.width, t.height})
            w.S32(n);
        w.F32(t.depth);
        w.S32(t.id);
        w.F32(t.xscale);
        w.F32(t.yscale);
        w.S32(t.blend);
        w.F32(t.alpha);
        w.S32(t.visible ? 1 : 0);
    }
    w.S32(0);  // layers
    for (const RoomInstanceList* list : {&room->m_Active, &room->m_Deactive}) {
        int32_t count = 0;
        for (CInstance* i = list->m_pFirst; i != nullptr; i = i->m_pNext)
            ++count;
        w.S32(count);
        for (CInstance* i = list->m_pFirst; i != nullptr; i = i->m_pNext)
            InstanceRecord_Write(i, w);
    }
}

// ---------------------------------------------------------------------------
// Reading (into the SavedGame only)

bool ReadFlag(SaveReader& r, bool* out)
{
    int32_t value = 0;
    if (!r.S32(&value))
        return false;
    *out = value != 0;
    return true;
}

bool ReadSavedHeader(SaveReader& r, SavedHeader* h)
{
    int32_t mark = 0;
    if (!r.S32(&mark))
        return false;
    if (mark != kSavedGameMark)
        return r.Fail("not a saved game (mark " + std::to_string(mark) + ")");
    return r.S32(&h->gameId) && r.S32(&h->room) && r.S32(&h->pendingRoom) && r.S32(&h->transitionKind) &&
           r.S32(&h->score) && r.S32(&h->showScore) && r.S32(&h->showScoreAssigned) && r.Text(&h->captionScore) &&
           r.S32(&h->lives) && r.S32(&h->showLives) && r.Text(&h->captionLives) && r.F64(&h->health) &&
           r.S32(&h->showHealth) && r.Text(&h->captionHealth) && r.S32(&h->cursorSprite) &&
           r.S32(&h->cursorFrame) && r.S32(&h->drawEvents);
}

bool ReadSavedGlobals(SaveReader& r, SavedGame* saved)
{
    int32_t count = 0;
    if (!r.S32(&count))
        return false;
    if (count != Variable_GlobalNameCount())
        return r.Fail("Save game format has changed (" + std::to_string(count) + " globals, the game has " +
                      std::to_string(Variable_GlobalNameCount()) + ")");
    if (static_cast<int64_t>(count) * kWordBytes > r.Remaining())
        return r.Fail("global count " + std::to_string(count) + " larger than the bytes left");
    saved->globals.resize(static_cast<size_t>(count));
    for (SavedValue& value : saved->globals) {
        if (!SavedValue_Read(r, &value))
            return false;
    }
    int32_t flags = 0;
    if (!r.Count(&flags, kWordBytes, "global flag count"))
        return false;
    saved->globalFlags.resize(static_cast<size_t>(flags));
    for (int32_t& flag : saved->globalFlags) {
        if (!r.S32(&flag))
            return false;
    }
    return true;
}

bool ReadCameras(SaveReader& r, SavedGame* saved)
{
    if (g_RoomCameraHooks.read != nullptr)
        return g_RoomCameraHooks.read(r, &saved->cameras);
    int32_t count = 0;
    if (!r.Count(&count, kWordBytes, "camera slot count"))
        return false;
    for (int32_t i = 0; i < count; ++i) {
        bool present = false;
        if (!ReadFlag(r, &present))
            return false;
        if (present)
            return r.Fail("the save holds cameras, which this game cannot restore");
    }
    return true;
}

bool ReadInstances(SaveReader& r, std::vector<InstanceRecord>* out, const char* what)
{
    int32_t count = 0;
    if (!r.Count(&count, kLeastInstanceBytes, what))
        return false;
    out->resize(static_cast<size_t>(count));
    for (InstanceRecord& record : *out) {
        if (!InstanceRecord_Read(r, &record))
            return false;
    }
    return true;
}

bool ReadSavedRoom(SaveReader& r, SavedRoom* room)
{
    if (!r.Text(&room->caption) || !r.S32(&room->width) || !r.S32(&room->height) || !r.S32(&room->speed) ||
        !r.S32(&room->persistent) || !r.U32(&room->colour) || !r.S32(&room->showColour) ||
        !r.Text(&room->creationCodeText))
        return false;
    for (RoomBackground& b : room->backgrounds) {
        if (!ReadFlag(r, &b.visible) || !ReadFlag(r, &b.foreground) || !r.S32(&b.index) || !r.F32(&b.x) ||
            !r.F32(&b.y) || !ReadFlag(r, &b.htiled) || !ReadFlag(r, &b.vtiled) || !r.F32(&b.hspeed) ||
            !r.F32(&b.vspeed) || !r.F32(&b.xscale) || !r.F32(&b.yscale) || !r.S32(&b.blend) || !r.F32(&b.alpha))
            return false;
    }
    if (!r.S32(&room->enableViews))
        return false;
    for (RoomView& v : room->views) {
        int32_t area[4] = {};
        if (!ReadFlag(r, &v.visible) || !r.S32(&area[0]) || !r.S32(&area[1]) || !r.S32(&area[2]) ||
            !r.S32(&area[3]) || !r.S32(&v.xport) || !r.S32(&v.yport) || !r.S32(&v.wport) || !r.S32(&v.hport) ||
            !r.F32(&v.angle) || !r.S32(&v.hborder) || !r.S32(&v.vborder) || !r.S32(&v.hspeed) ||
            !r.S32(&v.vspeed) || !r.S32(&v.object) || !r.S32(&v.reserved) || !r.S32(&v.cameraID))
            return false;
        v.xview = static_cast<float>(area[0]);
        v.yview = static_cast<float>(area[1]);
        v.wview = static_cast<float>(area[2]);
        v.hview = static_cast<float>(area[3]);
    }
    int32_t tiles = 0;
    if (!r.Count(&tiles, kTileBytes, "tile count"))
        return false;
    room->tiles.resize(static_cast<size_t>(tiles));
    for (RoomTile& t : room->tiles) {
        if (!r.F32(&t.x) || !r.F32(&t.y) || !r.S32(&t.background) || !r.S32(&t.left) || !r.S32(&t.top) ||
            !r.S32(&t.width) || !r.S32(&t.height) || !r.F32(&t.depth) || !r.S32(&t.id) || !r.F32(&t.xscale) ||
            !r.F32(&t.yscale) || !r.S32(&t.blend) || !r.F32(&t.alpha) || !ReadFlag(r, &t.visible))
            return false;
    }
    int32_t layers = 0;
    if (!r.Count(&layers, kLeastLayerBytes, "layer count"))
        return false;
    for (int32_t i = 0; i < layers; ++i) {
        if (!RoomLayers_ReadLayer(r))
            return false;
    }
    if (!ReadInstances(r, &room->active, "active instance count") ||
        !ReadInstances(r, &room->deactivated, "deactivated instance count"))
        return false;
    // The id table holds one instance per id: a room entered with two of one
    // id would leave the table naming a freed instance.
    std::unordered_set<int32_t> ids;
    for (const std::vector<InstanceRecord>* list : {&room->active, &room->deactivated}) {
        for (const InstanceRecord& record : *list) {
            if (!ids.insert(record.id).second)
                return r.Fail("two instances of id " + std::to_string(record.id) + " in one room");
        }
    }
    return true;
}

bool ReadSavedRooms(SaveReader& r, SavedGame* saved)
{
    int32_t count = 0;
    if (!r.Count(&count, kWordBytes, "room count") || !r.S32(&saved->lastInstanceId) || !r.S32(&saved->lastTileId))
        return false;
    saved->rooms.resize(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        bool present = false;
        if (!ReadFlag(r, &present))
            return false;
        if (!present)
            continue;
        if (Room_Get(i) == nullptr)
            return r.Fail("a saved room " + std::to_string(i) + ", which the game does not have");
        auto room = std::make_unique<SavedRoom>();
        if (!ReadSavedRoom(r, room.get()))
            return false;
        saved->rooms[static_cast<size_t>(i)] = std::move(room);
    }
    return true;
}

// ---------------------------------------------------------------------------
// Swapping in

void ApplyHeader(const SavedHeader& h)
{
    g_GameHeader.gameIdBlock[0] = static_cast<uint32_t>(h.gameId);
    g_CurrentRoomIndex = h.room;
    g_PendingRoom = h.pendingRoom;
    g_TransitionKind = h.transitionKind;
    g_RunState.score = h.score;
    g_RunState.showScore = h.showScore != 0;
    SetRunValue(SavedRunValue::ShowScoreAssigned, h.showScoreAssigned != 0 ? 1 : 0);
    g_RunState.captionScore = h.captionScore;
    g_RunState.lives = h.lives;
    g_RunState.showLives = h.showLives != 0;
    g_RunState.captionLives = h.captionLives;
    g_RunState.health = h.health;
    g_RunState.showHealth = h.showHealth != 0;
    g_RunState.captionHealth = h.captionHealth;
    SetRunValue(SavedRunValue::CursorSprite, h.cursorSprite);
    SetRunValue(SavedRunValue::CursorFrame, h.cursorFrame);
    SetRunValue(SavedRunValue::DrawEvents, h.drawEvents != 0 ? 1 : 0);
}

void ApplyGlobals(const SavedGame& saved)
{
    if (g_GlobalObject != nullptr) {
        GCOwnerScope owner(g_GlobalObject);
        for (size_t i = 0; i < saved.globals.size(); ++i) {
            RValue value;
            SavedValue_ToRValue(saved.globals[i], &value, g_GlobalObject);
            if (RValue* slot = SavedGlobalSlot(static_cast<int32_t>(i), true))
                RValue_Assign(slot, &value);
            RValue_Release(&value);
        }
    }
    if (GlobalVariable_ResizeFlags(static_cast<int32_t>(saved.globalFlags.size()))) {
        for (size_t i = 0; i < saved.globalFlags.size(); ++i)
            GlobalVariable_SetFlagAt(static_cast<int32_t>(i), saved.globalFlags[i] != 0 ? 1 : 0);
    }
}

void AddInstances(CRoom* room, const std::vector<InstanceRecord>& records, bool deactivated, bool activate)
{
    RoomInstanceList* list = deactivated ? &room->m_Deactive : &room->m_Active;
    for (const InstanceRecord& record : records) {
        CInstance* instance = CInstance_Create(record.x, record.y, record.id, record.objectIndex, false);
        // Made without joining its object's lists: leaving them again (a
        // walk of the whole list per instance) is nothing to do.
        instance->m_pObject = nullptr;
        // A root before its members are made, which may collect.
        GC_AddRoot(instance);
        InstanceRecord_Apply(instance, record, activate && !deactivated);
        if (deactivated)
            instance->m_Instflags |= kInstFlagOnDeactivatedList;
        list->Append(instance);
        if (activate) {
            Instance_AddToIdTable(instance);
            SavedLayers_PlaceInstance(room, instance);
        }
    }
}

std::unique_ptr<CRoom> MakeRoom(const SavedRoom& saved, bool activate)
{
    auto room = std::make_unique<CRoom>();
    room->m_caption = saved.caption;
    room->m_width = saved.width;
    room->m_height = saved.height;
    room->m_speed = saved.speed;
    room->m_persistent = saved.persistent != 0;
    room->m_colour = saved.colour;
    room->m_showColour = saved.showColour != 0;
    room->m_hasCreationCodeText = !saved.creationCodeText.empty();
    room->m_backgrounds = saved.backgrounds;
    room->m_enableViews = saved.enableViews != 0;
    room->m_views = saved.views;
    room->m_tiles = saved.tiles;
    room->m_tileCount = static_cast<int32_t>(saved.tiles.size());
    room->m_lastTileIndex = room->m_tileCount - 1;
    AddInstances(room.get(), saved.active, false, activate);
    AddInstances(room.get(), saved.deactivated, true, activate);
    return room;
}

void ApplyRooms(SavedGame& saved)
{
    if (g_CurrentRoom != nullptr) {
        g_CurrentRoom->DeleteActiveInstances();
        g_CurrentRoom->DeleteDeactivatedInstances();
    }
    g_ActivationChanges.Clear();
    g_LastInstanceId = saved.lastInstanceId;
    g_LastTileId = saved.lastTileId;
    // The old rooms go first, cut from their cameras; their deletion runs
    // nothing for the instances already taken out above.
    for (std::unique_ptr<CRoom>& room : g_RunRooms) {
        if (room == nullptr)
            continue;
        for (RoomView& view : room->m_views)
            view.cameraID = -1;
        CRoom* const gone = room.get();
        if (g_CurrentRoom == gone)
            g_CurrentRoom = nullptr;
        room.reset();
    }
    g_CurrentRoom = nullptr;
    CollisionTree_Reset();
    g_RunRooms.clear();
    g_RunRooms.resize(std::max(saved.rooms.size(), static_cast<size_t>(Room_GetCount())));
    const int32_t current = saved.header.room;
    for (size_t i = 0; i < saved.rooms.size(); ++i) {
        if (saved.rooms[i] != nullptr)
            g_RunRooms[i] = MakeRoom(*saved.rooms[i], static_cast<int32_t>(i) == current);
    }
    if (current >= 0 && static_cast<size_t>(current) < g_RunRooms.size())
        g_CurrentRoom = g_RunRooms[static_cast<size_t>(current)].get();
    GC_SetRoomCurrent(g_CurrentRoom != nullptr);
    if (g_CurrentRoom == nullptr)
        return;
    for (CInstance* instance = g_CurrentRoom->m_Active.m_pFirst; instance != nullptr; instance = instance->m_pNext) {
        if (Instance_FindById(instance->i_id) != instance)
            Instance_AddToIdTable(instance);
        CollisionTree_AddInstance(instance);
    }
    CollisionTree_Rebuild(true);
}

} // namespace

void SavedGame_Write(IBuffer* buffer)
{
    SaveWriter w(buffer);
    WriteSavedHeader(w);
    WriteSavedGlobals(w);
    if (g_RoomCameraHooks.write != nullptr)
        g_RoomCameraHooks.write(w);
    else
        w.S32(0);  // no cameras
    w.S32(static_cast<int32_t>(g_RunRooms.size()));
    w.S32(g_LastInstanceId);
    w.S32(g_LastTileId);
    for (const std::unique_ptr<CRoom>& room : g_RunRooms) {
        w.S32(room != nullptr ? 1 : 0);
        if (room != nullptr)
            WriteSavedRoom(w, room.get());
    }
    VirtualKey_Save(w);
}

bool SavedGame_Read(IBuffer* buffer, SavedGame* out, std::string* error)
{
    SaveReader r(buffer);
    const bool ok = ReadSavedHeader(r, &out->header) && ReadSavedGlobals(r, out) && ReadCameras(r, out) && ReadSavedRooms(r, out) &&
                    VirtualKey_Load(r);
    if (!ok && error != nullptr)
        *error = r.Failed() ? r.Error() : std::string("the save could not be read");
    return ok;
}

void SavedGame_Apply(SavedGame& saved)
{
    ApplyHeader(saved.header);
    ApplyGlobals(saved);
    ApplyRooms(saved);
    if (saved.cameras != nullptr && g_RoomCameraHooks.apply != nullptr)
        g_RoomCameraHooks.apply(saved.cameras.get());
}
