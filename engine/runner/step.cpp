#include "engine/runner/step.h"

#include "engine/audio/audio.h"
#include "engine/draw/draw_room.h"
#include "engine/io/input.h"
#include "engine/net/network.h"
#include "engine/platform/timing.h"
#include "engine/render/render_state.h"
#include "engine/runner/debug_markers.h"
#include "engine/runner/event_phases.h"
#include "engine/runner/game_header.h"
#include "engine/runner/game_load.h"
#include "engine/runner/room.h"
#include "engine/runner/room_transitions.h"
#include "engine/runner/window.h"
#include "engine/runtime/gc.h"
#include "engine/sequences/sequences.h"
#include "engine/sprites/particles.h"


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

constexpr int32_t kEventStep = 0;
constexpr int32_t kEventBeginStep = 1;
constexpr int32_t kEventEndStep = 2;
constexpr int32_t kEventTypeStep = 3;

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

void Phase_PrePass(UpdateState& state)
{
    // Previous positions and image animation walk the room's active
    // instances; they arrive with instances.
    state.anyTimelineRunning = false;
    state.anyOnPath = false;
}

void Phase_Layers(UpdateState&)
{
    if (g_CurrentRoom != nullptr)
        g_CurrentRoom->UpdateLayers();
}

void Phase_BeginStep(UpdateState&)
{
    CSequenceRegistry::FireRoomEvent(g_CurrentRoom, kEventTypeStep, kEventBeginStep);
    HandleStep(kEventBeginStep);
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
    CSequenceRegistry::FireRoomEvent(g_CurrentRoom, kEventTypeStep, kEventStep);
    HandleStep(kEventStep);
}

void Phase_Broadcasts(UpdateState&) { Sequence_DeliverBroadcasts(); }

void Phase_Motion(UpdateState&)
{
    // The physics world's step or friction, gravity, paths and speed on the
    // room's instances; both arrive with rooms and instances. The pass
    // number is taken all the same, as every per-instance pass does.
    if (g_CurrentRoom != nullptr && g_CurrentRoom->HasPhysicsWorld())
        return;
    ++g_EventPass;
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
    CSequenceRegistry::FireRoomEvent(g_CurrentRoom, kEventTypeStep, kEventEndStep);
    HandleStep(kEventEndStep);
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
    // Moving instances between object lists and layers needs objects and
    // layers; until they exist the queued changes have nowhere to go.
    g_ObjectChanges.Clear();
    g_DepthChanges.Clear();
    g_ParticleDepthChanges.Clear();
    Audio_FlushPendingChanges();
    return 0;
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
