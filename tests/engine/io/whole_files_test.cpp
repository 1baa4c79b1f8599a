// Whole-file writes are crash-safe: a writer killed in the middle, a file
// size limit and a read-only folder all leave the old file whole and answer
// false; reads refuse what they cannot hold.
#include "engine/io/job_manager.h"
#include "engine/io/whole_files.h"
#include "tests/engine/io/save_area_fixture.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

class WholeFileTest : public SaveAreaTest {
protected:
    std::string target;
    const std::string oldContents = "the old file, whole";

    void SetUp() override
    {
        SaveAreaTest::SetUp();
        ASSERT_TRUE(LoadSave_WriteSaveFile("slot.sav", oldContents.data(), static_cast<int32_t>(oldContents.size())));
        target = area + "slot.sav";
    }
    // Files beside the target other than the target itself.
    std::vector<std::string> Leftovers() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(area))
            if (entry.path().filename() != "slot.sav")
                names.push_back(entry.path().filename().string());
        return names;
    }
};

TEST_F(WholeFileTest, AKilledWriterLeavesEitherFileWhole)
{
    const std::vector<char> big(50 * 1024 * 1024, 'n');
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        LoadSave_WriteWholeFile(target.c_str(), big.data(), static_cast<int64_t>(big.size()));
        _exit(0);
    }
    // Kill the writer as soon as its temporary file exists.
    bool sawTemporary = false;
    for (int i = 0; i < 2000000 && !sawTemporary; ++i)
        sawTemporary = !Leftovers().empty();
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    const std::string now = ReadWholeFile(target);
    if (now.size() == big.size())
        EXPECT_EQ(now, std::string(big.begin(), big.end()));
    else
        EXPECT_EQ(now, oldContents);
    EXPECT_TRUE(sawTemporary);
}

TEST_F(WholeFileTest, AFileSizeLimitGivesFalseAndKeepsTheOldFile)
{
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        const std::vector<char> data(64 * 1024, 'x');
        const bool written = LoadSave_WriteSaveFile("slot.sav", data.data(), static_cast<int32_t>(data.size()));
        _exit(written ? 1 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the write reported success";
    EXPECT_EQ(ReadWholeFile(target), oldContents);
    EXPECT_TRUE(Leftovers().empty());
}

TEST_F(WholeFileTest, AReadOnlyFolderGivesFalseAndKeepsTheOldFile)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "the superuser writes into read-only folders";
    chmod(area.c_str(), 0555);
    EXPECT_FALSE(LoadSave_WriteSaveFile("slot.sav", "new", 3));
    chmod(area.c_str(), 0755);
    EXPECT_EQ(ReadWholeFile(target), oldContents);
    EXPECT_NE(g_SaveAreaLines.find("Unable to write file"), std::string::npos);
}

TEST_F(WholeFileTest, ReadsGiveTheBytesAndATrailingZero)
{
    int32_t size = -1;
    char* block = LoadSave_ReadSaveFile("slot.sav", &size);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(size, static_cast<int32_t>(oldContents.size()));
    EXPECT_EQ(block[size], '\0');
    EXPECT_EQ(std::string(block, static_cast<size_t>(size)), oldContents);
    LoadSave_Free(block);
    EXPECT_EQ(LoadSave_ReadSaveFile("missing.sav", &size), nullptr);
    EXPECT_EQ(LoadSave_ReadSaveFile("/etc/passwd", &size), nullptr);
    EXPECT_TRUE(LoadSave_DeleteSaveFile("slot.sav"));
    EXPECT_FALSE(LoadSave_SaveFileExists("slot.sav"));
}

TEST_F(WholeFileTest, SearchesListEachNameOnceWithTheirAttributes)
{
    std::filesystem::create_directories(area + "folder.d");
    std::filesystem::create_directories(game + "shipped.d");
    LoadSave_WriteSaveFile("both.txt", "s", 1);
    std::ofstream(game + "both.txt") << "g";
    std::ofstream(game + "only.txt") << "g";
    auto find = [&](const char* pattern, int32_t mask) {
        std::vector<std::string> names;
        const std::string save = area + pattern;
        const std::string bundle = game + pattern;
        File_FindAll(&names, save.c_str(), bundle.c_str(), mask);
        std::sort(names.begin(), names.end());
        std::string joined;
        for (const std::string& name : names)
            joined += name + " ";
        return joined;
    };
    EXPECT_EQ(find("*.*", 0), "both.txt only.txt slot.sav ");
    EXPECT_EQ(find("*", 16), "both.txt folder.d only.txt shipped.d slot.sav ");
    EXPECT_EQ(find("*.txt", 0), "both.txt only.txt ");
    EXPECT_EQ(File_GetAttributes("folder.d") & 16, 16);
    EXPECT_EQ(File_GetAttributes("only.txt"), 32);
    EXPECT_EQ(File_GetAttributes("nowhere"), 0);
}

} // namespace

namespace {

struct AsyncResult {
    std::atomic<bool> done{false};
    std::string bytes;
    int32_t size = -1;
};

void ReceiveRead(char* data, int32_t size, void* user)
{
    auto* result = static_cast<AsyncResult*>(user);
    result->size = size;
    if (data != nullptr)
        result->bytes.assign(data, static_cast<size_t>(size));
    LoadSave_Free(data);
    result->done.store(true);
}

TEST_F(WholeFileTest, AsynchronousReadsRunOnAWorker)
{
    std::ofstream(game + "shipped.bin", std::ios::binary) << "payload";
    JobManager::Create(4, true);
    AsyncResult found, missing;
    ASSERT_TRUE(LoadSave_ReadBundleFileAsync("shipped.bin", &ReceiveRead, &found));
    ASSERT_TRUE(LoadSave_ReadBundleFileAsync("missing.bin", &ReceiveRead, &missing));
    EXPECT_FALSE(LoadSave_ReadBundleFileAsync("shipped.bin", nullptr, &found));
    while (!found.done.load() || !missing.done.load())
        std::this_thread::yield();
    JobManager::Destroy();
    EXPECT_EQ(found.bytes, "payload");
    EXPECT_EQ(missing.size, 0);
}

} // namespace
