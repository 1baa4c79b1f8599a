#include "engine/runner/step.h"

#include "engine/audio/audio.h"
#include "engine/draw/draw_room.h"
#include "engine/io/input.h"
#include "engine/net/network.h"
#include "engine/platform/timing.h"
#include "engine/render/render_state.h"
#include "engine/runner/debug_markers.h"
#include "engine/runner/event_dispatch.h"
#include "engine/runner/event_phases.h"
#include "engine/runner/frame_clock.h"
#include "engine/runner/game_header.h"
#include "engine/runner/game_load.h"
#include "engine/runner/room.h"
#include "engine/runner/room_transitions.h"
#include "engine/runner/window.h"
#include "engine/runtime/gc.h"
#include "engine/runtime/instance.h"
#include "engine/sequences/sequences.h"
#include "engine/sprites/particles.h"
#include "engine/sprites/sprite_table.h"


int64_t g_DeltaTime = 0;
int32_t g_StepCounter = 0;
PtrList<CInstance*> g_ActivationChanges;
PtrList<CInstance*> g_ObjectChanges;
PtrList<CInstance*> g_DepthChanges;
PtrList<int32_t> g_ParticleDepthChanges;

namespace {
constexpr uint32_t kGarbageCollectorColour = 0xFFFF0000;
constexpr uint32_t kInputColour = 0xFF00FF00;
constexpr uint32_t kDrawColour = 0xFF00FFFF;
constexpr uint32_t kScrollColour = 0xFF008080;
constexpr uint32_t kUpdateColour = 0xFF0000FF;

// Sprites do not carry their playback speed yet: every sprite animates at
// one frame per game frame.
constexpr int32_t kSpriteSpeedFramesPerGameFrame = 1;
constexpr int32_t kSpriteSpeedType = kSpriteSpeedFramesPerGameFrame;
constexpr float kSpriteSpeed = 1.0f;

FrameOverride g_FrameOverride = nullptr;
int g_FrameContextStorage = 0;
int64_t g_RollbackFrame = -1;
int64_t g_ConfirmedFrame = -1;
bool g_RollbackActive = false;
int64_t g_PreviousStepTime = 0;
StepPhaseObserver g_PhaseObserver = nullptr;

void Observe(const char* phase)
{
    if (g_PhaseObserver != nullptr)
        g_PhaseObserver(phase);
}

bool RoomChangePending() { return g_PendingRoom != kPendingRoomNone; }

// What the pre-pass notes for the later phases.
struct UpdateState {
    bool anyTimelineRunning = false;
    bool anyOnPath = false;
};

// Calls visit(instance) for each instance on the room's active list that is
// not deleted, reading the next link first: an event may destroy the
// instance or make new ones (which join at the tail and are visited too).
template <typename Visit>
void ForEachActiveInstance(Visit&& visit)
{
    if (g_CurrentRoom == nullptr)
        return;
    CInstance* next = nullptr;
    for (CInstance* instance = g_CurrentRoom->m_Active.m_pFirst; instance != nullptr; instance = next) {
        next = instance->m_pNext;
        if (!instance->HasFlag(kInstFlagDeleted))
            visit(instance);
    }
}

void Phase_PrePass(UpdateState& state)
{
    state.anyTimelineRunning = false;
    state.anyOnPath = false;
    ForEachActiveInstance([&state](CInstance* instance) {
        instance->i_xprevious = instance->i_x;
        instance->i_yprevious = instance->i_y;
        if (InstancePathState* path = instance->pPath) {
            path->i_pathpositionprevious = path->i_pathposition;
            if (path->i_pathindex >= 0)
                state.anyOnPath = true;
        }
        if (instance->HasFlag(kInstFlagTimelineRunning))
            state.anyTimelineRunning = true;
        Instance_AnimateImage(instance);
    });
}

void Phase_Layers(UpdateState&)
{
    if (g_CurrentRoom != nullptr)
        g_CurrentRoom->UpdateLayers();
}

void Phase_BeginStep(UpdateState&)
{
    CSequenceRegistry::FireRoomEvent(g_CurrentRoom, EVENT_STEP, STEP_BEGIN);
    HandleStep(STEP_BEGIN);
}

void Phase_Network(UpdateState&) { Network_ProcessEvents(); }

void Phase_TimeLines(UpdateState& state)
{
    if (state.anyTimelineRunning)
        Run_TimeLines();
}

void Phase_TimeSources(UpdateState&) { Run_TimeSources(); }
void Phase_Alarms(UpdateState&) { HandleAlarm(); }
void Phase_Keyboard(UpdateState&) { Run_KeyboardEvents(); }
void Phase_Joystick(UpdateState&) { IO_JoystickEvents(); }
void Phase_Mouse(UpdateState&) { HandleMouse(); }

void Phase_Step(UpdateState&)
{
    Effects_Step();
    Sequence_UpdateAll(g_CurrentRoom);
    CSequenceRegistry::FireRoomEvent(g_CurrentRoom, EVENT_STEP, STEP_NORMAL);
    HandleStep(STEP_NORMAL);
}

void Phase_Broadcasts(UpdateState&) { Sequence_DeliverBroadcasts(); }

// Moves the instance along its path; true when it reached an end of the
// path. Paths do not exist yet, so no instance is ever on one.
bool AdvancePath(CInstance*) { return false; }

void Phase_Motion(UpdateState&)
{
    // A room with a physics world moves its instances in the world's step,
    // which comes with physics.
    if (g_CurrentRoom != nullptr && g_CurrentRoom->HasPhysicsWorld())
        return;
    const int64_t pass = EventPass_Begin();
    ForEachActiveInstance([pass](CInstance* instance) {
        CInstance_ApplyFriction(instance);
        if (AdvancePath(instance) && instance->m_createdPass <= pass)
            Event_Dispatch(instance, instance, EVENT_OTHER, OTHER_PATH_END);
        CInstance_SetPosition(instance, instance->i_x + instance->i_hspeed, instance->i_y + instance->i_vspeed);
    });
}

void Phase_Other(UpdateState&) { HandleOther(); }
void Phase_Async(UpdateState&) { Run_DispatchHttpResults(); }

void Phase_Collisions(UpdateState&)
{
    if (g_CurrentRoom == nullptr || !g_CurrentRoom->HasPhysicsWorld())
        HandleCollision();
}

void Phase_EndStep(UpdateState&)
{
    CSequenceRegistry::FireRoomEvent(g_CurrentRoom, EVENT_STEP, STEP_END);
    HandleStep(STEP_END);
}

void Phase_Particles(UpdateState&) { ParticleSystem_UpdateAll(); }

struct UpdatePhase {
    const char* name;
    void (*run)(UpdateState&);
    bool flushAndCheck;  // UpdateActiveLists after it, then stop if a room change is pending
};

// The order of the game update; it never changes.
constexpr UpdatePhase kUpdatePhases[] = {
    {"PrePass", Phase_PrePass, false},
    {"Layers", Phase_Layers, false},
    {"BeginStep", Phase_BeginStep, true},
    {"Network", Phase_Network, true},
    {"TimeLines", Phase_TimeLines, true},
    {"TimeSources", Phase_TimeSources, true},
    {"Alarms", Phase_Alarms, true},
    {"Keyboard", Phase_Keyboard, true},
    {"Joystick", Phase_Joystick, true},
    {"Mouse", Phase_Mouse, true},
    {"Step", Phase_Step, true},
    {"Broadcasts", Phase_Broadcasts, false},
    {"Motion", Phase_Motion, true},
    {"Other", Phase_Other, true},
    {"Async", Phase_Async, true},
    {"Collisions", Phase_Collisions, true},
    {"EndStep", Phase_EndStep, true},
    {"Particles", Phase_Particles, false},
};
} // namespace

void Run_Update()
{
    DebugMarker_Begin(kUpdateColour, "Update");
    UpdateState state;
    for (const UpdatePhase& phase : kUpdatePhases) {
        Observe(phase.name);
        phase.run(state);
        if (!phase.flushAndCheck)
            continue;
        UpdateActiveLists();
        if (RoomChangePending())
            break;
    }
    DebugMarker_End();
}

int64_t UpdateActiveLists()
{
    Observe("UpdateActiveLists");
    if (g_ActivationChanges.Count() > 0) {
        if (g_CurrentRoom != nullptr)
            g_CurrentRoom->ApplyActivationChanges();
        g_ActivationChanges.Clear();
    }
    for (CInstance* instance : g_ObjectChanges)
        CInstance_FinishObjectChange(instance);
    g_ObjectChanges.Clear();
    // Re-placing instances and particle systems on layers for a new depth
    // needs layers; until they exist the queued changes have nowhere to go.
    g_DepthChanges.Clear();
    g_ParticleDepthChanges.Clear();
    Audio_FlushPendingChanges();
    return 0;
}

void Instance_AnimateImage(CInstance* instance)
{
    const CSprite* sprite = Sprite_Get(instance->i_spriteindex);
    const float imageNumber = sprite != nullptr ? static_cast<float>(sprite->m_numb) : 0.0f;
    if (sprite == nullptr) {
        instance->i_imageindex += instance->i_imagespeed;
    } else if (kSpriteSpeedType == kSpriteSpeedFramesPerGameFrame) {
        // Sprites driven by a sequence come with sequences.
        instance->i_imageindex += instance->i_imagespeed * kSpriteSpeed;
    } else {
        const float gameSpeed = static_cast<float>(GameClock.GetFPS());
        if (gameSpeed != 0.0f)
            instance->i_imageindex += kSpriteSpeed / gameSpeed * instance->i_imagespeed;
    }
    // Once per step, not modulo: a speed above the frame count still gives
    // one wrap and one Animation End.
    if (instance->i_imageindex >= imageNumber) {
        instance->m_pendingImageAdd += imageNumber;
        instance->i_imageindex -= imageNumber;
        Event_Dispatch(instance, instance, EVENT_OTHER, OTHER_ANIMATION_END);
    } else if (instance->i_imageindex < 0.0f) {
        instance->m_pendingImageAdd -= imageNumber;
        instance->i_imageindex += imageNumber;
        Event_Dispatch(instance, instance, EVENT_OTHER, OTHER_ANIMATION_END);
    }
}

void Instance_SetSequencePosition(CInstance* instance, float position, bool)
{
    // The playback mode, the sprite frames track and the sequence's events
    // come with sequences; without one the position is all there is.
    instance->i_lastSequencePos = instance->i_sequencePos;
    instance->i_sequencePos = position;
}

void Instance_RemoveFromPendingLists(CInstance* instance)
{
    g_ActivationChanges.Remove(instance);
    g_ObjectChanges.Remove(instance);
    g_DepthChanges.Remove(instance);
}

void Run_StepBeginPhase(void*)
{
    Observe("StepBegin");
    const int64_t now = Timing_GetMicroseconds();
    g_DeltaTime = now - g_PreviousStepTime;
    g_PreviousStepTime = now;
    DebugMarker_Begin(kGarbageCollectorColour, "Garbage Collector");
    DebugMarker_End();
    RenderStateManager_Flush();
}

void Run_InputPhase(void*)
{
    Observe("Input");
    DebugMarker_Begin(kInputColour, "IO&Ruxo");
    IO_Update();
    IO_PauseEvent();
    DebugMarker_End();
}

void Run_UpdateCallback(void*) { Run_Update(); }

void Run_DrawPhase(void*)
{
    if (RoomChangePending())
        return;
    Observe("Draw");
    DebugMarker_Begin(kDrawColour, "Draw");
    TextureLoadManager_FrameStep();
    if (g_CurrentRoom != nullptr)
        g_CurrentRoom->FlushPendingDestroys(true);
    if (g_DrawEventEnabled) {
        DrawRoom();
        UpdateActiveLists();
    }
    DebugMarker_End();

    Observe("Scroll");
    DebugMarker_Begin(kScrollColour, "Scroll");
    if (g_CurrentRoom != nullptr)
        g_CurrentRoom->ScrollViews();
    Video_Step();
    UpdateActiveLists();
    ++g_StepCounter;
    DebugMarker_End();
}

void Run_CollectPhase(void*)
{
    if (RoomChangePending())
        return;
    Observe("GarbageCollector");
    DebugMarker_Begin(kGarbageCollectorColour, "Garbage Collector");
    GC_Collect(-1);
    DebugMarker_End();
}

void Run_ProcessPendingRoomCallback(void*) { Run_ProcessPendingRoom(); }

void DoAStep()
{
    void* context = Run_GetFrameContext();
    if (g_FrameOverride != nullptr) {
        g_FrameOverride(context);
        return;
    }
    Run_StepBeginPhase(context);
    Game_ProcessQueuedLoad();
    Run_InputPhase(context);
    if (g_OptionFreezeOnLostFocus && !Window_IsActive())
        return;
    Run_Update();
    if (!RoomChangePending()) {
        Run_DrawPhase(context);
        Run_CollectPhase(context);
    }
    // Every store pushes its owner and pops it again: anything left on the
    // owner stack here is a store that forgot its pop.
    GC_CheckOwnerStackBalanced();
}

void Step_SetPreviousStepTime(int64_t microseconds) { g_PreviousStepTime = microseconds; }

void Step_Reset()
{
    g_DeltaTime = 0;
    g_StepCounter = 0;
    g_ActivationChanges.Clear();
    g_ObjectChanges.Clear();
    g_DepthChanges.Clear();
    g_ParticleDepthChanges.Clear();
    g_FrameOverride = nullptr;
    g_RollbackFrame = -1;
    g_ConfirmedFrame = -1;
    g_RollbackActive = false;
}

void Run_SetFrameOverride(FrameOverride callback) { g_FrameOverride = callback; }
void* Run_GetFrameContext() { return &g_FrameContextStorage; }
void Run_SetRollbackFrame(int64_t frame) { g_RollbackFrame = frame; }
int64_t Run_GetRollbackFrame() { return g_RollbackFrame; }
void Run_SetConfirmedFrame(int64_t frame) { g_ConfirmedFrame = frame; }
int64_t Run_GetConfirmedFrame() { return g_ConfirmedFrame; }
void Run_SetRollbackActive(bool active) { g_RollbackActive = active; }
bool Run_IsRollbackActive() { return g_RollbackActive; }
void Run_SetPhaseObserver(StepPhaseObserver observer) { g_PhaseObserver = observer; }
