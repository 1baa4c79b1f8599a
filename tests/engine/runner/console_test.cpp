#include "engine/platform/console.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::vector<std::string> g_callbackTexts;
std::vector<std::string> g_debuggerTexts;

void RecordCallback(const char* text) { g_callbackTexts.emplace_back(text); }
void RecordDebugger(const char* text) { g_debuggerTexts.emplace_back(text); }

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

// Every test starts from the process's start-up state, with a private folder
// for log files, and leaves that state behind.
class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Console_ResetSinks();
        g_callbackTexts.clear();
        g_debuggerTexts.clear();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_dir = fs::temp_directory_path() /
                ("kavo_console_" + std::to_string(getpid()) + "_" + info->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override
    {
        Console_ResetSinks();
        fs::remove_all(m_dir);
    }

    // Runs the body with standard output captured and returns what it printed.
    template <typename Body>
    static std::string Stdout(Body body)
    {
        ::testing::internal::CaptureStdout();
        body();
        return ::testing::internal::GetCapturedStdout();
    }

    fs::path m_dir;
};

TEST_F(ConsoleTest, FormatsAndCutsLongTextTo4095BytesOnEverySink)
{
    const fs::path log = m_dir / "out.log";
    Console_SetOutputFile(log.c_str());
    Console_SetOutputCallback(RecordCallback);
    Console_SetDebuggerLogSink(RecordDebugger);
    Console_SetOutputDebugString(true);

    const std::string longText(5000, 'x');
    ::testing::internal::CaptureStderr();
    const std::string printed = Stdout([&] { RunnerConsole->Output("%s", longText.c_str()); });
    const std::string debugString = ::testing::internal::GetCapturedStderr();

    const std::string cut(4095, 'x');
    EXPECT_EQ(printed, cut);
    EXPECT_EQ(debugString, cut);
    EXPECT_EQ(ReadFile(log), cut);
    ASSERT_EQ(g_callbackTexts.size(), 1u);
    EXPECT_EQ(g_callbackTexts[0], cut);
    ASSERT_EQ(g_debuggerTexts.size(), 1u);
    EXPECT_EQ(g_debuggerTexts[0], cut);

    // Ordinary formatting reaches every sink the same way.
    Console_SetOutputDebugString(false);
    Stdout([] { RunnerConsole->Output("%s=%d %4.2f\n", "n", 42, 1.5); });
    EXPECT_EQ(g_callbackTexts.back(), "n=42 1.50\n");
    EXPECT_EQ(g_debuggerTexts.back(), "n=42 1.50\n");
}

TEST_F(ConsoleTest, NullFormatOutputsNothing)
{
    Console_SetOutputCallback(RecordCallback);
    const char* noFormat = nullptr;
    const std::string printed = Stdout([&] { RunnerConsole->Output(noFormat); });
    EXPECT_EQ(printed, "");
    EXPECT_TRUE(g_callbackTexts.empty());
}

TEST_F(ConsoleTest, StandardOutputCollapsesLinePairsAndFileKeepsThem)
{
    const fs::path log = m_dir / "debug.log";
    Console_SetDebugOutputFile(log.c_str());
    const struct {
        const char* text;
        const char* terminal;
    } cases[] = {
        {"a\r\nb\n\rc\r", "a\nb\nc\r"},
        {"\r\n\r\n", "\n\n"},
        {"\n\r\n\r", "\n\n"},
        {"\r\r\n", "\r\n"},
        {"\n\n", "\n\n"},
        {"\r", "\r"},
        {"x\n", "x\n"},
        {"", ""},
    };
    std::string expectedFile;
    for (const auto& c : cases) {
        EXPECT_EQ(Stdout([&] { DebugConsole->Output("%s", c.text); }), c.terminal) << "input " << ::testing::PrintToString(c.text);
        expectedFile += c.text;
    }
    EXPECT_EQ(ReadFile(log), expectedFile);
}

TEST_F(ConsoleTest, StartupConsoleIsSilentUntilDebugOutputIsGiven)
{
    Console_SetOutputCallback(RecordCallback);
    const fs::path output = m_dir / "output.log";
    Console_SetOutputFile(output.c_str());

    EXPECT_EQ(Stdout([] { StartupConsole->Output("Create Window\n"); }), "");
    EXPECT_TRUE(g_callbackTexts.empty());
    EXPECT_FALSE(fs::exists(output));

    const fs::path debugLog = m_dir / "debug.log";
    Console_SetDebugOutputFile(debugLog.c_str());
    EXPECT_EQ(Stdout([] { g_SilentConsole->Output("Process Chunk: %s   %u  (%4.2fMB)\n", "GEN8", 12u, 0.5); }),
              "Process Chunk: GEN8   12  (0.50MB)\n");
    EXPECT_EQ(ReadFile(debugLog), "Process Chunk: GEN8   12  (0.50MB)\n");
    EXPECT_FALSE(fs::exists(output)) << "the start-up console is a debug-output console";
    EXPECT_EQ(g_callbackTexts.size(), 1u);

    // A restart of the runner in the same process begins silent again.
    Console_ResetSinks();
    EXPECT_EQ(Stdout([] { StartupConsole->Output("InitVSLFunctions\n"); }), "");
    EXPECT_EQ(ReadFile(debugLog), "Process Chunk: GEN8   12  (0.50MB)\n");
}

TEST_F(ConsoleTest, FilesAreChosenByConsoleKindAndAppendedUnchanged)
{
    const fs::path output = m_dir / "output.log";
    const fs::path debugLog = m_dir / "debug.log";
    {
        std::ofstream existing(output, std::ios::binary);
        existing << "earlier run\n";
    }
    Console_SetOutputFile(output.c_str());
    Console_SetDebugOutputFile(debugLog.c_str());

    Stdout([] {
        RunnerConsole->Output("Entering main loop.\n");
        DebugConsole->Output("unknown Chunk %s:%d\n", "XXXX", 3);
        StartupConsole->Output("Init Graphics\n");
        // A '%' inside the text is data, not a format, once formatted.
        RunnerConsole->Output("%s", "100% done %d %s\r\n");
    });
    EXPECT_EQ(ReadFile(output), "earlier run\nEntering main loop.\n100% done %d %s\r\n");
    EXPECT_EQ(ReadFile(debugLog), "unknown Chunk XXXX:3\nInit Graphics\n");

    // The file is opened per line: one removed meanwhile comes back.
    fs::remove(output);
    Stdout([] { RunnerConsole->Output("after\n"); });
    EXPECT_EQ(ReadFile(output), "after\n");

    // Without "-output" the runner console writes no file even when
    // "-debugoutput" names one.
    Console_SetOutputFile(nullptr);
    fs::remove(output);
    Stdout([] { RunnerConsole->Output("nowhere\n"); });
    EXPECT_FALSE(fs::exists(output));
    EXPECT_EQ(ReadFile(debugLog), "unknown Chunk XXXX:3\nInit Graphics\n");
}

TEST_F(ConsoleTest, UnwritableLogFileDoesNotStopOtherSinks)
{
    const fs::path missingFolder = m_dir / "missing" / "out.log";
    Console_SetOutputFile(missingFolder.c_str());
    Console_SetOutputCallback(RecordCallback);
    EXPECT_EQ(Stdout([] { RunnerConsole->Output("still here\n"); }), "still here\n");
    EXPECT_EQ(g_callbackTexts, std::vector<std::string>{"still here\n"});
}

TEST_F(ConsoleTest, OutputCallbackAndDebuggerSinkCanBeRemoved)
{
    Console_SetOutputCallback(RecordCallback);
    Console_SetDebuggerLogSink(RecordDebugger);
    Stdout([] { DebugConsole->Output("one\n"); });
    Console_SetOutputCallback(nullptr);
    Console_SetDebuggerLogSink(nullptr);
    Stdout([] { DebugConsole->Output("two\n"); });
    EXPECT_EQ(g_callbackTexts, std::vector<std::string>{"one\n"});
    EXPECT_EQ(g_debuggerTexts, std::vector<std::string>{"one\n"});
}

TEST_F(ConsoleTest, LinesFromSeveralThreadsArriveWhole)
{
    const fs::path log = m_dir / "threads.log";
    Console_SetOutputFile(log.c_str());
    constexpr int kThreads = 4;
    constexpr int kLines = 200;
    Stdout([&] {
        std::vector<std::thread> workers;
        for (int t = 0; t < kThreads; ++t)
            workers.emplace_back([t] {
                for (int i = 0; i < kLines; ++i)
                    RunnerConsole->Output("thread %d line %03d %s\n", t, i, "----------------------------------------");
            });
        for (std::thread& worker : workers)
            worker.join();
    });
    std::istringstream lines(ReadFile(log));
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
        int thread = -1, index = -1;
        char tail[64] = {};
        ASSERT_EQ(std::sscanf(line.c_str(), "thread %d line %d %63s", &thread, &index, tail), 3) << line;
        EXPECT_EQ(std::strlen(tail), 40u) << line;
        ++count;
    }
    EXPECT_EQ(count, kThreads * kLines);
}

// ---------------------------------------------------------------- error stream

TEST(ErrStreamConsole, AppendsAndReturnsTheAppendedPart)
{
    TErrStreamConsole console;
    EXPECT_STREQ(console.GetText(), "");
    EXPECT_EQ(console.Capacity(), 102400u);

    console.Output("first %d\n", 1);
    const char* second = console.Append("second %s\n", "line");
    EXPECT_STREQ(console.GetText(), "first 1\nsecond line\n");
    EXPECT_EQ(second, console.GetText() + std::strlen("first 1\n"));
    EXPECT_STREQ(second, "second line\n");
}

TEST(ErrStreamConsole, GrowsOnlyWhenTheAppendReachesCapacity)
{
    TErrStreamConsole console;
    // Fill to a length where the next 10-character append leaves
    // length + 10 + 2 == 102,399: just below the capacity.
    const std::string chunk(16383, 'a');
    std::string expected;
    for (int i = 0; i < 6; ++i) {
        console.Append("%s", chunk.c_str());
        expected += chunk;
    }
    const std::string rest(102400 - 2 - 10 - 1 - expected.size(), 'b');
    console.Append("%s", rest.c_str());
    expected += rest;
    console.Append("%s", "0123456789");
    expected += "0123456789";
    EXPECT_EQ(console.Capacity(), 102400u);
    ASSERT_EQ(std::strlen(console.GetText()), 102397u);

    // length + 1 + 2 == 102,400 reaches the capacity: grow by 1 + 1,024.
    const char* appended = console.Append("%c", 'z');
    expected += 'z';
    EXPECT_EQ(console.Capacity(), 102400u + 1u + 1024u);
    EXPECT_STREQ(appended, "z");
    EXPECT_EQ(console.GetText(), expected) << "the content survives the reallocation";

    // The next append that needs room grows by its own length plus 1,024.
    const std::string big(2000, 'c');
    console.Append("%s", big.c_str());
    EXPECT_EQ(console.Capacity(), 102400u + 1u + 1024u + 2000u + 1024u);
    EXPECT_EQ(std::strlen(console.GetText()), expected.size() + big.size());
}

TEST(ErrStreamConsole, CutsAFormattedLineTo16383Characters)
{
    TErrStreamConsole console;
    const std::string huge(20000, 'q');
    const char* appended = console.Append("<%s>", huge.c_str());
    ASSERT_NE(appended, nullptr);
    const std::string text(appended);
    ASSERT_EQ(text.size(), 16383u);
    EXPECT_EQ(text.front(), '<');
    EXPECT_EQ(text.back(), 'q');

    // '%' in an argument is copied, not interpreted.
    console.Output("%s", "50% %s");
    EXPECT_EQ(std::string(console.GetText()).substr(16383), "50% %s");
}

} // namespace
