// The first-room sample against its golden transcript: the game's own lines
// (the engine's timing and memory lines left out), with frames run on a fake
// clock so that the test takes no wall time.
#include "engine/platform/timing.h"
#include "engine/runner/host.h"
#include "samples/first_room/first_room_game.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// Every read of the fake clock moves it on a little, so a precise sleep's
// spin ends; a timer wait moves it by the whole wait.
struct FakeFrameClock {
    static inline int64_t now = 0;
    static int64_t Now() { return now += 50; }
    static void Wait(int64_t us) { now += us; }
};

// The lines the game prints: everything from its scripts and events, and
// the game-end marker.
std::string GameLines(const std::string& output)
{
    static const char* const kPrefixes[] = {"global script:", "controller ", "mover ", "spark ", "walker ", "hud:", "game end code:",
                                            "###game_end###"};
    std::istringstream lines(output);
    std::string line;
    std::string kept;
    while (std::getline(lines, line)) {
        for (const char* prefix : kPrefixes) {
            if (line.rfind(prefix, 0) == 0) {
                kept += line + "\n";
                break;
            }
        }
    }
    return kept;
}

TEST(FirstRoomSample, MatchesItsGoldenTranscript)
{
    static const TimingBackend backend{FakeFrameClock::Now, FakeFrameClock::Wait};
    Timing_SetBackend(&backend);
    TempFolder folder;
    std::vector<std::string> arguments = {"kavo-first-room", "-game", KAVO_FIRST_ROOM_DATA};
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    int exitCode = -1;
    std::string output;
    {
        ScopedWorkingFolder inside(folder.Path());
        testing::internal::CaptureStdout();
        exitCode = Runner_Main(static_cast<int>(argv.size()), argv.data(), FirstRoom_CompiledInfo());
        output = testing::internal::GetCapturedStdout();
    }
    Timing_SetBackend(nullptr);
    EXPECT_EQ(exitCode, 0) << output;
    const std::string golden = ReadWholeFile(std::string(KAVO_SAMPLES_DIR) + "/first_room/transcript.txt");
    ASSERT_FALSE(golden.empty()) << "no golden transcript";
    EXPECT_EQ(GameLines(output), golden) << output;
}

} // namespace
