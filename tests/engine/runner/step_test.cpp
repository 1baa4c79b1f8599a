#include "engine/datafile/game_header.h"
#include "engine/world/room_transitions.h"
#include "engine/runner/step.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/world/instance_geometry.h"
#include "tests/engine/runner/event_fixture.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

std::vector<std::string> g_Seen;
std::string g_StopAt;

void Record(const char* phase)
{
    g_Seen.emplace_back(phase);
    if (g_StopAt == phase)
        g_PendingRoom = 3;  // a script asked for another room during this phase
}

class StepTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_Seen.clear();
        g_StopAt.clear();
        Step_Reset();
        RoomTransitions_Reset();
        Run_SetPhaseObserver(Record);
    }
    void TearDown() override
    {
        Run_SetPhaseObserver(nullptr);
        RoomTransitions_Reset();
        g_OptionFreezeOnLostFocus = false;
    }

    // The phases seen, without the flushes.
    static std::vector<std::string> Phases()
    {
        std::vector<std::string> phases;
        for (const std::string& seen : g_Seen) {
            if (seen != "UpdateActiveLists")
                phases.push_back(seen);
        }
        return phases;
    }
};

const std::vector<std::string> kFullStep = {
    "StepBegin", "Input",   "PrePass", "Layers",    "BeginStep",  "Network", "TimeLines",
    "TimeSources", "Alarms", "Keyboard", "Joystick", "Mouse",     "Step",    "Broadcasts",
    "Motion",    "Other",   "Async",   "Collisions", "EndStep",   "Particles", "Draw",
    "Scroll",    "GarbageCollector",
};

TEST_F(StepTest, PhasesRunInTheirFixedOrder)
{
    DoAStep();
    EXPECT_EQ(Phases(), kFullStep);
    EXPECT_EQ(g_StepCounter, 1);
}

TEST_F(StepTest, ChangesAreFlushedAfterEachMarkedPhase)
{
    Run_Update();
    const std::vector<std::string> expected = {
        "PrePass", "Layers", "BeginStep", "UpdateActiveLists", "Network", "UpdateActiveLists", "TimeLines",
        "UpdateActiveLists", "TimeSources", "UpdateActiveLists", "Alarms", "UpdateActiveLists", "Keyboard",
        "UpdateActiveLists", "Joystick", "UpdateActiveLists", "Mouse", "UpdateActiveLists", "Step",
        "UpdateActiveLists", "Broadcasts", "Motion", "UpdateActiveLists", "Other", "UpdateActiveLists",
        "Async", "UpdateActiveLists", "Collisions", "UpdateActiveLists", "EndStep", "UpdateActiveLists",
        "Particles",
    };
    EXPECT_EQ(g_Seen, expected);
}

TEST_F(StepTest, ARoomChangeStopsTheStepAtTheNextFlush)
{
    struct Case {
        const char* stopAt;
        const char* lastPhase;
    };
    const Case cases[] = {
        {"BeginStep", "BeginStep"},
        {"Layers", "BeginStep"},  // unflushed phases run on to the next flush
        {"Step", "Step"},
        {"EndStep", "EndStep"},
        {"Particles", "Particles"},
    };
    for (const Case& c : cases) {
        SetUp();
        g_StopAt = c.stopAt;
        DoAStep();
        const std::vector<std::string> phases = Phases();
        EXPECT_EQ(phases.back(), c.lastPhase) << c.stopAt;
        EXPECT_EQ(g_Seen.back(), std::string(c.lastPhase) == "Particles" ? "Particles" : "UpdateActiveLists")
            << c.stopAt;
        EXPECT_EQ(std::count(phases.begin(), phases.end(), "GarbageCollector"), 0) << "no collection after " << c.stopAt;
        EXPECT_EQ(g_StepCounter, 0) << "no drawing after " << c.stopAt;
    }
}

TEST_F(StepTest, ARoomChangeWhileDrawingSkipsTheCollection)
{
    g_StopAt = "Draw";
    DoAStep();
    const std::vector<std::string> phases = Phases();
    EXPECT_EQ(phases.back(), "Scroll");
}

TEST_F(StepTest, FrozenWhileInactiveStillReadsInput)
{
    g_OptionFreezeOnLostFocus = true;  // no window is active in tests
    DoAStep();
    const std::vector<std::string> expected = {"StepBegin", "Input"};
    EXPECT_EQ(Phases(), expected);
}

TEST_F(StepTest, FrameOverrideReplacesTheStepWithItsOwnPhases)
{
    static std::vector<std::string> overrideSeen;
    overrideSeen.clear();
    Run_SetFrameOverride([](void* context) {
        overrideSeen.emplace_back("override");
        Run_StepBeginPhase(context);
        Run_UpdateCallback(context);
        Run_CollectPhase(context);
    });
    DoAStep();
    Run_SetFrameOverride(nullptr);
    ASSERT_EQ(overrideSeen.size(), 1u);
    const std::vector<std::string> phases = Phases();
    EXPECT_EQ(phases.front(), "StepBegin");
    EXPECT_EQ(phases.back(), "GarbageCollector");
    EXPECT_EQ(std::count(phases.begin(), phases.end(), "Draw"), 0);
}

TEST_F(StepTest, DestroyedInstanceLeavesEveryPendingList)
{
    auto* a = reinterpret_cast<CInstance*>(0x1000);
    auto* b = reinterpret_cast<CInstance*>(0x2000);
    g_ActivationChanges.AddUnique(a);
    g_ActivationChanges.AddUnique(b);
    g_ActivationChanges.AddUnique(a);  // at most once
    g_ObjectChanges.AddUnique(a);
    g_DepthChanges.AddUnique(b);
    g_DepthChanges.AddUnique(a);
    EXPECT_EQ(g_ActivationChanges.Count(), 2);
    Instance_RemoveFromPendingLists(a);
    ASSERT_EQ(g_ActivationChanges.Count(), 1);
    EXPECT_EQ(g_ActivationChanges[0], b);
    EXPECT_EQ(g_ObjectChanges.Count(), 0);
    ASSERT_EQ(g_DepthChanges.Count(), 1);
    EXPECT_EQ(g_DepthChanges[0], b);
    UpdateActiveLists();
    EXPECT_EQ(g_ActivationChanges.Count(), 0);
    EXPECT_EQ(g_DepthChanges.Count(), 0);
}

// ---------------------------------------------------------------------------
// The pre-pass's image animation and the motion phase

class StepInstancesTest : public EventTest {
protected:
    void SetUp() override
    {
        EventTest::SetUp();
        AddObject(0);
        AddEvent(0, EVENT_OTHER, OTHER_ANIMATION_END);
        Prepare();
    }

    // Animation End events seen since the last call.
    int32_t AnimationEnds() { return static_cast<int32_t>(TakeLog().size()); }
};

TEST_F(StepInstancesTest, HalfSpeedOnFourFramesEndsTheAnimationEveryEightSteps)
{
    AddSprite(0, 4);
    CInstance* a = NewInstance(0);
    CInstance_SetSpriteIndex(a, 0);
    a->i_imagespeed = 0.5f;
    std::vector<float> indices;
    std::vector<int32_t> endsAt;
    for (int32_t step = 1; step <= 24; ++step) {
        Instance_AnimateImage(a);
        indices.push_back(a->i_imageindex);
        if (AnimationEnds() > 0)
            endsAt.push_back(step);
    }
    EXPECT_EQ(endsAt, (std::vector<int32_t>{8, 16, 24}));
    const std::vector<float> firstRound = {0.5f, 1.0f, 1.5f, 2.0f, 2.5f, 3.0f, 3.5f, 0.0f};
    EXPECT_EQ(std::vector<float>(indices.begin(), indices.begin() + 8), firstRound);
    EXPECT_EQ(a->m_pendingImageAdd, 12.0f);
}

TEST_F(StepInstancesTest, WrapsHappenOncePerStepInEitherDirection)
{
    AddSprite(0, 4);
    struct Case {
        float start;
        float speed;
        float index;  // after one step
        float pendingAdd;
        int32_t ends;
    };
    const Case cases[] = {
        {0.0f, -0.5f, 3.5f, -4.0f, 1},  // backwards past 0
        {3.0f, -1.0f, 2.0f, 0.0f, 0},
        {0.0f, 10.0f, 6.0f, 4.0f, 1},   // more than a round: still one wrap
        {1.0f, 3.0f, 0.0f, 4.0f, 1},    // exactly the frame count wraps
        {2.0f, 0.0f, 2.0f, 0.0f, 0},
    };
    for (const Case& c : cases) {
        CInstance* a = NewInstance(0);
        CInstance_SetSpriteIndex(a, 0);
        a->i_imageindex = c.start;
        a->i_imagespeed = c.speed;
        Instance_AnimateImage(a);
        EXPECT_EQ(a->i_imageindex, c.index) << c.start << " by " << c.speed;
        EXPECT_EQ(a->m_pendingImageAdd, c.pendingAdd) << c.start << " by " << c.speed;
        EXPECT_EQ(AnimationEnds(), c.ends) << c.start << " by " << c.speed;
    }
}

TEST_F(StepInstancesTest, WithoutASpriteEveryStepEndsTheAnimation)
{
    CInstance* a = NewInstance(0);
    a->i_imagespeed = 0.25f;
    for (int32_t step = 1; step <= 3; ++step) {
        Instance_AnimateImage(a);
        EXPECT_EQ(AnimationEnds(), 1) << step;
        EXPECT_EQ(a->i_imageindex, 0.25f * static_cast<float>(step));
    }
}

TEST_F(StepInstancesTest, TheUpdateNotesPreviousPositionsThenMovesBySpeedFrictionAndGravity)
{
    CInstance* still = NewInstance(0, 5.0f, 5.0f);
    CInstance* sliding = NewInstance(0, 10.0f, 20.0f);
    CInstance_SetHSpeed(sliding, 3.0f);
    sliding->i_friction = 1.0f;
    CInstance* falling = NewInstance(0, 0.0f, 0.0f);
    falling->i_gravity = 0.5f;  // straight down (direction 270)
    CInstance* gone = NewInstance(0, 0.0f, 0.0f);
    CInstance_SetHSpeed(gone, 5.0f);
    gone->m_Instflags |= kInstFlagDeleted;

    Run_Update();
    EXPECT_EQ(still->i_x, 5.0f);
    EXPECT_EQ(sliding->i_xprevious, 10.0f);
    EXPECT_EQ(sliding->i_hspeed, 2.0f);
    EXPECT_EQ(sliding->i_x, 12.0f);
    EXPECT_EQ(sliding->i_y, 20.0f);
    EXPECT_NEAR(falling->i_vspeed, 0.5f, 1e-6);
    EXPECT_NEAR(falling->i_y, 0.5f, 1e-6);
    EXPECT_NEAR(falling->i_x, 0.0f, 1e-6);
    EXPECT_EQ(gone->i_x, 0.0f);

    Run_Update();
    EXPECT_EQ(sliding->i_xprevious, 12.0f);
    EXPECT_EQ(sliding->i_x, 13.0f);
    EXPECT_NEAR(falling->i_yprevious, 0.5f, 1e-6);
    EXPECT_NEAR(falling->i_y, 1.5f, 1e-6);

    // Friction stops the slide without reversing it.
    Run_Update();
    Run_Update();
    EXPECT_EQ(sliding->i_hspeed, 0.0f);
    EXPECT_EQ(sliding->i_x, 13.0f);
}

TEST_F(StepInstancesTest, ThePrePassNotesThePathPositionAndAnimatesEveryInstance)
{
    CInstance* a = NewInstance(0);
    CInstance* b = NewInstance(0);
    CInstance_SetPathPosition(a, 0.25f);
    Run_Update();
    EXPECT_EQ(CInstance_GetPathPositionPrevious(a), 0.25f);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{Line(7, 7, a->i_id, 0), Line(7, 7, b->i_id, 0)}));
}

} // namespace
