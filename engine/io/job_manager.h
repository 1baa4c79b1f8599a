// The job manager: short jobs (whole-file reads, image decoding) on a pool of
// max(hardware threads - 2, 1) "Job Worker Thread"s, and main-thread jobs run
// in the frame's spare time. A job may list task tokens it waits for: it
// runs once none of them is alive, so a batch's final job runs after the
// batch. Each worker keeps its jobs in a ring that doubles when full and
// keeps their order.
// Invariant: lock order "JobWorker" then "JobManager"; job functions run
// with no lock held and may push further jobs. Token misuse is printed on
// the debug console from worker threads (a script error there would end the
// process) and reported as a runtime error on the main thread.
// May call: the platform's threads and locks, the timing clock, the consoles,
// the run-time error report.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <unordered_map>
#include <vector>

using JobFunction = void (*)(void* data);

struct JobEntry {
    int64_t id = 0;
    JobFunction function = nullptr;
    void* argument = nullptr;
    void* data = nullptr;
    int32_t token = -1;
    std::vector<int32_t> dependencies;
};

class JobManager;

class JobWorker {
public:
    JobWorker(JobManager* manager, int32_t index);
    ~JobWorker();
    JobWorker(const JobWorker&) = delete;
    JobWorker& operator=(const JobWorker&) = delete;

    int64_t Push(JobFunction function, void* argument, void* data, int32_t token, const int32_t* dependencies,
                 int32_t dependencyCount);
    // Runs the first queued job whose tokens are all gone; false when none can.
    bool RunOne();
    int32_t Count() const { return m_count.load(std::memory_order_relaxed); }
    int32_t Capacity() const;
    int32_t Peak() const { return m_peak; }
    int32_t Index() const { return m_index; }
    int64_t CurrentJob() const { return m_currentJob.load(); }

    void StartThread();
    void StopThread();

private:
    void Loop();

    JobManager* m_manager;
    int32_t m_index;
    mutable std::recursive_mutex m_lock;  // "JobWorker"
    std::vector<std::unique_ptr<JobEntry>> m_ring;
    int32_t m_head = 0;
    int32_t m_tail = 0;
    std::atomic<int32_t> m_count{0};
    int32_t m_peak = 0;
    std::atomic<int32_t> m_state{1};
    std::atomic<int64_t> m_currentJob{-1};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

class JobManager {
public:
    // Makes the process's manager with workers for the machine's hardware
    // threads (or hardwareThreads when positive) and starts their threads
    // (unless startThreads is false: tests run the workers by hand).
    static void Create(int32_t hardwareThreads = 0, bool startThreads = true);
    static void Destroy();
    static JobManager* Get();

    explicit JobManager(int32_t hardwareThreads);
    ~JobManager();
    JobManager(const JobManager&) = delete;
    JobManager& operator=(const JobManager&) = delete;

    void StartThreads();
    // The new job's id, or -1 for a missing function.
    int64_t AddJob(JobFunction function, void* argument, void* data, int32_t token, const int32_t* dependencies,
                   int32_t dependencyCount, bool mainThread);
    int32_t CreateTaskToken();
    void AcquireTaskToken(int32_t token);
    void ReleaseTaskToken(int32_t token);
    bool TokenAlive(int32_t token);
    // Runs main-thread jobs until the budget (microseconds) is spent; the
    // budget left, never below 0.
    int64_t RunMainThreadJobs(int64_t budget);

    int32_t WorkerCount() const { return static_cast<int32_t>(m_workers.size()); }
    JobWorker* Worker(int32_t index) { return m_workers[index].get(); }
    JobWorker* MainThreadWorker() { return m_mainWorker.get(); }
    int64_t NextJobId() { return m_nextJobId.fetch_add(1); }

private:
    void ReportTokenMisuse(const char* format, int32_t token, int32_t count);

    std::vector<std::unique_ptr<JobWorker>> m_workers;
    std::unique_ptr<JobWorker> m_mainWorker;
    std::atomic<int32_t> m_tokenCounter{0};
    std::unordered_map<int32_t, int32_t> m_tokens;
    std::recursive_mutex m_lock;  // "JobManager"
    std::minstd_rand m_random;    // worker picks; never the game's generator
    std::atomic<int64_t> m_nextJobId{0};
    std::thread::id m_mainThread;
};
