// Reading the game file into memory: the bytes arrive whole and in place,
// in one piece or in several, and every refusal (no file, not a regular
// file, too short, no container, a container length that disagrees with the
// size) leaves no bytes and names the file.
#include "engine/datafile/game_file.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The header of a file of `size` bytes whose container length matches.
std::string FormHeader(uint64_t size)
{
    const uint32_t length = static_cast<uint32_t>(size - 8);
    std::string header = "FORM";
    header.append(reinterpret_cast<const char*>(&length), 4);
    return header;
}

// Writes a sparse file of `size` bytes: the header, then the given bytes at
// their offsets, zeros elsewhere.
void WriteSparse(const std::string& path, uint64_t size, const std::string& header,
                 const std::vector<std::pair<uint64_t, char>>& marks)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, header.data(), header.size(), 0), static_cast<ssize_t>(header.size()));
    for (const auto& [at, byte] : marks)
        ASSERT_EQ(::pwrite(fd, &byte, 1, static_cast<off_t>(at)), 1);
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
    ::close(fd);
}

class GameFileReadTest : public ::testing::Test {
protected:
    void TearDown() override { GameData_Free(); }

    // Reads the file; answers what the read printed.
    static std::string Read(const std::string& path, bool* ok)
    {
        testing::internal::CaptureStdout();
        *ok = GameFile_Read(path);
        return testing::internal::GetCapturedStdout();
    }
};

// Sizes around the read's piece of 16 MiB: every byte lands at its offset,
// the last one included.
TEST_F(GameFileReadTest, EveryByteArrivesAtItsOffset)
{
    constexpr uint64_t kPiece = uint64_t{16} << 20;
    TempFolder folder;
    for (const uint64_t size : {uint64_t{9}, uint64_t{4096} + 3, kPiece, kPiece + 1, 2 * kPiece + 5}) {
        SCOPED_TRACE(size);
        const std::vector<std::pair<uint64_t, char>> marks = {
            {8, 'a'}, {std::max<uint64_t>(8, size / 2), 'b'}, {size - 1, 'z'}, {std::min(kPiece, size - 1), 'p'}};
        const std::string path = folder.File("game.win");
        WriteSparse(path, size, FormHeader(size), marks);
        bool ok = false;
        const std::string printed = Read(path, &ok);
        ASSERT_TRUE(ok) << printed;
        ASSERT_EQ(g_GameData.bytes.size(), size);
        EXPECT_EQ(std::memcmp(g_GameData.bytes.data(), FormHeader(size).data(), 8), 0);
        // The marks where they were written (a later one at the same
        // offset wins), and no other byte past the header set.
        std::vector<std::pair<uint64_t, char>> expected;
        for (const auto& mark : marks) {
            std::erase_if(expected, [&](const auto& seen) { return seen.first == mark.first; });
            expected.push_back(mark);
        }
        for (const auto& [at, byte] : expected)
            EXPECT_EQ(g_GameData.bytes[static_cast<size_t>(at)], static_cast<uint8_t>(byte)) << "at " << at;
        const auto set = std::count_if(g_GameData.bytes.begin() + 8, g_GameData.bytes.end(),
                                       [](uint8_t byte) { return byte != 0; });
        EXPECT_EQ(static_cast<size_t>(set), expected.size());
    }
}

TEST_F(GameFileReadTest, RefusalsLeaveNoBytesAndNameTheFile)
{
    TempFolder folder;
    folder.Write("short.win", "FOR");
    folder.Write("junk.win", "JUNKJUNKJUNK");
    folder.Write("long.win", FormHeader(12 + 8) + "GEN8");
    std::filesystem::create_directory(folder.File("folder.win"));
    struct Case {
        const char* file;
        const char* message;
    };
    const Case cases[] = {
        {"missing.win", "the file cannot be opened at offset 0"},
        {"folder.win", "not a regular file at offset 0"},
        {"short.win", "too short for a game data file at offset 0"},
        {"junk.win", "not a game data file (no \"FORM\" container) at offset 0"},
        {"long.win", "the container's length 12 does not match the file's size 12 at offset 4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Bytes of an earlier read must not survive a refusal.
        g_GameData.bytes.assign(16, 1);
        bool ok = true;
        const std::string printed = Read(folder.File(c.file), &ok);
        EXPECT_FALSE(ok);
        EXPECT_TRUE(g_GameData.bytes.empty());
        EXPECT_NE(printed.find(folder.File(c.file) + ": " + c.message), std::string::npos) << printed;
    }
}

} // namespace
