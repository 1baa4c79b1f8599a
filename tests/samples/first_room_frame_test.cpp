// The first-room sample drawn: one frame of each room against a golden
// image, read back from the window the way the player sees it. Frame 10 is
// the first room (no views, the application surface the window's size);
// frame 24 the second (two views side by side on a 640 x 480 application
// surface, letterboxed in the 960 x 540 window, the HUD, the fade and the
// cursor).
#include "engine/platform/timing.h"
#include "engine/render/display.h"
#include "engine/runner/host.h"
#include "samples/first_room/first_room_game.h"
#include "tests/support/golden_image.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct FrameClock {
    static inline int64_t now = 0;
    static int64_t Now() { return now += 50; }
    static void Wait(int64_t us) { now += us; }
};

// The sample run to its end; the window as presented the n-th time.
RgbaImage PresentedFrame(int32_t present)
{
    static const TimingBackend backend{FrameClock::Now, FrameClock::Wait};
    Timing_SetBackend(&backend);
    TempFolder folder;
    std::vector<std::string> arguments = {"kavo-first-room", "-game", KAVO_FIRST_ROOM_DATA};
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    RgbaImage frame;
    Display_CapturePresent(present, &frame.pixels, &frame.width, &frame.height);
    {
        ScopedWorkingFolder inside(folder.Path());
        testing::internal::CaptureStdout();
        Runner_Main(static_cast<int>(argv.size()), argv.data(), FirstRoom_CompiledInfo());
        testing::internal::GetCapturedStdout();
    }
    Display_CaptureNextPresent(nullptr, nullptr, nullptr);
    Timing_SetBackend(nullptr);
    return frame;
}

TEST(FirstRoomSample, FirstRoomFrameMatchesItsGoldenImage)
{
    const RgbaImage frame = PresentedFrame(10);
    ASSERT_GT(frame.width, 0) << "frame 10 was never presented";
    EXPECT_TRUE(Golden_Matches("first_room_frame10", frame));
}

TEST(FirstRoomSample, SecondRoomFrameMatchesItsGoldenImage)
{
    const RgbaImage frame = PresentedFrame(24);
    ASSERT_GT(frame.width, 0) << "frame 24 was never presented";
    EXPECT_EQ(frame.width, 960);
    EXPECT_EQ(frame.height, 540);
    EXPECT_TRUE(Golden_Matches("first_room_frame24", frame));
}

} // namespace
