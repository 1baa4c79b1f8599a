// Mutex: the runner's only lock type. Every named lock of the engine
// ("MemoryManagerMutex", "BucketMutex", "g_pBufferMutex", "DsMutex" ...) is one.
// It is re-entrant: the thread that holds it may take it again. The name given
// at creation documents the lock and is not stored.
// May call: os/os_sync.
#pragma once

struct OS_CriticalSection;

class Mutex {
public:
    Mutex() = default;
    explicit Mutex(const char* name) { Init(name); }
    ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    // Creates the lock; a second call on a live lock does nothing.
    void Init(const char* name);
    bool IsInitialised() const { return m_section != nullptr; }
    bool Lock();
    void Unlock();

private:
    OS_CriticalSection* m_section = nullptr;
};

// Scoped holder of a Mutex.
class MutexLock {
public:
    explicit MutexLock(Mutex& mutex) : m_mutex(mutex) { m_mutex.Lock(); }
    ~MutexLock() { m_mutex.Unlock(); }
    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;

private:
    Mutex& m_mutex;
};
