// The job manager run by hand (no threads started): worker counts, token
// batches, jobs waiting on tokens, ring growth and token misuse.
#include "engine/io/job_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/platform/console.h"
#include "engine/runtime/runtime_error.h"

namespace {

std::vector<int>* g_Ran = nullptr;

struct Tagged {
    int tag;
};

void Record(void* data) { g_Ran->push_back(static_cast<Tagged*>(data)->tag); }

class JobManagerTest : public ::testing::Test {
protected:
    std::vector<int> ran;
    std::vector<Tagged> tags;
    void SetUp() override
    {
        g_Ran = &ran;
        tags.reserve(64);
        for (int i = 0; i < 64; ++i)
            tags.push_back({i});
        Error_ClearLast();
    }
    void TearDown() override { g_Ran = nullptr; }
    static void Drain(JobWorker* worker)
    {
        while (worker->RunOne()) {
        }
    }
};

TEST_F(JobManagerTest, WorkersFollowTheHardwareThreads)
{
    for (auto [threads, workers] : {std::pair{4, 2}, {2, 1}, {1, 1}, {16, 14}}) {
        JobManager manager(threads);
        EXPECT_EQ(manager.WorkerCount(), workers) << threads;
    }
}

TEST_F(JobManagerTest, ABatchsFinalJobRunsAfterTheBatch)
{
    JobManager manager(3);
    JobWorker* worker = manager.Worker(0);
    const int32_t token = manager.CreateTaskToken();
    // The final job is queued first: it must still wait for the batch.
    manager.AddJob(&Record, nullptr, &tags[99 % 64], -1, &token, 1, false);
    for (int i = 1; i <= 3; ++i)
        manager.AddJob(&Record, nullptr, &tags[i], token, nullptr, 0, false);
    manager.ReleaseTaskToken(token);
    Drain(worker);
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3, 99 % 64}));
    EXPECT_FALSE(manager.TokenAlive(token));
}

TEST_F(JobManagerTest, AJobOnAGoneOrUnknownTokenRunsAtOnce)
{
    JobManager manager(3);
    const int32_t unknown = 12345;
    manager.AddJob(&Record, nullptr, &tags[5], -1, &unknown, 1, false);
    EXPECT_TRUE(manager.Worker(0)->RunOne());
    EXPECT_EQ(ran, (std::vector<int>{5}));
}

TEST_F(JobManagerTest, TheRingDoublesAndKeepsItsOrder)
{
    JobManager manager(3);
    JobWorker* worker = manager.Worker(0);
    // Wrap the ring first, so the doubling has a wrapped part to move.
    for (int i = 0; i < 5; ++i)
        worker->Push(&Record, nullptr, &tags[i], -1, nullptr, 0);
    Drain(worker);
    ran.clear();
    for (int i = 0; i < 20; ++i)
        worker->Push(&Record, nullptr, &tags[i], -1, nullptr, 0);
    EXPECT_EQ(worker->Capacity(), 32);
    Drain(worker);
    std::vector<int> expected;
    for (int i = 0; i < 20; ++i)
        expected.push_back(i);
    EXPECT_EQ(ran, expected);
    EXPECT_EQ(worker->Peak(), 20);
}

TEST_F(JobManagerTest, ReleasingAGoneTokenIsReported)
{
    JobManager manager(3);
    const int32_t token = manager.CreateTaskToken();
    manager.ReleaseTaskToken(token);
    manager.ReleaseTaskToken(token);
    EXPECT_EQ(std::string(Error_GetLastText()), "JobManager::ReleaseTaskToken() - token 0 doesn't exist\n");
    EXPECT_EQ(manager.AddJob(nullptr, nullptr, nullptr, -1, nullptr, 0, false), -1);
}

TEST_F(JobManagerTest, MainThreadJobsRunWithinTheBudget)
{
    JobManager manager(3);
    manager.AddJob(&Record, nullptr, &tags[1], -1, nullptr, 0, true);
    manager.AddJob(&Record, nullptr, &tags[2], -1, nullptr, 0, true);
    EXPECT_GE(manager.RunMainThreadJobs(1000000), 0);
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
    EXPECT_EQ(manager.RunMainThreadJobs(500), 500);
}

} // namespace
