// The job manager: main-thread jobs run in a frame's spare time, and worker
// threads for image decoding. Least form: no jobs are queued yet, so spare
// time passes back unspent; the worker threads come with texture loading.
#pragma once

#include <cstdint>

class JobManager {
public:
    static void Create();
    static void Destroy();
    static JobManager* Get();
    // Runs queued main-thread jobs until the budget (microseconds) is spent;
    // returns the budget left.
    int64_t RunMainThreadJobs(int64_t budget);
};
