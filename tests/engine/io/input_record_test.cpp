// The "-record" and "-playback" file: the record's layout, the reader's
// handling of short and unterminated records, and a recorded run played back
// step for step.
#include "engine/io/input.h"
#include "engine/io/input_record.h"
#include "engine/io/input_state.h"
#include "engine/platform/run_options.h"
#include "os/os_keys.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> Encoded(const InputFrameRecord& record)
{
    std::vector<uint8_t> bytes(kInputFrameRecordSize);
    InputFrameRecord_Encode(record, bytes.data());
    return bytes;
}

int32_t IntAt(const std::vector<uint8_t>& bytes, size_t offset)
{
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= static_cast<uint32_t>(bytes[offset + static_cast<size_t>(i)]) << (8 * i);
    return static_cast<int32_t>(value);
}

TEST(InputRecordFormat, FieldsSitAtTheirOffsets)
{
    InputFrameRecord record;
    record.lastChar = 0x41;
    record.text[0] = 0x263A;
    record.lastKey = 38;
    record.key = 37;
    record.held[37] = 1;
    record.released[38] = 1;
    record.pressed[39] = 1;
    record.mouseLastButton[9] = 3;
    record.mouseButton[1] = 2;
    record.buttonHeld[7] = 1;
    record.buttonReleased[49] = 1;
    record.buttonPressed[0] = 1;
    record.wheelUp[2] = 1;
    record.wheelDown[9] = 1;
    record.cursorX = -5;
    record.cursorY = 6;
    record.mouseX = 320;
    record.mouseY = 240;
    const std::vector<uint8_t> bytes = Encoded(record);
    EXPECT_EQ(IntAt(bytes, 0), 0x41);
    EXPECT_EQ(IntAt(bytes, 4), 0x263A);
    EXPECT_EQ(IntAt(bytes, 4104), 38);
    EXPECT_EQ(IntAt(bytes, 4108), 37);
    EXPECT_EQ(bytes[4112 + 37], 1);
    EXPECT_EQ(bytes[4368 + 38], 1);
    EXPECT_EQ(bytes[4624 + 39], 1);
    EXPECT_EQ(IntAt(bytes, 4880 + 36), 3);
    EXPECT_EQ(IntAt(bytes, 4920 + 4), 2);
    EXPECT_EQ(bytes[4960 + 7], 1);
    EXPECT_EQ(bytes[5010 + 49], 1);
    EXPECT_EQ(bytes[5060], 1);
    EXPECT_EQ(bytes[5110 + 2], 1);
    EXPECT_EQ(bytes[5120 + 9], 1);
    EXPECT_EQ(IntAt(bytes, 5130), -5);
    EXPECT_EQ(IntAt(bytes, 5134), 6);
    EXPECT_EQ(IntAt(bytes, 5138), 320);
    EXPECT_EQ(IntAt(bytes, 5142), 240);
}

TEST(InputRecordFormat, ReaderEndsTheTextAndNormalisesFlags)
{
    std::vector<uint8_t> bytes(kInputFrameRecordSize, 0x41);
    InputFrameRecord record;
    ASSERT_TRUE(InputFrameRecord_Decode(bytes.data(), bytes.size(), &record));
    EXPECT_EQ(record.text[1024], 0u);
    EXPECT_EQ(record.held[0], 1);
    EXPECT_FALSE(InputFrameRecord_Decode(bytes.data(), bytes.size() - 1, &record));
    IO_ResetState();
    IO_ReadFrameRecord(record);
    EXPECT_EQ(IO_GetKeyboardString().size(), 1024u * 3);  // 0x41414141 is no code point: U+FFFD each
}

class InputRecording : public ::testing::Test {
protected:
    void TearDown() override
    {
        IO_End();
        g_Options = RunnerOptions{};
        OS_Keys_ReleaseAll();
    }

    void Start(bool playback)
    {
        IO_End();
        g_Options = RunnerOptions{};
        g_Options.record = !playback;
        g_Options.playback = playback;
        g_Options.recordFile = m_path;
        IO_Init();
    }

    // The input of step n of the recorded run.
    static void Feed(int32_t step)
    {
        IO_OnMouseMove(step * 3, 200 - step);
        if (step % 7 == 0)
            IO_OnKeyDown(VK_LEFT + step % 4, false);
        if (step % 7 == 3)
            IO_OnKeyUp(VK_LEFT + (step - 3) % 4);
        if (step % 11 == 5) {
            IO_OnMouseButtonDown(1, step, step);
            IO_OnChar(static_cast<uint32_t>('a' + step % 26));
        }
        if (step % 11 == 8)
            IO_OnMouseButtonUp(1, step, step);
        if (step % 13 == 0)
            IO_OnWheelUp();
    }

    static std::vector<uint8_t> GameSide()
    {
        InputFrameRecord record;
        IO_WriteFrameRecord(&record);
        return Encoded(record);
    }

    TempFolder m_folder;
    std::string m_path = m_folder.Path() + "/input.rec";
};

TEST_F(InputRecording, PlaybackGivesTheSameGameSideEachStepAndIgnoresTheKeyboard)
{
    constexpr int32_t kSteps = 60;
    std::vector<std::vector<uint8_t>> recorded;
    Start(false);
    for (int32_t step = 0; step < kSteps; ++step) {
        Feed(step);
        IO_Update();
        recorded.push_back(GameSide());
    }
    IO_End();

    Start(true);
    for (int32_t step = 0; step < kSteps; ++step) {
        IO_OnKeyDown('Z', false);  // the real keyboard does not count
        IO_OnMouseMove(999, 999);
        IO_Update();
        ASSERT_EQ(GameSide(), recorded[static_cast<size_t>(step)]) << "step " << step;
        EXPECT_FALSE(IO_KeyDown('Z'));
    }
    // After the last record the held state stays and the edges are cleared.
    IO_Update();
    InputFrameRecord last;
    IO_WriteFrameRecord(&last);
    InputFrameRecord expected;
    ASSERT_TRUE(InputFrameRecord_Decode(recorded.back().data(), recorded.back().size(), &expected));
    EXPECT_EQ(std::memcmp(last.held, expected.held, sizeof last.held), 0);
    for (uint8_t pressed : last.pressed)
        EXPECT_EQ(pressed, 0);
}

TEST_F(InputRecording, AShortLastRecordEndsPlayback)
{
    InputFrameRecord first;
    first.held['A'] = 1;
    first.pressed['A'] = 1;
    std::vector<uint8_t> bytes = Encoded(first);
    InputFrameRecord second;
    second.held['B'] = 1;
    const std::vector<uint8_t> more = Encoded(second);
    bytes.insert(bytes.end(), more.begin(), more.begin() + 100);
    {
        std::ofstream out(m_path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    Start(true);
    IO_Update();
    EXPECT_TRUE(IO_KeyPressed('A'));
    IO_Update();
    EXPECT_TRUE(IO_KeyDown('A'));
    EXPECT_FALSE(IO_KeyDown('B'));
    EXPECT_FALSE(IO_KeyPressed('A'));
}

TEST_F(InputRecording, APlaybackFileThatDoesNotOpenPlaysNoInput)
{
    m_path = m_folder.Path() + "/missing.rec";
    Start(true);
    IO_OnKeyDown('A', false);
    IO_Update();
    EXPECT_FALSE(IO_KeyDown('A'));
    EXPECT_TRUE(Input_IsPlayingBack());
}

} // namespace
