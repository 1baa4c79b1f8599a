#include "engine/world/room_transitions.h"

#include "engine/world/collision_events.h"

#include "engine/io/input.h"
#include "engine/platform/timing.h"
#include "engine/world/collision_tree.h"
#include "engine/vm/compiled_game.h"
#include "engine/platform/console.h"
#include "engine/world/event_dispatch.h"
#include "engine/platform/frame_clock.h"
#include "engine/datafile/game_header.h"
#include "engine/platform/host_state.h"
#include "engine/world/object_event_lists.h"
#include "engine/world/objects.h"
#include "engine/world/room.h"
#include "engine/world/room_hooks.h"
#include "engine/world/room_views.h"
#include "engine/world/room_table.h"
#include "engine/world/run_state.h"
#include "engine/world/step_state.h"
#include "engine/runtime/gc.h"
#include "engine/world/instance.h"
#include "engine/world/instance_geometry.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/object_base.h"
#include "engine/runtime/object_kinds.h"
#include "engine/runtime/object_prototypes.h"
#include "engine/vm/code.h"
#include "engine/runtime/runtime_error.h"

#include <algorithm>

int32_t g_PendingRoom = kPendingRoomNone;
bool RoomEntered = false;
int32_t g_CurrentRoomIndex = -1;
int32_t g_TransitionKind = 0;
std::string g_GameChangeFile;
std::string g_GameChangeExitFile;
PersistentCarry g_PersistentCarry;

namespace {
// Set on a placed instance that took over a carried one: its creation is
// skipped once.
constexpr uint32_t kInstFlagCarriedIn = 1u << 8;
constexpr uint32_t kCarrySkipFlags = kInstFlagDeleted | kInstFlagDeactivated | kInstFlagMarkedForDestroy;
constexpr size_t kCarryStartSlots = 10;

constexpr int32_t kEventGameStart = 2;
constexpr int32_t kEventGameEnd = 3;
constexpr int32_t kEventRoomStart = 4;
constexpr int32_t kEventRoomEnd = 5;

// The event on every active instance, other = self. The next link is read
// first: an instance may leave the list during its own event.
void DispatchToActive(CRoom* room, int32_t type, int32_t number)
{
    for (CInstance* instance = room->m_Active.m_pFirst; instance != nullptr;) {
        CInstance* const next = instance->m_pNext;
        if ((instance->m_Instflags & kEventPassSkipFlags) == 0)
            Event_Dispatch(instance, instance, type, number);
        instance = next;
    }
}

void FlushLists(CRoom* room, bool withStamped)
{
    UpdateActiveLists();
    room->ProcessPendingDestroys(withStamped);
}

void ClearCarry()
{
    g_PersistentCarry.instances.clear();
    g_PersistentCarry.layerNames.clear();
}

// The carried instances are roots until they reach a room; one that never
// will is handed to the collector. It is on no object list, and its object
// may be gone before the collector frees it.
void ReleaseCarry()
{
    for (CInstance* instance : g_PersistentCarry.instances) {
        if (instance == nullptr)
            continue;
        instance->m_pObject = nullptr;
        GC_RemoveRoot(instance);
    }
    ClearCarry();
}

// The object of the instance becomes tracked when an ancestor takes part in
// collisions and the object itself does not.
void TrackWhenAncestorDoes(CInstance* instance)
{
    CObject* object = instance->m_pObject;
    constexpr uint32_t kTakesPart = kObjectFlagCollisionPair | kObjectFlagInTreeOnDemand;
    if (object == nullptr || (object->flags & kTakesPart) != 0)
        return;
    for (const CObject* ancestor = object->parent; ancestor != nullptr; ancestor = ancestor->parent) {
        if ((ancestor->flags & kTakesPart) != 0) {
            object->flags |= kObjectFlagInTreeOnDemand;
            return;
        }
    }
}

void PutCarriedInstances(CRoom* room)
{
    for (CInstance* carried : g_PersistentCarry.instances) {
        if (carried == nullptr)
            continue;
        // Layers come with the layer system: a carried instance enters on none.
        CInstance* placed = Instance_FindById(carried->i_id);
        if (placed != nullptr && placed != carried && room->m_Active.Contains(placed)) {
            // A placed copy of the same id takes over the carried state.
            CInstance_CopyFrom(placed, carried, true);
            placed->m_Instflags |= kInstFlagCarriedIn;
            placed->m_Instflags &= ~(kInstFlagOnLayer | kInstFlagInCollisionTree);
            placed->m_layerID = -1;
            GC_RemoveRoot(carried);
            CollisionTree_AddInstance(placed);
            continue;
        }
        if (carried->m_pObject != nullptr)
            carried->m_pObject->AddInstance(carried);
        CInstance_MarkBBoxDirty(carried);
        CInstance_CreatePhysicsObject(carried, room);
        room->m_Active.Prepend(carried);
        Instance_AddToIdTable(carried);
        carried->m_layerID = -1;
        carried->m_Instflags |= kInstFlagCarriedIn;
        carried->m_Instflags &= ~kInstFlagInCollisionTree;
        TrackWhenAncestorDoes(carried);
        CollisionTree_AddInstance(carried);
    }
    ClearCarry();
}

// Pre Create, pre-creation code, Create and creation code of every placed
// instance, in creation order.
void RunPlacedCreation(CRoom* room)
{
    const std::vector<int32_t> ids = std::move(room->m_createdIds);
    room->m_createdIds.clear();
    for (int32_t id : ids) {
        CInstance* instance = Instance_FindById(id);
        if (instance == nullptr)
            continue;
        if (instance->HasFlag(kInstFlagCarriedIn)) {
            instance->m_Instflags &= ~kInstFlagCarriedIn;
            continue;
        }
        if (instance->IsGone())
            continue;
        Event_Dispatch(instance, instance, EVENT_PRE_CREATE, 0);
        Code_RunAndReport(instance, instance, static_cast<CCode*>(instance->m_pPreCreateCode), nullptr, 0);
        Event_Dispatch(instance, instance, EVENT_CREATE, 0);
        Code_RunAndReport(instance, instance, static_cast<CCode*>(instance->m_pCreationCode), nullptr, 0);
        instance->m_Instflags |= kInstFlagCreated;
    }
}

// The room's creation code runs with a fresh script object as self and
// other, as the room's own event.
void RunRoomCreationCode(CRoom* room)
{
    if (!room->m_hasCreationCodeText || room->m_pCreationCode == nullptr)
        return;
    const int32_t globals = g_CompiledGame != nullptr ? g_CompiledGame->globalCount : 0;
    const int32_t instances = g_CompiledGame != nullptr ? g_CompiledGame->instanceCount : 0;
    KZObjectBase* self =
        KZObjectBase_Allocate(static_cast<uint32_t>(std::max(globals, instances)), kSlotKindUnset, OBJECT_KIND_STRUCT,
                              false);
    JS_InitPlainStruct(self);
    GC_AddRoot(self);
    {
        CurrentEventScope scope({EVENT_ROOM_CREATION_CODE, -1, -1});
        CInstance* const asInstance = reinterpret_cast<CInstance*>(self);
        Code_RunAndReport(asInstance, asInstance, room->m_pCreationCode, nullptr, 0);
    }
    GC_RemoveRoot(self);
}
} // namespace

bool PersistentCarry_HasId(int32_t id)
{
    return std::any_of(g_PersistentCarry.instances.begin(), g_PersistentCarry.instances.end(),
                       [id](const CInstance* instance) { return instance != nullptr && instance->i_id == id; });
}

// ---------------------------------------------------------------------------
// Starting the game

void Run_InitGame()
{
    Event_ResetState();
    ObjectLists_Build();
    g_RunRooms.resize(static_cast<size_t>(Room_GetCount()));
    if (!g_PersistentCarry.instances.empty()) {
        RunnerConsole->Output("Doing Persistent Instances\n");
        ReleaseCarry();
        RunnerConsole->Output("Done Persistent Instances\n");
    }
    ClearCarry();
    if (g_PendingRoom == kPendingRoomEndGame || g_PendingRoom == kPendingRoomEndNow) {
        RunnerConsole->Output("Game ended before loading first room\n");
        Running = false;
        return;
    }
    if (g_PendingRoom == kPendingRoomNone || g_PendingRoom == kPendingRoomRestart) {
        if (Room_GetCount() == 0 && g_RoomOrder.empty()) {
            // A game without rooms runs on an empty screen.
            DebugConsole->Output("The game has no rooms: running without one\n");
            g_PendingRoom = kPendingRoomNone;
            return;
        }
        const int32_t first = RoomOrder_First();
        if (!Room_Exists(first)) {
            if (g_RoomOrder.empty())
                ReportRuntimeError("Unable to start the game: the room order is empty");
            else
                ReportRuntimeError("Unable to start the game: the first room %d does not exist", first);
            g_PendingRoom = kPendingRoomEndNow;
            Running = false;
            return;
        }
        g_PendingRoom = first;
    }
    RunnerConsole->Output("About to startroom\n");
    if (Run_EnterRoom(g_PendingRoom, true) && g_PendingRoom >= 0)
        Run_SwitchRoom(g_PendingRoom);
}


// ---------------------------------------------------------------------------
// Entering and leaving rooms

bool Run_EnterRoom(int32_t index, bool gameStart)
{
    g_PendingRoom = kPendingRoomNone;
    if (gameStart)
        IO_Clear();
    const CRoom* definition = Room_Get(index);
    if (definition == nullptr) {
        ReportRuntimeError("Unexisting room number: %d", index);
        g_PendingRoom = kPendingRoomEndNow;
        return false;
    }
    if (g_RunRooms.size() <= static_cast<size_t>(index))
        g_RunRooms.resize(static_cast<size_t>(index) + 1);
    g_CurrentRoomIndex = index;
    CRoom* room = g_RunRooms[static_cast<size_t>(index)].get();
    const bool firstVisit = room == nullptr;
    if (firstVisit) {
        g_CurrentRoom = nullptr;
        auto made = std::make_unique<CRoom>();
        room = made.get();
        g_RunRooms[static_cast<size_t>(index)] = std::move(made);
        g_CurrentRoom = room;
        room->CopyFrom(*definition, false, true);
    } else {
        g_CurrentRoom = room;
        for (CInstance* instance = room->m_Active.m_pFirst; instance != nullptr; instance = instance->m_pNext) {
            if (instance->m_pObject != nullptr)
                instance->m_pObject->AddInstance(instance);
            if (instance->m_pObject != nullptr && instance->m_pObject->usesPhysics)
                CInstance_CreatePhysicsObject(instance, room);
            Instance_AddToIdTable(instance);
            instance->m_Instflags &= ~kInstFlagInCollisionTree;
        }
        for (CInstance* instance = room->m_Deactive.m_pFirst; instance != nullptr; instance = instance->m_pNext) {
            if (instance->m_pObject != nullptr && instance->m_pObject->usesPhysics)
                CInstance_CreatePhysicsObject(instance, room);
            instance->m_Instflags &= ~kInstFlagInCollisionTree;
        }
        CollisionTree_Rebuild(false);
    }
    RoomCameras_RoomStart();
    GC_SetRoomCurrent(true);
    PutCarriedInstances(room);
    RoomLayers_StartForRoom(room);
    if (g_WorldViewHooks.roomStarted != nullptr)
        g_WorldViewHooks.roomStarted();
    if (firstVisit)
        RunPlacedCreation(room);
    FlushLists(room, false);
    if (gameStart) {
        DispatchToActive(room, EVENT_OTHER, kEventGameStart);
        FlushLists(room, false);
    }
    if (firstVisit)
        RunRoomCreationCode(room);
    DispatchToActive(room, EVENT_OTHER, kEventRoomStart);
    FlushLists(room, false);
    RoomEntered = true;
    return true;
}

void Run_LeaveRoom(bool gameEnding)
{
    CRoom* room = g_CurrentRoom;
    if (room == nullptr)
        return;
    RoomCameras_RoomEnd(*room);
    FlushLists(room, true);
    const int32_t saved = g_PendingRoom;
    g_PendingRoom = kPendingRoomNone;
    DispatchToActive(room, EVENT_OTHER, kEventRoomEnd);
    FlushLists(room, false);
    if (gameEnding) {
        DispatchToActive(room, EVENT_OTHER, kEventGameEnd);
        room->CleanUpPersistentInstances();
        FlushLists(room, false);
    }
    g_PendingRoom = saved;
    room->ApplyActivationChanges();

    ClearCarry();
    g_PersistentCarry.instances.reserve(kCarryStartSlots);
    g_PersistentCarry.layerNames.reserve(kCarryStartSlots);
    for (CInstance* instance = room->m_Active.m_pFirst; instance != nullptr; instance = instance->m_pNext) {
        CInstance_DestroyPhysicsObject(instance);
        if (instance->HasFlag(kInstFlagPersistent) && (instance->m_Instflags & kCarrySkipFlags) == 0) {
            g_PersistentCarry.instances.push_back(instance);
            g_PersistentCarry.layerNames.emplace_back();
        }
    }
    if (room->m_persistent) {
        for (CInstance* carried : g_PersistentCarry.instances)
            room->RemoveInstanceKeepObject(carried, true);
    }
    FlushLists(room, false);
    RoomLayers_EndForRoom(room);

    if (room->m_persistent) {
        constexpr uint32_t kStays = kInstFlagDeleted | kInstFlagDeactivated | kInstFlagPersistent |
                                    kInstFlagMarkedForDestroy;
        for (CInstance* instance = room->m_Active.m_pFirst; instance != nullptr; instance = instance->m_pNext) {
            if ((instance->m_Instflags & kStays) != 0)
                continue;
            if (instance->m_pObject != nullptr)
                instance->m_pObject->RemoveInstance(instance);
            if (Instance_FindById(instance->i_id) == instance)
                Instance_RemoveFromIdTable(instance);
        }
        CollisionTree_Reset();
        g_CurrentRoom = nullptr;
    } else {
        // The destructor runs the Clean Up events and lets the carried
        // instances go on.
        g_RunRooms[static_cast<size_t>(g_CurrentRoomIndex)].reset();
        g_CurrentRoom = nullptr;
    }
    GC_SetRoomCurrent(false);
    g_ActivationChanges.Clear();
}

void Run_SwitchRoom(int32_t index)
{
    Run_LeaveRoom(false);
    Run_EnterRoom(index, false);
}

bool Run_ProcessPendingRoom()
{
    switch (g_PendingRoom) {
    case kPendingRoomNone:
        return false;
    case kPendingRoomEndGame:
    case kPendingRoomEndNow:
        Running = false;
        return true;
    case kPendingRoomRestart:
        Run_EndGame();
        if (g_GameRestartHook != nullptr)
            g_GameRestartHook();
        Run_InitGame();
        return false;
    case kPendingRoomLoad:
        g_PendingRoom = kPendingRoomNone;
        IO_Clear();
        return false;
    default:
        if (g_PendingRoom < 0) {
            // No other negative code exists; treat it as nothing pending.
            g_PendingRoom = kPendingRoomNone;
            return false;
        }
        Run_SwitchRoom(g_PendingRoom);
        return false;
    }
}

// ---------------------------------------------------------------------------
// Ending the game

void (*g_GameRestartHook)() = nullptr;

void Run_EndGame()
{
    Run_LeaveRoom(true);
    // Deleting a kept room runs its Clean Up events with that room current.
    for (std::unique_ptr<CRoom>& room : g_RunRooms)
        room.reset();
    g_RunRooms.clear();
    g_CurrentRoom = nullptr;
    g_CurrentRoomIndex = -1;
    CollisionTree_Reset();
    Collision_FreePairs();
    GC_SetRoomCurrent(false);
}

void Run_FreeCarryOver() { ReleaseCarry(); }

void Run_ResetGameState()
{
    GameClock.SetFixedFPS(g_GameHeader.gameSpeed);
    g_RunState.lives = -1;
    g_RunState.score = 0;
    g_StepCounter = 0;
    g_TransitionKind = 0;
}

void RoomTransitions_Reset()
{
    g_PendingRoom = kPendingRoomNone;
    RoomEntered = false;
    g_CurrentRoomIndex = -1;
    g_TransitionKind = 0;
    g_GameChangeFile.clear();
    g_GameChangeExitFile.clear();
}
