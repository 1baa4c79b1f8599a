#include "engine/io/job_manager.h"

#include <algorithm>
#include <chrono>

#include "engine/platform/console.h"
#include "engine/platform/timing.h"
#include "engine/runtime/runtime_error.h"

namespace {
std::unique_ptr<JobManager> g_JobManager;
constexpr int32_t kFirstRingCapacity = 8;
constexpr int32_t kWorkerStateBusy = 1;
constexpr int32_t kWorkerStateIdle = 2;
} // namespace

JobWorker::JobWorker(JobManager* manager, int32_t index) : m_manager(manager), m_index(index)
{
    m_ring.resize(kFirstRingCapacity);
}

JobWorker::~JobWorker() { StopThread(); }

int32_t JobWorker::Capacity() const
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    return static_cast<int32_t>(m_ring.size());
}

int64_t JobWorker::Push(JobFunction function, void* argument, void* data, int32_t token, const int32_t* dependencies,
                        int32_t dependencyCount)
{
    if (function == nullptr)
        return -1;
    auto entry = std::make_unique<JobEntry>();
    entry->id = m_manager->NextJobId();
    entry->function = function;
    entry->argument = argument;
    entry->data = data;
    entry->token = token;
    if (token >= 0)
        m_manager->AcquireTaskToken(token);
    if (dependencies != nullptr && dependencyCount > 0)
        entry->dependencies.assign(dependencies, dependencies + dependencyCount);
    const int64_t id = entry->id;
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    int32_t capacity = static_cast<int32_t>(m_ring.size());
    if (m_count.load() >= capacity - 1) {
        const int32_t grown = capacity == 0 ? 2 : capacity * 2;
        m_ring.resize(grown);
        // The wrapped part [0, tail) moves behind the old end so the queue
        // stays in order from the head.
        if (m_tail < m_head) {
            for (int32_t i = 0; i < m_tail; ++i)
                m_ring[capacity + i] = std::move(m_ring[i]);
            m_tail += capacity;
        }
        capacity = grown;
    }
    m_ring[m_tail] = std::move(entry);
    m_tail = (m_tail + 1) % capacity;
    const int32_t count = m_count.fetch_add(1) + 1;
    m_peak = std::max(m_peak, count);
    return id;
}

bool JobWorker::RunOne()
{
    std::unique_ptr<JobEntry> job;
    {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        if (m_count.load() == 0)
            return false;
        const int32_t capacity = static_cast<int32_t>(m_ring.size());
        int32_t at = m_head;
        for (;;) {
            JobEntry* entry = m_ring[at].get();
            bool waiting = false;
            for (int32_t token : entry->dependencies)
                if (m_manager->TokenAlive(token)) {
                    waiting = true;
                    break;
                }
            if (!waiting)
                break;
            at = (at + 1) % capacity;
            if (at == m_tail)
                return false;
        }
        job = std::move(m_ring[at]);
        if (at != m_head)
            m_ring[at] = std::move(m_ring[m_head]);
        m_head = (m_head + 1) % capacity;
        m_count.fetch_sub(1);
    }
    m_currentJob.store(job->id);
    job->function(job->data);
    if (job->token >= 0)
        m_manager->ReleaseTaskToken(job->token);
    m_currentJob.store(-1);
    return true;
}

void JobWorker::StartThread()
{
    if (m_thread.joinable())
        return;
    m_stop.store(false);
    m_thread = std::thread([this] { Loop(); });
}

void JobWorker::StopThread()
{
    if (!m_thread.joinable())
        return;
    m_stop.store(true);
    m_thread.join();
}

void JobWorker::Loop()
{
    while (!m_stop.load()) {
        if (m_count.load() > 0) {
            m_state.store(kWorkerStateBusy);
            if (RunOne())
                continue;
        } else {
            m_state.store(kWorkerStateIdle);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(250));
    }
}

void JobManager::Create(int32_t hardwareThreads, bool startThreads)
{
    if (g_JobManager)
        return;
    g_JobManager = std::make_unique<JobManager>(hardwareThreads);
    if (startThreads)
        g_JobManager->StartThreads();
}

void JobManager::Destroy() { g_JobManager.reset(); }
JobManager* JobManager::Get() { return g_JobManager.get(); }

JobManager::JobManager(int32_t hardwareThreads) : m_random(0x4A4F42u), m_mainThread(std::this_thread::get_id())
{
    if (hardwareThreads <= 0)
        hardwareThreads = static_cast<int32_t>(std::thread::hardware_concurrency());
    const int32_t workers = std::max(hardwareThreads - 2, 1);
    for (int32_t i = 0; i < workers; ++i)
        m_workers.push_back(std::make_unique<JobWorker>(this, i));
    m_mainWorker = std::make_unique<JobWorker>(this, -1);
}

JobManager::~JobManager()
{
    for (auto& worker : m_workers)
        worker->StopThread();
}

void JobManager::StartThreads()
{
    for (auto& worker : m_workers)
        worker->StartThread();
}

int64_t JobManager::AddJob(JobFunction function, void* argument, void* data, int32_t token,
                           const int32_t* dependencies, int32_t dependencyCount, bool mainThread)
{
    if (m_workers.empty() || mainThread)
        return m_mainWorker->Push(function, argument, data, token, dependencies, dependencyCount);
    const int32_t total = static_cast<int32_t>(m_workers.size());
    const int32_t seen = std::min(total, 8);
    JobWorker* best = nullptr;
    for (int32_t i = 0; i < seen; ++i) {
        int32_t index = i;
        if (total > 8) {
            std::lock_guard<std::recursive_mutex> hold(m_lock);
            index = static_cast<int32_t>(m_random() % static_cast<uint32_t>(total));
        }
        JobWorker* worker = m_workers[index].get();
        if (worker->Count() == 0) {
            best = worker;
            break;
        }
        if (best == nullptr || worker->Count() < best->Count())
            best = worker;
    }
    return best->Push(function, argument, data, token, dependencies, dependencyCount);
}

int32_t JobManager::CreateTaskToken()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    int32_t token = m_tokenCounter.load();
    if (token < 0)
        token = 0;
    m_tokenCounter.store(token == INT32_MAX ? 0 : token + 1);
    m_tokens[token] = 1;
    return token;
}

void JobManager::ReportTokenMisuse(const char* format, int32_t token, int32_t count)
{
    if (std::this_thread::get_id() == m_mainThread)
        ReportRuntimeError(format, token, count);
    else
        DebugConsole->Output(format, token, count);
}

void JobManager::AcquireTaskToken(int32_t token)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    auto found = m_tokens.find(token);
    if (found == m_tokens.end()) {
        ReportTokenMisuse("JobManager::AcquireTaskToken() - token %d doesn't exist\n", token, 0);
        return;
    }
    ++found->second;
}

void JobManager::ReleaseTaskToken(int32_t token)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    auto found = m_tokens.find(token);
    if (found == m_tokens.end()) {
        ReportTokenMisuse("JobManager::ReleaseTaskToken() - token %d doesn't exist\n", token, 0);
        return;
    }
    if (found->second == 1) {
        m_tokens.erase(found);
    } else if (found->second <= 0) {
        ReportTokenMisuse(
            "JobManager::ReleaseTaskToken() - token %d has invalid refcount %d - have you missed an acquire?\n",
            token, found->second - 1);
    } else {
        --found->second;
    }
}

bool JobManager::TokenAlive(int32_t token)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    return m_tokens.count(token) != 0;
}

int64_t JobManager::RunMainThreadJobs(int64_t budget)
{
    if (m_mainWorker->Count() == 0)
        return budget;
    const int64_t start = Timing_GetMicroseconds();
    int64_t elapsed = 0;
    while (m_mainWorker->Count() > 0 && elapsed < budget) {
        if (!m_mainWorker->RunOne())
            break;
        elapsed = Timing_GetMicroseconds() - start;
    }
    elapsed = Timing_GetMicroseconds() - start;
    return std::max<int64_t>(budget - elapsed, 0);
}
