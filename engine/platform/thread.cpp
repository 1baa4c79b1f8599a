#include "engine/platform/thread.h"

#include "os/os_sync.h"

#include <cerrno>

namespace {

OS_ThreadPriority PriorityFromRunner(int priority)
{
    switch (priority) {
    case 0:
        return OS_ThreadPriority::BelowNormal;
    case 1:
        return OS_ThreadPriority::Normal;
    case 2:
        return OS_ThreadPriority::TimeCritical;
    default:
        return OS_ThreadPriority::Default;
    }
}

void ThreadTrampoline(void* raw)
{
    auto* thread = static_cast<CThread*>(raw);
    thread->function(thread);
    thread->running.store(false, std::memory_order_release);
}

} // namespace

bool Thread_Start(CThread* thread, ThreadFunction function, void* argument, const char* /*name*/, int priority)
{
    if (thread == nullptr)
        return false;
    if (function == nullptr) {
        thread->lastError = EINVAL;
        thread->running = false;
        return false;
    }
    // Overwriting a live handle would leak the thread and make it unjoinable.
    if (thread->handle != nullptr) {
        thread->lastError = EBUSY;
        return false;
    }
    thread->argument = argument;
    thread->function = function;
    // Set before the thread exists so that a poll straight after the start
    // never sees a thread that has not begun as finished.
    thread->running.store(true, std::memory_order_release);
    int error = 0;
    OS_Thread* handle = OS_Thread_Start(ThreadTrampoline, thread, PriorityFromRunner(priority), &error);
    if (handle == nullptr) {
        thread->lastError = error;
        thread->running.store(false, std::memory_order_release);
        return false;
    }
    thread->handle = handle;
    return true;
}

void Thread_Join(CThread* thread)
{
    if (thread == nullptr || thread->handle == nullptr)
        return;
    OS_Thread_Join(thread->handle);
    thread->handle = nullptr;
}
