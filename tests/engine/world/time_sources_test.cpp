// The time-source tree at 60 steps a second (delta_time 16,667 us): when
// sources expire and what carries into the next period, repetitions,
// pausing, destruction from inside a callback, call_later under a paused
// game root, period clipping, and which clock reaches which root.
#include "tests/engine/world/time_source_fixture.h"

#include <cmath>
#include <stdexcept>

namespace {

struct ExpiryCase {
    const char* name;
    double period;
    int32_t units;
    int32_t expiry;
    int64_t firstDelta;  // the first step's delta_time; kStep after it
    int32_t expectedStep;
    int64_t elapsedAfter;
};

TEST_F(TimeSourceTest, ExpiresOnTheStepTheTableGives)
{
    const ExpiryCase cases[] = {
        // 30 x 16,667 = 500,010: the excess of 10 starts the next period.
        {"half a second", 0.5, kTimeSourceSeconds, kTimeSourceExpireAfter, kStep, 30, 10},
        // After step 29 the missing 16,657 is not below the overshoot of 10.
        {"half a second, nearest", 0.5, kTimeSourceSeconds, kTimeSourceExpireNearest, kStep, 30, 10},
        // 11,657 + 29 x 16,667 = 495,000: 5,000 missing, 11,667 overshoot.
        {"nearest at 495,000", 0.5, kTimeSourceSeconds, kTimeSourceExpireNearest, 11657, 30, -5000},
        // 6,657 + 29 x 16,667 = 490,000: 10,000 missing, 6,667 overshoot: waits.
        {"nearest waits at 490,000", 0.5, kTimeSourceSeconds, kTimeSourceExpireNearest, 6657, 31, 6667},
        {"three steps", 3, kTimeSourceSteps, kTimeSourceExpireAfter, kStep, 3, 0},
        {"2.7 steps is 2", 2.7, kTimeSourceSteps, kTimeSourceExpireAfter, kStep, 2, 0},
    };
    for (const ExpiryCase& c : cases) {
        SCOPED_TRACE(c.name);
        TimeSource_ResetAll();
        m_fires.clear();
        const int32_t id = Make(kTimeSourceGame, c.period, c.units, 1, -1, c.expiry);
        int32_t step = 1;
        Step(0, c.firstDelta);
        while (m_fires.empty() && step < 100) {
            Step(0, kStep);
            ++step;
        }
        EXPECT_EQ(step, c.expectedStep);
        ASSERT_NE(Source(id), nullptr);
        EXPECT_EQ(Source(id)->Elapsed(), c.elapsedAfter);
    }
}

TEST_F(TimeSourceTest, EveryThirdStepAndTheNonIntegralWarning)
{
    Make(kTimeSourceGame, 3, kTimeSourceSteps, 3);
    std::vector<int32_t> firedOn;
    for (int32_t step = 1; step <= 9; ++step) {
        const size_t before = m_fires.size();
        Step();
        if (m_fires.size() > before)
            firedOn.push_back(step);
    }
    EXPECT_EQ(firedOn, (std::vector<int32_t>{3, 6, 9}));
    EXPECT_EQ(TakeConsole(), "");

    const int32_t fractional = Make(kTimeSourceGame, 2.7, kTimeSourceSteps, 4);
    EXPECT_EQ(TakeConsole(), "Warning: Non-integral period for a frame-based time source will be converted to an integer.\n");
    EXPECT_EQ(Source(fractional)->PeriodRaw(), 2);
}

TEST_F(TimeSourceTest, RepetitionsRunOutAndStartRestoresThem)
{
    const int32_t id = Make(kTimeSourceGame, 1, kTimeSourceSteps, 1, 2);
    for (int32_t step = 0; step < 5; ++step)
        Step();
    EXPECT_EQ(m_fires.size(), 2u);
    CConfigurableTimeSource* source = Source(id);
    EXPECT_EQ(source->State(), kTimeSourceStopped);
    EXPECT_EQ(source->RepetitionsRemaining(), 0);
    EXPECT_EQ(source->Elapsed(), source->PeriodRaw());
    EXPECT_EQ(source->GetTimeRemaining(), 0.0);
    TimeSource_Start(id);
    EXPECT_EQ(source->RepetitionsRemaining(), 2);
    EXPECT_EQ(source->State(), kTimeSourceActive);
    for (int32_t step = 0; step < 5; ++step)
        Step();
    EXPECT_EQ(m_fires.size(), 4u);
}

TEST_F(TimeSourceTest, MinusOneRepeatsForEver)
{
    const int32_t id = Make(kTimeSourceGame, 1, kTimeSourceSteps, 1, -1);
    for (int32_t step = 0; step < 50; ++step)
        Step();
    EXPECT_EQ(m_fires.size(), 50u);
    EXPECT_EQ(Source(id)->RepetitionsRemaining(), -1);
    EXPECT_EQ(Source(id)->RepetitionsCompleted(), 50);
}

TEST_F(TimeSourceTest, DestroyedInItsOwnCallbackSurvivesThePassAndNeverFiresAgain)
{
    const int32_t id = Make(kTimeSourceGame, 1, kTimeSourceSteps, 7);
    const int32_t child = Make(id, 1, kTimeSourceSteps, 8);
    CTimeSource* gameRoot = TimeSource_GameRoot();
    bool presentInCallback = false;
    m_actions[7] = [&] {
        TimeSource_DestroyTree(id);
        presentInCallback = gameRoot->HasChild(id);
    };
    Step();
    EXPECT_TRUE(presentInCallback);
    EXPECT_FALSE(TimeSource_Exists(id));
    EXPECT_FALSE(TimeSource_Exists(child));
    EXPECT_EQ(gameRoot->ChildCount(), 0u);
    EXPECT_EQ(m_fires, (std::vector<std::string>{"7"})) << "the marked child does not fire";
    Step();
    EXPECT_EQ(m_fires.size(), 1u);
}

TEST_F(TimeSourceTest, DestroyWithoutTheTreeInsideTheCallbackOnlyMarks)
{
    const int32_t id = Make(kTimeSourceGame, 1, kTimeSourceSteps, 7);
    const int32_t sibling = Make(kTimeSourceGame, 1, kTimeSourceSteps, 8);
    m_actions[7] = [&] { TimeSource_Destroy(id); };
    Step();
    EXPECT_EQ(m_fires, (std::vector<std::string>{"7", "8"}));
    EXPECT_EQ(TimeSource_GameRoot()->ChildCount(), 1u);
    EXPECT_TRUE(TimeSource_Exists(sibling));
}

TEST_F(TimeSourceTest, ACallbackDestroyingALaterSiblingStopsIt)
{
    const int32_t first = Make(kTimeSourceGame, 1, kTimeSourceSteps, 1);
    const int32_t second = Make(kTimeSourceGame, 1, kTimeSourceSteps, 2);
    m_actions[1] = [&] { TimeSource_Destroy(second); };
    Step();
    EXPECT_EQ(m_fires, (std::vector<std::string>{"1"}));
    EXPECT_TRUE(TimeSource_Exists(first));
}

TEST_F(TimeSourceTest, AChildStartedUnderAPausedParentRuns)
{
    const int32_t parent = Make(kTimeSourceGame, 1000, kTimeSourceSteps, 1);
    TimeSource_Pause(parent);
    const int32_t child = Make(parent, 1, kTimeSourceSteps, 2);
    EXPECT_EQ(TimeSource_GetState(parent), kTimeSourcePaused);
    EXPECT_EQ(TimeSource_GetState(child), kTimeSourceActive);
    Step();
    EXPECT_EQ(m_fires, (std::vector<std::string>{"2"}));
}

TEST_F(TimeSourceTest, CallLaterRunsWhileTheGameRootIsPaused)
{
    const int32_t game = Make(kTimeSourceGame, 1, kTimeSourceSteps, 1);
    TimeSource_Pause(kTimeSourceGame);
    EXPECT_EQ(TimeSource_GetState(game), kTimeSourcePaused);
    RValue callback = FireCallback();
    const int32_t later = TimeSource_CallLater(0.02, kTimeSourceSeconds, &callback, false);
    EXPECT_GE(later, 3);
    Step(kStep, kStep);
    EXPECT_TRUE(m_fires.empty());
    Step(kStep, kStep);
    EXPECT_EQ(m_fires, (std::vector<std::string>{"-"}));
    EXPECT_EQ(TimeSource_CallLaterRoot()->ChildCount(), 0u) << "a one-shot call deletes itself";
    TimeSource_Resume(kTimeSourceGame);
    Step();
    EXPECT_EQ(m_fires.size(), 2u);
}

TEST_F(TimeSourceTest, WallTimeReachesRootZeroAndCallLaterAndDeltaTimeTheGameRoot)
{
    Make(kTimeSourceGlobal, 0.1, kTimeSourceSeconds, 0);
    Make(kTimeSourceGame, 0.1, kTimeSourceSeconds, 1);
    RValue callback = FireCallback();
    TimeSource_CallLater(0.1, kTimeSourceSeconds, &callback, true);
    Step(100000, 0);
    EXPECT_EQ(m_fires, (std::vector<std::string>{"0", "-"}));
    m_fires.clear();
    Step(0, 100000);
    EXPECT_EQ(m_fires, (std::vector<std::string>{"1"}));
}

TEST_F(TimeSourceTest, CallbacksRunWithTheGlobalObjectAsSelfAndTheirArguments)
{
    Make(kTimeSourceGame, 1, kTimeSourceSteps, 42);
    Step();
    ASSERT_EQ(m_fires, (std::vector<std::string>{"42"}));
    EXPECT_EQ(m_selves[0], static_cast<const void*>(g_GlobalObject));
}

TEST_F(TimeSourceTest, PeriodsAreClippedWithAWarning)
{
    struct Case {
        double period;
        int32_t units;
        int64_t stored;
        const char* warning;
    };
    const char* seconds = "Warning: Second-based time source period was too low and will be clipped (min: 1e-6).\n";
    const char* steps = "Warning: Frame-based time source period was too low and will be clipped (min: 1).\n";
    const Case cases[] = {
        {std::nan(""), kTimeSourceSeconds, 1, seconds},
        {std::nan(""), kTimeSourceSteps, 1, steps},
        {0.0, kTimeSourceSeconds, 1, seconds},
        {-5.0, kTimeSourceSteps, 1, steps},
        {1e30, kTimeSourceSeconds, kTimeSourceMaxPeriod, ""},
        {HUGE_VAL, kTimeSourceSteps, kTimeSourceMaxPeriod, ""},
        {0.25, kTimeSourceSeconds, 250000, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.period);
        const int32_t id = Make(kTimeSourceGame, c.period, c.units, 1);
        EXPECT_EQ(Source(id)->PeriodRaw(), c.stored);
        EXPECT_EQ(TakeConsole(), c.warning);
    }
}

TEST_F(TimeSourceTest, ConfigurationErrorsAreReported)
{
    struct Case {
        int32_t units;
        bool callable;
        int64_t repetitions;
        int32_t expiry;
        const char* error;
    };
    const Case cases[] = {
        {5, true, 1, 1, "Illegal time source unit type: 5"},
        {0, false, 1, 1, "Time source callback must be a method or function"},
        {0, true, 0, 1, "Illegal time source repetition value: 0"},
        {0, true, -2, 1, "Illegal time source repetition value: -2"},
        {0, true, 1, 2, "Illegal time source expiry type: 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        Error_ClearLast();
        RValue callback = c.callable ? FireCallback() : Undefined();
        TimeSource_Create(kTimeSourceGame, 1.0, c.units, &callback, nullptr, c.repetitions, c.expiry);
        EXPECT_STREQ(Error_GetLastText(), c.error);
    }
    Error_ClearLast();
    RValue callback = FireCallback();
    RValue notAnArray = Real(3);
    TimeSource_Create(kTimeSourceGame, 1.0, 0, &callback, &notAnArray, 1, 1);
    EXPECT_STREQ(Error_GetLastText(), "Time source callback arguments must be an array");
}

TEST_F(TimeSourceTest, AThrowingCallbackLeavesNoFlagBehind)
{
    const int32_t id = Make(kTimeSourceGame, 1, kTimeSourceSteps, 9);
    m_actions[9] = [] { throw std::runtime_error("script error"); };
    EXPECT_THROW(Step(), std::runtime_error);
    ASSERT_NE(Source(id), nullptr);
    EXPECT_FALSE(Source(id)->InCallback());
    EXPECT_EQ(TimeSource_GameRoot()->FindExecuting(), nullptr);
    TimeSource_Destroy(id);
    EXPECT_EQ(TimeSource_GameRoot()->ChildCount(), 0u) << "destroyed at once, not only marked";
}

TEST_F(TimeSourceTest, ReconfiguringInsideTheCallbackKeepsItsArgumentsAlive)
{
    const int32_t id = Make(kTimeSourceGame, 1, kTimeSourceSteps, 5);
    m_actions[5] = [&] {
        RValue callback = FireCallback();
        RValue arguments = Tag(6);
        TimeSource_Reconfigure(id, 1, kTimeSourceSteps, &callback, &arguments, -1, 1);
        RValue_Release(&arguments);
        TimeSource_Start(id);
    };
    Step();
    Step();
    EXPECT_EQ(m_fires, (std::vector<std::string>{"5", "6"}));
}

TEST_F(TimeSourceTest, StopResetAndTheRegistryCount)
{
    const int32_t id = Make(kTimeSourceGame, 2, kTimeSourceSteps, 1);
    const int32_t child = Make(id, 2, kTimeSourceSteps, 2, -1, 1, false);
    EXPECT_EQ(TimeSource_GetState(child), kTimeSourceInitial);
    Step();
    TimeSource_Stop(id);
    EXPECT_EQ(TimeSource_GetState(id), kTimeSourceStopped);
    EXPECT_EQ(TimeSource_GetState(child), kTimeSourceInitial) << "stop leaves sources never started";
    EXPECT_EQ(Source(id)->Elapsed(), 0);
    TimeSource_Start(id);
    EXPECT_EQ(TimeSource_GetState(child), kTimeSourceActive) << "start reaches every descendant";
    TimeSource_Reset(id);
    EXPECT_EQ(TimeSource_GetState(id), kTimeSourceInitial);
    EXPECT_EQ(TimeSource_GetState(child), kTimeSourceInitial);
    RValue callback = FireCallback();
    TimeSource_CallLater(1, kTimeSourceSteps, &callback, false);
    EXPECT_EQ(TimeSource_Count(), 2) << "two registered sources and one call";
    EXPECT_EQ(TimeSource_NextId(), 6);
}

} // namespace

// The frame loop itself: wall-clock time between frames reaches the
// global root's sources, the step's delta_time the game root's.
#include "engine/platform/frame_clock.h"
#include "engine/runner/frame_loop.h"
#include "engine/runner/step.h"
#include "engine/world/room_transitions.h"
#include "tests/engine/runner/fake_clock.h"

namespace {

class FrameTimeSourceTest : public TimeSourceTest {
protected:
    FakeClock clock;

    void SetUp() override
    {
        TimeSourceTest::SetUp();
        FrameLoop_Reset();
        RoomTransitions_Reset();
        Step_Reset();
        TimingMethod = 2;  // no waiting: the clock moves only by hand
        GameClock.SetFixedFPS(60);
        WaitEndTime = FakeClock::now;
        Step_SetPreviousStepTime(FakeClock::now);
    }
    void TearDown() override
    {
        GameClock.SetFixedFPS(0);
        FrameLoop_Reset();
        Step_Reset();
        TimeSourceTest::TearDown();
    }
};

TEST_F(FrameTimeSourceTest, FramesFeedWallClockAndDeltaTime)
{
    Make(kTimeSourceGlobal, 0.05, kTimeSourceSeconds, 0);
    Make(kTimeSourceGame, 0.05, kTimeSourceSeconds, 1);
    Run_Frame();
    EXPECT_TRUE(m_fires.empty()) << "the first frame brings no time";
    FakeClock::now += 60000;
    Run_Frame();
    EXPECT_EQ(m_fires, (std::vector<std::string>{"0", "1"}));
}

} // namespace
