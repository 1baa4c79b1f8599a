// One step: input, the game update with its fixed phase order, drawing, view
// scrolling and the collector's frame work. Between phases UpdateActiveLists
// flushes the changes that events asked for but that must not disturb the
// lists being walked; after each flushed phase a pending room change stops
// the rest of the step (no drawing, no collection). A frame override lets the
// rollback layer replace the step's body with the same phases as callbacks.
// May call: event dispatch, the event passes, instances, sprites, input, drawing, sequences, particles, the
// collector, room transitions' pending code.
#pragma once

#include "engine/world/step_state.h"

#include <cstdint>

#include "engine/runtime/containers/ptr_list.h"

class CInstance;



void DoAStep();
void Run_Update();
void Step_SetPreviousStepTime(int64_t microseconds);
void Step_Reset();

// Frame-override hooks for the rollback layer.
using FrameOverride = void (*)(void* context);
void Run_SetFrameOverride(FrameOverride callback);
void* Run_GetFrameContext();
void Run_StepBeginPhase(void* context);
void Run_InputPhase(void* context);
void Run_UpdateCallback(void* context);
void Run_DrawPhase(void* context);
void Run_CollectPhase(void* context);
void Run_ProcessPendingRoomCallback(void* context);

