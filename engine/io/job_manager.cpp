#include "engine/io/job_manager.h"

#include <memory>

namespace {
std::unique_ptr<JobManager> g_JobManager;
}

void JobManager::Create()
{
    if (!g_JobManager)
        g_JobManager = std::make_unique<JobManager>();
}

void JobManager::Destroy() { g_JobManager.reset(); }
JobManager* JobManager::Get() { return g_JobManager.get(); }
int64_t JobManager::RunMainThreadJobs(int64_t budget) { return budget; }
