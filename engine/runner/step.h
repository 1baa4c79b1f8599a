// One step: input, the game update with its fixed phase order, drawing, view
// scrolling and the collector's frame work. Between phases UpdateActiveLists
// flushes the changes that events asked for but that must not disturb the
// lists being walked; after each flushed phase a pending room change stops
// the rest of the step (no drawing, no collection). A frame override lets the
// rollback layer replace the step's body with the same phases as callbacks.
// May call: event dispatch, the event passes, instances, sprites, input, drawing, sequences, particles, the
// collector, room transitions' pending code.
#pragma once

#include <cstdint>

#include "engine/runtime/containers/ptr_list.h"

class CInstance;

extern int64_t g_DeltaTime;  // microseconds between the starts of the last two steps
extern int32_t g_StepCounter;

// Deferred changes, flushed by UpdateActiveLists. Items go in with AddUnique,
// so an instance is in each list at most once.
extern PtrList<CInstance*> g_ActivationChanges;
extern PtrList<CInstance*> g_ObjectChanges;
extern PtrList<CInstance*> g_DepthChanges;
extern PtrList<int32_t> g_ParticleDepthChanges;

void DoAStep();
void Run_Update();
int64_t UpdateActiveLists();
void Instance_RemoveFromPendingLists(CInstance* instance);
// Advances image_index by one step of animation; a wrap past either end (at
// most one per step) fires Animation End on the instance.
void Instance_AnimateImage(CInstance* instance);
// Moves the instance's sequence to position; unless silent, a sequence's
// events between the two positions are fired.
void Instance_SetSequencePosition(CInstance* instance, float position, bool silent);
void Step_SetPreviousStepTime(int64_t microseconds);
void Step_Reset();

// Frame-override hooks for the rollback layer.
using FrameOverride = void (*)(void* context);
void Run_SetFrameOverride(FrameOverride callback);
void* Run_GetFrameContext();
void Run_SetRollbackFrame(int64_t frame);
int64_t Run_GetRollbackFrame();
void Run_SetConfirmedFrame(int64_t frame);
int64_t Run_GetConfirmedFrame();
void Run_SetRollbackActive(bool active);
bool Run_IsRollbackActive();
void Run_StepBeginPhase(void* context);
void Run_InputPhase(void* context);
void Run_UpdateCallback(void* context);
void Run_DrawPhase(void* context);
void Run_CollectPhase(void* context);
void Run_ProcessPendingRoomCallback(void* context);

// Tells an observer the name of each block and phase as the step reaches it
// ("StepBegin", "Input", "BeginStep", ..., "UpdateActiveLists", "Draw",
// "Scroll", "GarbageCollector"); the developer overlay and tests use it.
using StepPhaseObserver = void (*)(const char* phase);
void Run_SetPhaseObserver(StepPhaseObserver observer);
