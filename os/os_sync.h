// Locks and threads of the Linux layer: what stands in for critical sections
// and CreateThread. A critical section is a recursive mutex (the frame lock is
// re-entered by buffer callbacks). Its storage comes from malloc, never from
// the engine's memory manager, because the manager's own locks are made of it.
// May call: POSIX threads only.
#pragma once

#include <cstdint>

struct OS_CriticalSection;

OS_CriticalSection* OS_CriticalSection_Create();
void OS_CriticalSection_Destroy(OS_CriticalSection* section);
void OS_CriticalSection_Enter(OS_CriticalSection* section);
bool OS_CriticalSection_TryEnter(OS_CriticalSection* section);
void OS_CriticalSection_Leave(OS_CriticalSection* section);

// Thread priorities as the runner names them.
enum class OS_ThreadPriority { BelowNormal, Normal, TimeCritical, Default };

struct OS_Thread;
using OS_ThreadMain = void (*)(void* argument);

// Starts a thread running main(argument); null on failure with errno kept in
// *error when given.
OS_Thread* OS_Thread_Start(OS_ThreadMain main, void* argument, OS_ThreadPriority priority, int* error);
// Waits for the thread without a time-out and frees the handle.
void OS_Thread_Join(OS_Thread* thread);
uint32_t OS_Thread_CurrentId();
unsigned OS_HardwareThreads();
