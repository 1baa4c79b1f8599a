// Worker threads of the runner (collector, audio, loaders, job workers). A
// CThread record describes one thread: Thread_Start fills it and starts the
// thread, whose function receives the record itself (and so its argument).
// Invariant: `running` is true from Thread_Start until the function has
// returned (or the start failed); other threads may poll it.
// May call: os/os_sync.
#pragma once

#include <atomic>
#include <cstdint>

struct OS_Thread;
struct CThread;

using ThreadFunction = int64_t (*)(CThread* thread);

struct CThread {
    OS_Thread* handle = nullptr;    // null until started, and again after Thread_Join
    int32_t lastError = 0;          // errno of the last failed start
    std::atomic<bool> running{false};
    void* argument = nullptr;
    ThreadFunction function = nullptr;
};

// Starts function(thread) on a new thread. priority: 0 below normal, 1 normal,
// 2 time critical, anything else the system default. The name documents the
// thread and is not used. On failure records the error in lastError, clears
// running and returns false. A record whose thread was started and not yet
// joined must not be started again (returns false with EBUSY).
bool Thread_Start(CThread* thread, ThreadFunction function, void* argument, const char* name, int priority);

// Waits, without a time-out, for the thread to end and releases its handle.
// Does nothing for a record that has no thread.
void Thread_Join(CThread* thread);
