#include "os/os_sync.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <new>
#include <thread>

struct OS_CriticalSection {
    pthread_mutex_t mutex;
};

OS_CriticalSection* OS_CriticalSection_Create()
{
    void* storage = std::malloc(sizeof(OS_CriticalSection));
    if (storage == nullptr)
        return nullptr;
    auto* section = new (storage) OS_CriticalSection;
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&section->mutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
    return section;
}

void OS_CriticalSection_Destroy(OS_CriticalSection* section)
{
    if (section == nullptr)
        return;
    pthread_mutex_destroy(&section->mutex);
    section->~OS_CriticalSection();
    std::free(section);
}

void OS_CriticalSection_Enter(OS_CriticalSection* section) { pthread_mutex_lock(&section->mutex); }
bool OS_CriticalSection_TryEnter(OS_CriticalSection* section) { return pthread_mutex_trylock(&section->mutex) == 0; }
void OS_CriticalSection_Leave(OS_CriticalSection* section) { pthread_mutex_unlock(&section->mutex); }

struct OS_Thread {
    pthread_t handle;
    OS_ThreadMain main;
    void* argument;
    OS_ThreadPriority priority;
};

// Linux gives each thread its own niceness: below normal is a little nicer,
// time critical asks for less niceness (refused without privileges; then the
// thread keeps the default).
static void OS_ApplyPriority(OS_ThreadPriority priority)
{
    int nice = 0;
    if (priority == OS_ThreadPriority::BelowNormal)
        nice = 5;
    else if (priority == OS_ThreadPriority::TimeCritical)
        nice = -10;
    else
        return;
    setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), nice);
}

static void* OS_ThreadTrampoline(void* raw)
{
    auto* thread = static_cast<OS_Thread*>(raw);
    OS_ApplyPriority(thread->priority);
    thread->main(thread->argument);
    return nullptr;
}

OS_Thread* OS_Thread_Start(OS_ThreadMain main, void* argument, OS_ThreadPriority priority, int* error)
{
    void* storage = std::malloc(sizeof(OS_Thread));
    if (storage == nullptr) {
        if (error != nullptr)
            *error = ENOMEM;
        return nullptr;
    }
    auto* thread = new (storage) OS_Thread{{}, main, argument, priority};
    int result = pthread_create(&thread->handle, nullptr, OS_ThreadTrampoline, thread);
    if (result != 0) {
        if (error != nullptr)
            *error = result;
        std::free(thread);
        return nullptr;
    }
    return thread;
}

void OS_Thread_Join(OS_Thread* thread)
{
    if (thread == nullptr)
        return;
    pthread_join(thread->handle, nullptr);
    std::free(thread);
}

uint32_t OS_Thread_CurrentId() { return static_cast<uint32_t>(syscall(SYS_gettid)); }

unsigned OS_HardwareThreads()
{
    unsigned count = std::thread::hardware_concurrency();
    return count == 0 ? 1 : count;
}
