// What the world shares with the step: the changes that events ask for but
// that must not disturb the lists being walked (flushed between phases by
// UpdateActiveLists), the step counter and the frame's delta time, the
// rollback layer's frames, the phase observer, and the per-instance
// animation the step runs. The runner's step drives these; the world's
// events and commands fill them.
// Invariant: an instance is in each deferred list at most once (AddUnique).
// May call: instances, event dispatch, sprites, audio's pending changes.
#pragma once

#include <cstdint>

#include "engine/runtime/containers/ptr_list.h"

class CInstance;

extern int64_t g_DeltaTime;  // microseconds between the starts of the last two steps
extern int32_t g_StepCounter;

// Deferred changes, flushed by UpdateActiveLists.
extern PtrList<CInstance*> g_ActivationChanges;
extern PtrList<CInstance*> g_ObjectChanges;
extern PtrList<CInstance*> g_DepthChanges;
extern PtrList<int32_t> g_ParticleDepthChanges;

int64_t UpdateActiveLists();
void Instance_RemoveFromPendingLists(CInstance* instance);
// Advances image_index by one step of animation; a wrap past either end (at
// most one per step) fires Animation End on the instance.
void Instance_AnimateImage(CInstance* instance);
// Moves the instance's sequence to position; unless silent, a sequence's
// events between the two positions are fired.
void Instance_SetSequencePosition(CInstance* instance, float position, bool silent);

// The rollback layer's frame numbers.
void Run_SetRollbackFrame(int64_t frame);
int64_t Run_GetRollbackFrame();
void Run_SetConfirmedFrame(int64_t frame);
int64_t Run_GetConfirmedFrame();
void Run_SetRollbackActive(bool active);
bool Run_IsRollbackActive();

// Tells an observer the name of each block and phase as the step reaches it
// ("StepBegin", "Input", "BeginStep", ..., "UpdateActiveLists", "Draw",
// "Scroll", "GarbageCollector"); the developer overlay and tests use it.
using StepPhaseObserver = void (*)(const char* phase);
void Run_SetPhaseObserver(StepPhaseObserver observer);
void Step_Observe(const char* phase);

// Empties the deferred lists and zeroes the counters and rollback frames
// (the observer stays).
void StepState_Reset();
