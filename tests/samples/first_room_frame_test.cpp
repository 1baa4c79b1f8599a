// The first-room sample drawn: its twentieth presented frame against a
// golden image, read back from the window the way the player sees it.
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

TEST(FirstRoomSample, FrameTwentyMatchesItsGoldenImage)
{
    static const TimingBackend backend{FrameClock::Now, FrameClock::Wait};
    Timing_SetBackend(&backend);
    TempFolder folder;
    std::vector<std::string> arguments = {"kavo-first-room", "-game", KAVO_FIRST_ROOM_DATA};
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    RgbaImage frame;
    Display_CapturePresent(20, &frame.pixels, &frame.width, &frame.height);
    {
        ScopedWorkingFolder inside(folder.Path());
        testing::internal::CaptureStdout();
        Runner_Main(static_cast<int>(argv.size()), argv.data(), FirstRoom_CompiledInfo());
        testing::internal::GetCapturedStdout();
    }
    Display_CaptureNextPresent(nullptr, nullptr, nullptr);
    Timing_SetBackend(nullptr);
    ASSERT_GT(frame.width, 0) << "frame 20 was never presented";
    EXPECT_TRUE(Golden_Matches("first_room_frame20", frame));
}

} // namespace
