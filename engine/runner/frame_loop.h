// Run_Frame: one iteration of the main loop. It ticks the game clock, waits
// until the next frame is due (spare work, then a precise sleep; or leaves
// the wait to the present when vertical blanks are counted), counts frames per
// second, and then, holding the frame lock, runs the audio tick, the frame
// begin, the step, the present and the pending room change.
// May call: the step, room transitions, the renderer's frame begin and end,
// audio, the job manager, the platform timing.
#pragma once

#include <cstdint>

#include "engine/platform/mutex.h"

extern int64_t FrameStartTime;
extern int64_t WaitEndTime;
extern int32_t TargetFrameRate;
extern int32_t TimingMethod;  // 0 sleep, 1 sleep with vertical-blank counting, 2 no wait
extern bool FrameWaitEnabled;
extern int64_t SecondStart;
extern int32_t FramesThisSecond;
extern int32_t FramesLastSecond;  // the built-in variable fps
extern int64_t FrameCount;
extern bool WaitingForDebugger;
extern Mutex g_pBufferMutex;  // the frame lock

int Run_Frame();

// Deletes pooled script objects until the budget (microseconds) is spent;
// returns the budget left, not below 0.
int64_t Run_TrimObjectPools(int64_t budget);

// The vertical-blank rule of the wait: with the display refresh rate and the
// game speed, how many vertical blanks the present waits and whether the
// sleep is left to the present (true: the budget becomes 0).
bool Frame_CountVerticalBlanks(float refreshRate, int32_t targetFrameRate, bool vsync, int32_t* vblanksPerFrame);

// Frame-loop state back to its start values (a new pass of the runner).
void FrameLoop_Reset();
