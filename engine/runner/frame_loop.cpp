#include "engine/runner/frame_loop.h"

#include "engine/audio/audio.h"
#include "engine/draw/draw_room.h"
#include "engine/io/input.h"
#include "engine/io/job_manager.h"
#include "engine/platform/timing.h"
#include "engine/render/graphics.h"
#include "engine/runner/debug_markers.h"
#include "engine/world/event_phases.h"
#include "engine/world/time_sources.h"
#include "engine/platform/frame_clock.h"
#include "engine/runner/host.h"
#include "engine/runner/profiler.h"
#include "engine/world/room_transitions.h"
#include "engine/runner/step.h"
#include "engine/runtime/nursery.h"
#include "engine/vm/exceptions.h"

#include <algorithm>
#include <cmath>

int64_t FrameStartTime = 0;
int64_t WaitEndTime = 0;
int32_t TargetFrameRate = 60;
int32_t TimingMethod = 1;
bool FrameWaitEnabled = true;
int64_t SecondStart = 0;
int32_t FramesThisSecond = 0;
int32_t FramesLastSecond = 0;
int64_t FrameCount = 0;
bool WaitingForDebugger = false;
int32_t WindowChangeCountdown = 0;
Mutex g_pBufferMutex("g_pBufferMutex");

namespace {
constexpr uint32_t kTimingWaitColour = 0xFF804040;
constexpr int kMaxWholeVBlanks = 5;

int64_t FrameBudget(int64_t workTime)
{
    if (!GameClock.HasFixedRate())
        return 0;
    // Single precision, as the pacing has always been computed.
    float budget = 1000000.0f / static_cast<float>(TargetFrameRate) - static_cast<float>(workTime);
    budget = std::min(std::max(budget, 0.0f), 1000000.0f);
    return static_cast<int64_t>(budget);
}

void ApplyWindowChange()
{
    if (WindowChangeCountdown > 1) {
        --WindowChangeCountdown;
    } else if (WindowChangeCountdown == 1) {
        WindowChangeCountdown = 0;
    }
}
} // namespace

bool Frame_CountVerticalBlanks(float refreshRate, int32_t targetFrameRate, bool vsync, int32_t* vblanksPerFrame)
{
    *vblanksPerFrame = vsync ? 1 : 0;
    if (targetFrameRate <= 0)
        return false;
    const double ratio = static_cast<double>(refreshRate) / targetFrameRate;
    const double whole = std::floor(ratio);
    const double nearest = (ratio - whole > 0.5) ? std::ceil(ratio) : whole;
    const double distance = std::fabs(ratio - nearest);
    if (distance < 0.1 && nearest < kMaxWholeVBlanks) {
        *vblanksPerFrame = std::max(*vblanksPerFrame, static_cast<int32_t>(nearest));
        return true;
    }
    return false;
}

int64_t Run_TrimObjectPools(int64_t budget)
{
    // Pooled script objects arrive with the object model; nothing is pooled yet.
    return std::max<int64_t>(budget, 0);
}

void FrameLoop_Reset()
{
    FrameStartTime = 0;
    WaitEndTime = 0;
    TargetFrameRate = 60;
    TimingMethod = 1;
    FrameWaitEnabled = true;
    SecondStart = 0;
    FramesThisSecond = 0;
    FramesLastSecond = 0;
    FrameCount = 0;
    WaitingForDebugger = false;
    WindowChangeCountdown = 0;
}

int Run_Frame()
{
    Nursery_Reset();
    Profiler::BeginFrame();
    DebugMarker_ResetFrame();

    int64_t now = Timing_GetMicroseconds();
    const int64_t previous = FrameStartTime;
    FrameStartTime = now;
    WaitEndTime = std::min(WaitEndTime, now);
    // The first frame has no previous one: no time has passed for the
    // wall-clock time sources yet.
    TimeSource_AddWallClock(previous != 0 ? now - previous : 0);

    GameClock.Tick();

    TargetFrameRate = GameClock.HasFixedRate() ? static_cast<int32_t>(GameClock.GetFPS()) : 60;
    int64_t workTime = FrameStartTime - WaitEndTime;
    if (Profiler::IsProfiling())
        workTime -= Profiler::OwnTime();
    int64_t budget = FrameBudget(workTime);

    if (FrameWaitEnabled && TimingMethod != 2) {
        DebugMarker_Begin(kTimingWaitColour, "TimingWait");
        if (TimingMethod == 1 && !VBlankTimingUnavailable) {
            int32_t vblanks = VsyncEnabled ? 1 : 0;
            if (GameClock.HasFixedRate() && Frame_CountVerticalBlanks(DisplayRefreshRate, TargetFrameRate, VsyncEnabled, &vblanks))
                budget = 0;
            VBlanksPerFrame = vblanks;
        }
        if (JobManager* jobs = JobManager::Get())
            budget = jobs->RunMainThreadJobs(budget);
        if (budget > 0)
            budget = Run_TrimObjectPools(budget);
        Timing_SleepFor(budget, true);
        DebugMarker_End();
    }

    if (!Running) {
        Profiler::EndFrame();
        return 60;
    }

    now = Timing_GetMicroseconds();
    WaitEndTime = now;
    SecondStart = std::min(SecondStart, now);
    if (now / 1000000 > SecondStart / 1000000) {
        FramesLastSecond = FramesThisSecond;
        SecondStart = now;
        FramesThisSecond = 0;
    }
    ++FramesThisSecond;

    {
        MutexLock frameLock(g_pBufferMutex);
        Audio_FrameUpdate();
        if (!WaitingForDebugger) {
            try {
                ApplyWindowChange();
                Start_Frame();
                DoAStep();
                VirtualKeys_Draw();
                End_Frame(g_PendingRoom < 0 && g_DrawEventEnabled);
                if (!g_GameChangeFile.empty())
                    g_PendingRoom = kPendingRoomEndNow;
                if (Run_ProcessPendingRoom())
                    return 60;
            } catch (const KZVSLException& exception) {
                HandleUnhandledException(exception);
            }
        }
        Profiler::EndFrame();
    }
    ++FrameCount;
    return static_cast<int>(GameClock.GetFPS());
}
