#include "engine/platform/bits.h"
#include "engine/runtime/environment.h"
#include "engine/platform/hashing.h"
#include "engine/runtime/path_utils.h"
#include "engine/platform/thread.h"
#include "engine/runtime/memory_manager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <future>
#include <memory>
#include <string>
#include <vector>

namespace {

struct MemFree {
    void operator()(char* text) const { Mem_Free(text); }
};
using OwnedText = std::unique_ptr<char, MemFree>;

// ---------------------------------------------------------------- hashing

struct MurmurCase {
    std::string data;
    uint32_t seed;
    uint32_t expected;
};

TEST(MurmurHash3, MatchesPublishedVectors)
{
    const std::vector<MurmurCase> cases = {
        {"", 0, 0x00000000u},
        {"", 1, 0x514E28B7u},
        {"", 0xFFFFFFFFu, 0x81F16F39u},
        {std::string(4, '\0'), 0, 0x2362F9DEu},
        {"\x21\x43\x65\x87", 0, 0xF55B516Bu},
        {"\x21\x43\x65", 0, 0x7E4A8634u},
        {"\x21\x43", 0, 0xA0F7B07Au},
        {"\x21", 0, 0x72661CF4u},
        {"aaaa", 0x9747B28Cu, 0x5A97808Au},
        {"abc", 0, 0xB3DD93FAu},
        {"abcd", 0, 0x43ED676Au},
        {"Hello, world!", 1234, 0xFAF6CDB3u},
        {"The quick brown fox jumps over the lazy dog", 0, 0x2E4FF723u},
        // Tail bytes with the high bit set: a signed read would sign-extend them.
        {"\xff\xff\xff\xff", 0, 0x76293B50u},
        {"\x80", 0, 0x0FEB9E1Du},
        {"\xe9\x80\xff", 0x9747B28Cu, 0x77C9B1B7u},
        {"abcde\xff\xfe", 42, 0xA5658A17u},
    };
    for (const MurmurCase& c : cases)
        EXPECT_EQ(MurmurHash3_x86_32(c.data.data(), c.data.size(), c.seed), c.expected)
            << "length " << c.data.size() << " seed " << c.seed;
}

TEST(MurmurHash3, UnalignedDataHashesLikeAligned)
{
    const char text[] = "The quick brown fox jumps over the lazy dog";
    alignas(8) char shifted[sizeof text + 3];
    std::memcpy(shifted + 3, text, sizeof text);
    EXPECT_EQ(MurmurHash3_x86_32(shifted + 3, sizeof text - 1, 0), 0x2E4FF723u);
    EXPECT_EQ(MurmurHash3_x86_32(nullptr, 0, 1), 0x514E28B7u);
}

// ---------------------------------------------------------------- bits

TEST(Bits, NextPowerOfTwo)
{
    const struct {
        uint32_t n, expected;
    } cases[] = {
        {0, 0}, {1, 1}, {2, 2}, {3, 4}, {5, 8}, {64, 64}, {65, 128},
        {0x40000001u, 0x80000000u}, {0x80000000u, 0x80000000u}, {0x80000001u, 0}, {0xFFFFFFFFu, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Math_NextPowerOfTwo(c.n), c.expected) << "n = " << c.n;
    EXPECT_FALSE(Platform_VertexDataNeedsConversion());
}

// ---------------------------------------------------------------- paths

TEST(PathGetDirectory, SplitsAtTheLastSeparatorOfEitherKind)
{
    const struct {
        const char* path;
        bool keepSeparator;
        const char* expected;
    } cases[] = {
        {"a/b\\c.txt", false, "a/b"},
        {"a/b\\c.txt", true, "a/b\\"},
        {"a\\b/c.txt", false, "a\\b"},
        {"dir/sub/", false, "dir/sub"},
        {"dir/sub/", true, "dir/sub/"},
        {"c.txt", false, ""},
        {"c.txt", true, ""},
        {"/c.txt", false, ""},
        {"/c.txt", true, "/"},
        {"", false, ""},
        {"", true, ""},
        {nullptr, true, ""},
    };
    for (const auto& c : cases) {
        OwnedText result(Path_GetDirectory(c.path, c.keepSeparator));
        ASSERT_NE(result, nullptr);
        EXPECT_STREQ(result.get(), c.expected) << (c.path ? c.path : "(null)") << " keep " << c.keepSeparator;
    }
}

// ---------------------------------------------------------------- environment

TEST(Environment, ReadsUtf8VariablesAsAllocatedCopies)
{
    const char* name = "KAVO_PLATFORM_TEST_VARIABLE";
    ASSERT_EQ(setenv(name, "caf\xc3\xa9 \xe2\x82\xac", 1), 0);
    OwnedText value(Win32_GetEnvironmentVariable(name));
    ASSERT_NE(value, nullptr);
    EXPECT_STREQ(value.get(), "caf\xc3\xa9 \xe2\x82\xac");
    EXPECT_NE(value.get(), std::getenv(name)) << "must be a copy, not the environment's own storage";

    ASSERT_EQ(setenv(name, "", 1), 0);
    OwnedText empty(Win32_GetEnvironmentVariable(name));
    ASSERT_NE(empty, nullptr);
    EXPECT_STREQ(empty.get(), "");

    ASSERT_EQ(unsetenv(name), 0);
    EXPECT_EQ(Win32_GetEnvironmentVariable(name), nullptr);
    EXPECT_EQ(Win32_GetEnvironmentVariable(nullptr), nullptr);
}

// ---------------------------------------------------------------- threads

struct Handshake {
    std::promise<void> started;
    std::promise<void> release;
    std::shared_future<void> releaseSignal{release.get_future().share()};
    CThread* seenRecord = nullptr;
    void* seenArgument = nullptr;
};

int64_t WaitForRelease(CThread* thread)
{
    auto* handshake = static_cast<Handshake*>(thread->argument);
    handshake->seenRecord = thread;
    handshake->seenArgument = thread->argument;
    handshake->started.set_value();
    handshake->releaseSignal.wait();
    return 7;
}

TEST(Thread, RunningUntilTheFunctionReturnsAtEveryPriority)
{
    for (int priority : {0, 1, 2, 99, -1}) {
        SCOPED_TRACE(priority);
        CThread thread;
        Handshake handshake;
        std::future<void> started = handshake.started.get_future();
        ASSERT_TRUE(Thread_Start(&thread, WaitForRelease, &handshake, "TestThread", priority));
        started.wait();
        EXPECT_TRUE(thread.running.load());
        EXPECT_EQ(handshake.seenRecord, &thread);
        EXPECT_EQ(handshake.seenArgument, &handshake);

        handshake.release.set_value();
        Thread_Join(&thread);
        EXPECT_FALSE(thread.running.load());
        EXPECT_EQ(thread.handle, nullptr);
    }
}

TEST(Thread, RefusedStartsLeaveTheRecordNotRunning)
{
    CThread thread;
    EXPECT_FALSE(Thread_Start(&thread, nullptr, nullptr, "NoFunction", 1));
    EXPECT_FALSE(thread.running.load());
    EXPECT_EQ(thread.lastError, EINVAL);
    EXPECT_FALSE(Thread_Start(nullptr, WaitForRelease, nullptr, "NoRecord", 1));

    // A second start on a live record would orphan the first thread.
    Handshake handshake;
    std::future<void> started = handshake.started.get_future();
    ASSERT_TRUE(Thread_Start(&thread, WaitForRelease, &handshake, "Live", 1));
    started.wait();
    EXPECT_FALSE(Thread_Start(&thread, WaitForRelease, &handshake, "Again", 1));
    EXPECT_EQ(thread.lastError, EBUSY);
    EXPECT_TRUE(thread.running.load());
    handshake.release.set_value();
    Thread_Join(&thread);
    EXPECT_FALSE(thread.running.load());

    Thread_Join(&thread); // already joined: nothing to wait for
}

} // namespace
