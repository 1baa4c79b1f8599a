#include "engine/runner/game_header.h"
#include "engine/runner/room_transitions.h"
#include "engine/runner/step.h"

#include <gtest/gtest.h>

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

} // namespace
