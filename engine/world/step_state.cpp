#include "engine/world/step_state.h"

#include "engine/audio/audio.h"
#include "engine/platform/frame_clock.h"
#include "engine/sprites/sprite_table.h"
#include "engine/world/event_dispatch.h"
#include "engine/world/instance.h"
#include "engine/world/room.h"
#include "engine/world/room_hooks.h"

int64_t g_DeltaTime = 0;
int32_t g_StepCounter = 0;
PtrList<CInstance*> g_ActivationChanges;
PtrList<CInstance*> g_ObjectChanges;
PtrList<CInstance*> g_DepthChanges;
PtrList<int32_t> g_ParticleDepthChanges;

namespace {

// A sprite's playback speed in frames per game frame (else per second).
constexpr int32_t kSpriteSpeedFramesPerGameFrame = 1;

// The rollback layer's frames and the phase observer; StepState_Reset
// starts them afresh.
struct WorldStepState {
    int64_t rollbackFrame = -1;
    int64_t confirmedFrame = -1;
    bool rollbackActive = false;
    StepPhaseObserver observer = nullptr;
};

WorldStepState g_WorldStep;

void Observe(const char* phase) { Step_Observe(phase); }

} // namespace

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
    // Each instance follows its new depth on the room's layers.
    for (int32_t i = 0; i < g_DepthChanges.Count(); ++i)
        RoomInstanceLayers_DepthChanged(g_CurrentRoom, g_DepthChanges[i]);
    g_DepthChanges.Clear();
    // Particle systems come with their own issue: their depth changes have
    // nowhere to go yet.
    g_ParticleDepthChanges.Clear();
    Audio_FlushPendingChanges();
    return 0;
}

void Instance_AnimateImage(CInstance* instance)
{
    const CSprite* sprite = Sprite_Get(instance->i_spriteindex);
    const float imageNumber = sprite != nullptr ? static_cast<float>(sprite->frameCount) : 0.0f;
    if (sprite == nullptr) {
        instance->i_imageindex += instance->i_imagespeed;
    } else if (sprite->playbackSpeedType == kSpriteSpeedFramesPerGameFrame) {
        // Sprites driven by a sequence come with sequences.
        instance->i_imageindex += instance->i_imagespeed * sprite->playbackSpeed;
    } else {
        const float gameSpeed = static_cast<float>(GameClock.GetFPS());
        if (gameSpeed != 0.0f)
            instance->i_imageindex += sprite->playbackSpeed / gameSpeed * instance->i_imagespeed;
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

void Step_Observe(const char* phase)
{
    if (g_WorldStep.observer != nullptr)
        g_WorldStep.observer(phase);
}

void StepState_Reset()
{
    g_DeltaTime = 0;
    g_StepCounter = 0;
    g_ActivationChanges.Clear();
    g_ObjectChanges.Clear();
    g_DepthChanges.Clear();
    g_ParticleDepthChanges.Clear();
    const StepPhaseObserver observer = g_WorldStep.observer;
    g_WorldStep = WorldStepState{};
    g_WorldStep.observer = observer;
}

void Run_SetRollbackFrame(int64_t frame) { g_WorldStep.rollbackFrame = frame; }
int64_t Run_GetRollbackFrame() { return g_WorldStep.rollbackFrame; }
void Run_SetConfirmedFrame(int64_t frame) { g_WorldStep.confirmedFrame = frame; }
int64_t Run_GetConfirmedFrame() { return g_WorldStep.confirmedFrame; }
void Run_SetRollbackActive(bool active) { g_WorldStep.rollbackActive = active; }
bool Run_IsRollbackActive() { return g_WorldStep.rollbackActive; }
void Run_SetPhaseObserver(StepPhaseObserver observer) { g_WorldStep.observer = observer; }
