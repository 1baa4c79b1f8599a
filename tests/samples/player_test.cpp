// The player sample played from an input file ("-playback"): the arrows and
// WASD move it, it turns to the mouse, a click lights a flash and Escape ends
// the game; the game's lines are compared with the golden transcript. The
// frames run on a fake clock, so the test takes no wall time.
#include "engine/io/input_record.h"
#include "engine/platform/timing.h"
#include "engine/runner/host.h"
#include "samples/player/player_game.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct PlayerClock {
    static inline int64_t now = 0;
    static int64_t Now() { return now += 50; }
    static void Wait(int64_t us) { now += us; }
};

constexpr int32_t kLeftMouse = 0;  // held/pressed index of device 0's left button

// The input of each step, as a player would have given it.
std::vector<InputFrameRecord> PlayedInput()
{
    std::vector<InputFrameRecord> steps;
    const auto add = [&steps](int32_t count, auto&& fill) {
        for (int32_t i = 0; i < count; ++i) {
            InputFrameRecord record;
            record.mouseX = 400;
            record.mouseY = 240;
            fill(record, i);
            steps.push_back(record);
        }
    };
    add(3, [](InputFrameRecord&, int32_t) {});
    add(4, [](InputFrameRecord& r, int32_t i) {  // D held
        r.held['D'] = 1;
        r.pressed['D'] = i == 0 ? 1 : 0;
        r.key = 'D';
    });
    add(3, [](InputFrameRecord& r, int32_t i) {  // the up arrow, mouse above
        r.held[38] = 1;
        r.pressed[38] = i == 0 ? 1 : 0;
        r.mouseY = 100;
    });
    add(1, [](InputFrameRecord& r, int32_t) {  // a click
        r.mouseX = 100;
        r.mouseY = 100;
        r.buttonHeld[kLeftMouse] = 1;
        r.buttonPressed[kLeftMouse] = 1;
        r.mouseButton[0] = 1;
        r.mouseLastButton[0] = 1;
    });
    add(12, [](InputFrameRecord& r, int32_t) {
        r.mouseX = 100;
        r.mouseY = 100;
    });
    add(1, [](InputFrameRecord& r, int32_t) {  // Escape
        r.mouseX = 100;
        r.mouseY = 100;
        r.held[27] = 1;
        r.pressed[27] = 1;
    });
    return steps;
}

std::string PlayerGameLines(const std::string& output)
{
    static const char* const kPrefixes[] = {"player:", "flash ", "###game_end###"};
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

TEST(PlayerSample, PlaysItsRecordedInputAsTheGoldenTranscriptSays)
{
    TempFolder folder;
    const std::string input = folder.File("player.rec");
    {
        std::ofstream out(input, std::ios::binary);
        for (const InputFrameRecord& record : PlayedInput()) {
            uint8_t bytes[kInputFrameRecordSize];
            InputFrameRecord_Encode(record, bytes);
            out.write(reinterpret_cast<const char*>(bytes), sizeof bytes);
        }
    }
    static const TimingBackend backend{PlayerClock::Now, PlayerClock::Wait};
    Timing_SetBackend(&backend);
    std::vector<std::string> arguments = {"kavo-player", "-game", KAVO_PLAYER_DATA, "-playback", input};
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    int exitCode = -1;
    std::string output;
    {
        ScopedWorkingFolder inside(folder.Path());
        testing::internal::CaptureStdout();
        exitCode = Runner_Main(static_cast<int>(argv.size()), argv.data(), Player_CompiledInfo());
        output = testing::internal::GetCapturedStdout();
    }
    Timing_SetBackend(nullptr);
    EXPECT_EQ(exitCode, 0) << output;
    const std::string golden = ReadWholeFile(std::string(KAVO_SAMPLES_DIR) + "/player/transcript.txt");
    EXPECT_EQ(PlayerGameLines(output), golden) << output;
}

} // namespace
