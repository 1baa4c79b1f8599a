// Vertical-blank pacing on a fake clock: overlong waits counted over the last
// 60, the fallback to sleep-based timing with its message, and a change of
// monitor enabling vertical-blank timing again. The game runs at 30 frames a
// second on a 60 Hz display, so that every frame waits for a blank.
#include "engine/platform/timing.h"
#include "engine/render/display.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct FakeClock {
    static inline int64_t now = 0;
    static inline int64_t nextWait = 0;  // what the next vertical-blank wait takes
    static inline int32_t monitor = 0;
    static int64_t Now() { return now += 10; }
    static void Wait(int64_t us) { now += us; }
    static float Rate() { return 60.0f; }
    static int32_t Monitor() { return monitor; }
    static bool WaitForVBlank(float) { return now += nextWait, true; }
};

int32_t MethodOne() { return 1; }
float Thirty() { return 30.0f; }
int32_t One() { return 1; }
int32_t Zero() { return 0; }

class VBlankPacing : public ::testing::Test {
protected:
    void SetUp() override
    {
        static const TimingBackend timing{FakeClock::Now, FakeClock::Wait};
        static const VBlankBackend vblank{FakeClock::Rate, FakeClock::Monitor, FakeClock::WaitForVBlank};
        static const DisplayPacingSource pacing{MethodOne, Thirty, One, Zero};
        Timing_SetBackend(&timing);
        Display_SetVBlankBackend(&vblank);
        Display_SetPacingSource(&pacing);
        FakeClock::monitor = 0;
        Display_UpdateDisplayRate();
        Display_ResetVBlankTiming();
    }
    void TearDown() override
    {
        Timing_SetBackend(nullptr);
        Display_SetVBlankBackend(nullptr);
        Display_SetPacingSource(nullptr);
        Display_ResetVBlankTiming();
    }

    // n waits of `overlong` (above 1.1 refresh periods) among 60 others.
    static std::string Waits(int32_t overlong, int32_t normal)
    {
        testing::internal::CaptureStdout();
        for (int32_t i = 0; i < normal + overlong; ++i) {
            FakeClock::nextWait = i < overlong ? 20000 : 15000;
            EXPECT_FALSE(Display_WaitVBlank());
        }
        return testing::internal::GetCapturedStdout();
    }
};

TEST_F(VBlankPacing, TenOverlongWaitsInSixtyFallBackNineDoNot)
{
    const std::string kMessage = "Vsync wait times out of bounds - reverting to sleep based timing\n";
    std::string printed = Waits(9, 50);
    EXPECT_EQ(printed.find(kMessage), std::string::npos);
    EXPECT_FALSE(Display_VBlankFallback());
    EXPECT_EQ(Display_OverlongCount(), 9);

    Display_ResetVBlankTiming();
    printed = Waits(10, 50);
    EXPECT_NE(printed.find(kMessage), std::string::npos);
    EXPECT_TRUE(Display_VBlankFallback());
    EXPECT_EQ(Display_OverlongCount(), 0);
}

TEST_F(VBlankPacing, OverlongWaitsLeaveTheWindowOfSixty)
{
    // Nine overlong waits pushed out by 60 normal ones: a tenth later is alone.
    Waits(9, 60);
    EXPECT_LT(Display_OverlongCount(), 9);
    Waits(1, 0);
    EXPECT_FALSE(Display_VBlankFallback());
}

TEST_F(VBlankPacing, AMonitorChangeEnablesVBlankTimingAgain)
{
    Waits(10, 0);
    ASSERT_TRUE(Display_VBlankFallback());
    Display_UpdateDisplayRate();  // same monitor: still falling back
    EXPECT_TRUE(Display_VBlankFallback());
    FakeClock::monitor = 1;
    Display_UpdateDisplayRate();
    EXPECT_FALSE(Display_VBlankFallback());
    EXPECT_EQ(Display_OverlongCount(), 0);
}

TEST_F(VBlankPacing, ADisplayWithoutARateCannotBeWaitedOn)
{
    static const VBlankBackend none{[] { return 0.0f; }, FakeClock::Monitor, FakeClock::WaitForVBlank};
    Display_SetVBlankBackend(&none);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(Display_WaitVBlank());
    EXPECT_NE(testing::internal::GetCapturedStdout().find(
                  "Vsync timing not supported in this output configuration - reverting to sleep-based timing\n"),
              std::string::npos);
    EXPECT_TRUE(Display_VBlankFallback());
}

} // namespace
