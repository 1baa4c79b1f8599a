#include "engine/platform/timing.h"
#include "engine/render/graphics.h"
#include "engine/runner/debug_markers.h"
#include "engine/platform/frame_clock.h"
#include "engine/runner/frame_loop.h"
#include "engine/runner/host.h"
#include "engine/world/room_transitions.h"
#include "tests/engine/runner/fake_clock.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(FrameClock, FixedRateAdvancesByExactlyOneFrame)
{
    FakeClock clock;
    CFrameClock frameClock;
    frameClock.SetFixedFPS(60);
    const int64_t start = frameClock.LastTick();
    EXPECT_EQ(start, FakeClock::now);
    FakeClock::now += 5000000;  // real time is ignored
    frameClock.Tick();
    frameClock.Tick();
    EXPECT_EQ(frameClock.LastTick() - start, 2 * 16666);
    EXPECT_EQ(frameClock.LastDelta(), 16666);
    EXPECT_EQ(frameClock.Accumulated(), 2 * 16666);
    EXPECT_DOUBLE_EQ(frameClock.GetFPS(), 60.0);
}

TEST(FrameClock, MeasuredClockFollowsTheClockAndReports30BeforeItsSecondTick)
{
    FakeClock clock;
    CFrameClock frameClock;
    frameClock.Reset();
    EXPECT_DOUBLE_EQ(frameClock.GetFPS(), 30.0);
    frameClock.Tick();
    FakeClock::now += 20000;
    frameClock.SetPaused(true);
    frameClock.Tick();
    EXPECT_EQ(frameClock.LastDelta(), 20000);
    EXPECT_DOUBLE_EQ(frameClock.GetFPS(), 50.0);
    // Paused ticks do not accumulate.
    EXPECT_EQ(frameClock.Accumulated(), FakeClock::now - 20000);
}

TEST(VerticalBlanks, WholeRatiosBelowFiveAreCounted)
{
    struct Case {
        float refresh;
        int32_t speed;
        bool vsync;
        bool counted;
        int32_t vblanks;
    };
    const Case cases[] = {
        {60.0f, 60, true, true, 1},   {120.0f, 60, true, true, 2},  {144.0f, 60, true, false, 1},
        {59.94f, 60, true, true, 1},  {120.0f, 20, true, false, 1}, {240.0f, 60, true, true, 4},
        {300.0f, 60, true, false, 1}, {120.0f, 60, false, true, 2}, {144.0f, 60, false, false, 0},
        {75.0f, 60, true, false, 1},  {170.0f, 60, true, false, 1}, {179.0f, 60, true, true, 3},
    };
    for (const Case& c : cases) {
        int32_t vblanks = -1;
        EXPECT_EQ(Frame_CountVerticalBlanks(c.refresh, c.speed, c.vsync, &vblanks), c.counted)
            << c.refresh << " Hz at " << c.speed;
        EXPECT_EQ(vblanks, c.vblanks) << c.refresh << " Hz at " << c.speed;
    }
}

TEST(PreciseSleep, WaitsOnTheTimerThenSpinsTheMargin)
{
    FakeClock clock;
    SleepMargin = 10;
    const int64_t start = FakeClock::now;
    Timing_Sleep(16000, true);
    ASSERT_EQ(FakeClock::timerWaits.size(), 1u);
    EXPECT_EQ(FakeClock::timerWaits[0], 6000);  // 16 ms less the 10 ms margin
    EXPECT_GE(FakeClock::now, start + 16000);
    EXPECT_LT(FakeClock::now, start + 16000 + FakeClock::pumpStep);
    EXPECT_EQ(FakeClock::pumps, 100);  // 10 ms spun at 100 us a pump

    FakeClock::timerWaits.clear();
    Timing_Sleep(5000, true);  // all within the margin: no timer
    EXPECT_TRUE(FakeClock::timerWaits.empty());

    Timing_Sleep(9000000, false);  // capped at 3 s, one plain timer wait
    ASSERT_EQ(FakeClock::timerWaits.size(), 1u);
    EXPECT_EQ(FakeClock::timerWaits[0], 3000000);

    Timing_Sleep(0, true);
    Timing_Sleep(-5, false);
    EXPECT_EQ(FakeClock::timerWaits.size(), 1u);
}

// Runs Run_Frame with the frame body reduced to what a game without rooms
// does; the fake clock shows how long the frame waited.
class RunFrameTest : public ::testing::Test {
protected:
    FakeClock clock;

    void SetUp() override
    {
        FrameLoop_Reset();
        RoomTransitions_Reset();
        SleepMargin = 10;
        VBlankTimingUnavailable = false;
        VsyncEnabled = true;
        DisplayRefreshRate = 60.0f;
        Running = true;
        GameClock.SetFixedFPS(60);
        // As after Run_Start: the last wait ended now.
        WaitEndTime = FakeClock::now;
        SecondStart = FakeClock::now;
    }
    void TearDown() override
    {
        Running = false;
        GameClock.SetFixedFPS(0);
        FrameLoop_Reset();
    }

    // Sleeps of the next frame, after `work` microseconds of work.
    int64_t FrameWait(int64_t work)
    {
        FakeClock::now += work;
        const int64_t before = FakeClock::now;
        Run_Frame();
        return FakeClock::now - before;
    }

    static bool MarkedTimingWait()
    {
        for (int32_t i = 0; i < DebugMarker_Count(); ++i) {
            if (std::strcmp(DebugMarker_Name(i), "TimingWait") == 0)
                return true;
        }
        return false;
    }
};

TEST_F(RunFrameTest, SleepsWhatIsLeftOfTheFrame)
{
    TimingMethod = 0;
    const int64_t wait = FrameWait(4000);
    EXPECT_GE(wait, 16666 - 4000);
    EXPECT_LT(wait, 16666 - 4000 + 200);
    EXPECT_TRUE(MarkedTimingWait());
    EXPECT_EQ(TargetFrameRate, 60);
}

TEST_F(RunFrameTest, NeverSleepsAfterAStallAndNeverMoreThanASecond)
{
    TimingMethod = 0;
    EXPECT_LT(FrameWait(5000000), 200);
    GameClock.SetFixedFPS(0.5);
    WaitEndTime = FakeClock::now;
    const int64_t wait = FrameWait(0);
    EXPECT_GE(wait, 1000000);
    EXPECT_LT(wait, 1000000 + 200);
}

TEST_F(RunFrameTest, WithoutAFixedRateFramesRunBackToBack)
{
    TimingMethod = 0;
    GameClock.SetFixedFPS(0);
    EXPECT_LT(FrameWait(1000), 200);
    EXPECT_EQ(TargetFrameRate, 60);
}

TEST_F(RunFrameTest, CountedVerticalBlanksLeaveTheWaitToThePresent)
{
    TimingMethod = 1;
    DisplayRefreshRate = 120.0f;
    EXPECT_LT(FrameWait(1000), 200);
    EXPECT_EQ(VBlanksPerFrame, 2);

    DisplayRefreshRate = 144.0f;
    EXPECT_GE(FrameWait(1000), 15000);
    EXPECT_EQ(VBlanksPerFrame, 1);
}

TEST_F(RunFrameTest, TimingMethodTwoNeitherWaitsNorMarks)
{
    TimingMethod = 2;
    EXPECT_LT(FrameWait(1000), 200);
    EXPECT_FALSE(MarkedTimingWait());
}

TEST_F(RunFrameTest, FramesPerSecondChangesOncePerWholeSecond)
{
    TimingMethod = 2;
    FakeClock::now = 10000000;
    SecondStart = FakeClock::now;
    for (int i = 0; i < 30; ++i)
        FrameWait(33333);
    EXPECT_EQ(FramesLastSecond, 0);
    FakeClock::now = 11000000;
    FrameWait(0);
    EXPECT_EQ(FramesLastSecond, 30);
    EXPECT_EQ(FramesThisSecond, 1);
}

TEST_F(RunFrameTest, StoppedGameReturnsAfterTheWait)
{
    TimingMethod = 0;
    Running = false;
    const int64_t frames = FrameCount;
    EXPECT_EQ(Run_Frame(), 60);
    EXPECT_EQ(FrameCount, frames);
}

TEST_F(RunFrameTest, PendingEndStopsTheLoop)
{
    TimingMethod = 2;
    g_PendingRoom = kPendingRoomEndGame;
    EXPECT_EQ(Run_Frame(), 60);
    EXPECT_FALSE(Running);
}

} // namespace
