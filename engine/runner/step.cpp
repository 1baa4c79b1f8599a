#include "engine/runner/step.h"

#include "engine/audio/audio.h"
#include "engine/draw/draw_room.h"
#include "engine/gamecode/live_values.h"
#include "engine/input/input_events.h"
#include "engine/input/joystick_events.h"
#include "engine/io/input.h"
#include "engine/net/network.h"
#include "engine/platform/timing.h"
#include "engine/render/render_state.h"
#include "engine/runner/debug_markers.h"
#include "engine/world/event_dispatch.h"
#include "engine/world/event_phases.h"
#include "engine/platform/frame_clock.h"
#include "engine/datafile/game_header.h"
#include "engine/world/game_load.h"
#include "engine/world/room.h"
#include "engine/world/room_transitions.h"
#include "engine/world/step_state.h"
#include "engine/runner/window.h"
#include "engine/runtime/gc.h"
#include "engine/runtime/gc_validate.h"
#include "engine/world/instance.h"
#include "engine/sequences/sequences.h"
#include "engine/sprites/particles.h"
#include "engine/sprites/sprite_table.h"



namespace {
constexpr uint32_t kGarbageCollectorColour = 0xFFFF0000;
constexpr uint32_t kInputColour = 0xFF00FF00;
constexpr uint32_t kDrawColour = 0xFF00FFFF;
constexpr uint32_t kScrollColour = 0xFF008080;
constexpr uint32_t kUpdateColour = 0xFF0000FF;

// The step's own state: Step_Reset starts it afresh.
struct StepState {
    FrameOverride frameOverride = nullptr;
    int frameContextStorage = 0;
    int64_t previousStepTime = 0;
};

StepState g_Step;

void Observe(const char* phase) { Step_Observe(phase); }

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
void Phase_Joystick(UpdateState&) { Joystick_Events(); }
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

void Run_StepBeginPhase(void*)
{
    Observe("StepBegin");
    const int64_t now = Timing_GetMicroseconds();
    g_DeltaTime = now - g_Step.previousStepTime;
    g_Step.previousStepTime = now;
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
    if (g_Step.frameOverride != nullptr) {
        g_Step.frameOverride(context);
        return;
    }
    Run_StepBeginPhase(context);
    Run_QueuedGameLoad();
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
    // The collector cannot see the C++ stack: no Value of compiled code
    // may live on past the step that made it.
    if (GameCode_LiveValueChecksEnabled())
        GameCode_CheckNoLiveValues("end of step");
    // In torture mode the whole collector state is checked after every
    // step, while the step that broke it is still known.
    if (GC_ValidationEnabled())
        GC_ValidateOrAbort("end of step");
}

void Step_SetPreviousStepTime(int64_t microseconds) { g_Step.previousStepTime = microseconds; }

void Step_Reset()
{
    g_Step = StepState{};
    StepState_Reset();
}

void Run_SetFrameOverride(FrameOverride callback) { g_Step.frameOverride = callback; }
void* Run_GetFrameContext() { return &g_Step.frameContextStorage; }

