#include "engine/runtime/gc_thread.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "engine/platform/thread.h"
#include "engine/platform/timing.h"
#include "engine/platform/console.h"
#include "engine/platform/frame_clock.h"
#include "engine/runtime/bucket.h"
#include "engine/runtime/gc_array_thing.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/object_base.h"
#include "engine/runtime/strings.h"

namespace {

// The batch.
KZObjectBase** s_freed = nullptr;
int32_t s_freedCapacity = 0;
int32_t s_freedCount = 0;
int32_t s_handedOver = 0;

std::atomic<int32_t> s_requests{0};
std::atomic<int32_t> s_done{0};

KZObjectBase* s_recycledHead[kObjectKindCount] = {};
KZObjectBase* s_recycledTail[kObjectKindCount] = {};
int32_t s_recycledCount[kObjectKindCount] = {};

GCDecrefList s_decref;

std::atomic<int32_t> s_lastWorkTime{0};

// The thread's record: its stop flag, and the lock its sleep waits on so that
// a stop or a waiting main thread can cut the sleep short.
CThread s_thread;
std::atomic<bool> s_stop{false};
std::atomic<bool> s_wake{false};
std::atomic<bool> s_hold{false};
std::mutex s_sleepMutex;
std::condition_variable s_sleepSignal;

constexpr int64_t kMaxDeadlineUs = 40000;

template <typename T>
void GrowArray(T*& items, int32_t& capacity)
{
    capacity = capacity == 0 ? 1 : capacity * 2;
    Mem_ReallocInPlace(items, sizeof(T) * static_cast<size_t>(capacity), __FILE__, __LINE__);
}

void DeleteWaitingArrays()
{
    for (int32_t i = s_decref.arrayCount - 1; i >= 0; --i) {
        GCArrayThing* array = s_decref.arrays[i];
        if (array == nullptr) {
            if (DebugConsole != nullptr)
                DebugConsole->Output("NULL array found in free list\n");
            continue;
        }
        if (array->m_record == nullptr && DebugConsole != nullptr)
            DebugConsole->Output("Array in free list is malformed\n");
        delete array;
    }
    s_decref.arrayCount = 0;
}

// Set with a batch that starts a sweep: the array holders the last sweep
// left waiting are deleted first. A sweep spread over steps hands over a
// batch per step, and a later batch may still release values that refer to
// a holder an earlier batch of the same sweep freed.
bool s_batchStartsSweep = true;
bool s_nextBatchStartsSweep = true;

void ProcessBatch()
{
    if (s_batchStartsSweep)
        DeleteWaitingArrays();
    constexpr int32_t kAhead = 8;
    for (int32_t i = 0; i < s_handedOver; ++i) {
        // The objects were last touched by the sweep a frame ago.
        if (i + kAhead < s_handedOver) {
            const char* ahead = reinterpret_cast<const char*>(s_freed[i + kAhead]);
            __builtin_prefetch(ahead, 1);
            __builtin_prefetch(ahead + 64, 1);
        }
        KZObjectBase_ThreadFreeOrRecycle(s_freed[i], true, &s_decref);
    }
}

bool BatchWaiting()
{
    return s_done.load(std::memory_order_acquire) < s_requests.load(std::memory_order_acquire) &&
           !s_hold.load(std::memory_order_acquire);
}

void SleepFor(int64_t us)
{
    std::unique_lock<std::mutex> lock(s_sleepMutex);
    s_sleepSignal.wait_for(lock, std::chrono::microseconds(us),
                           [] { return s_stop.load(std::memory_order_acquire) || s_wake.load(std::memory_order_acquire); });
    s_wake.store(false, std::memory_order_relaxed);
}

void Wake()
{
    {
        std::lock_guard<std::mutex> lock(s_sleepMutex);
        s_wake.store(true, std::memory_order_release);
    }
    s_sleepSignal.notify_one();
}

int64_t ThreadMain(CThread*)
{
    bool first = true;
    int64_t previousStart = 0;
    double sleepEstimate = 0.0;
    bool estimateStarted = false;
    while (!s_stop.load(std::memory_order_acquire)) {
        const int64_t start = Timing_GetMicroseconds();
        const bool waiting = s_done.load(std::memory_order_acquire) < s_requests.load(std::memory_order_acquire) &&
                             !s_hold.load(std::memory_order_acquire);
        int64_t deadline = start;
        if (!first) {
            const int64_t fps = std::max<int64_t>(1, static_cast<int64_t>(GameClock.GetFPS()));
            const int64_t period = 1000000 / fps;
            const int64_t elapsed = waiting ? start - previousStart : period;
            deadline = start + std::min({elapsed, period, kMaxDeadlineUs});
        }
        previousStart = start;
        if (waiting) {
            ProcessBatch();
            s_done.fetch_add(1, std::memory_order_release);
        }
        const int64_t batchEnd = Timing_GetMicroseconds();
        // The pools' next chunks are faulted in here rather than on the main
        // thread in the middle of a frame. Not part of the work time, which
        // is the batch's.
        // A batch handed over meanwhile comes first: recycled objects spare
        // more fresh memory than a reserve saves faults.
        Mem_PrepareChunkReserves(batchEnd, &BatchWaiting);
        if (!first) {
            const int64_t now = batchEnd;
            s_lastWorkTime.store(static_cast<int32_t>(now - start), std::memory_order_relaxed);
            const double remaining = static_cast<double>(deadline - now);
            if (!estimateStarted) {
                sleepEstimate = 0.0;
                estimateStarted = true;
            } else if (sleepEstimate > remaining * 0.7) {
                sleepEstimate = remaining * 0.7;
            } else {
                sleepEstimate += (remaining - sleepEstimate) * 0.02;
            }
            sleepEstimate = std::max(0.0, sleepEstimate);
            SleepFor(static_cast<int64_t>(sleepEstimate));
        }
        first = false;
    }
    return 0;
}

}  // namespace

void GCDecrefList_AddValue(GCDecrefList* list, RValue* value, uint8_t flag)
{
    if (list->valueCount == list->valueCapacity) {
        int32_t capacity = list->valueCapacity;
        GrowArray(list->values, capacity);
        Mem_ReallocInPlace(list->valueFlags, static_cast<size_t>(capacity), __FILE__, __LINE__);
        list->valueCapacity = capacity;
    }
    list->values[list->valueCount] = value;
    list->valueFlags[list->valueCount] = flag;
    ++list->valueCount;
}

void GCDecrefList_AddFreedRecord(GCDecrefList* list, RValue* value)
{
    *reinterpret_cast<RValue**>(value) = list->freedHead;
    list->freedHead = value;
    if (list->freedTail == nullptr)
        list->freedTail = value;
    ++list->freedCount;
}

void GCDecrefList_AddArray(GCDecrefList* list, GCArrayThing* array)
{
    if (list->arrayCount == list->arrayCapacity)
        GrowArray(list->arrays, list->arrayCapacity);
    list->arrays[list->arrayCount++] = array;
}

void GC_StartThread()
{
    if (s_thread.handle != nullptr)
        return;
    s_stop.store(false, std::memory_order_release);
    if (!Thread_Start(&s_thread, &ThreadMain, nullptr, "GC Thread", 1)) {
        if (DebugConsole != nullptr)
            DebugConsole->Output("Unable to start the GC Thread (%d)\n", s_thread.lastError);
        return;
    }
    // A pool that makes a chunk from its reserve wakes the thread to refill it.
    Bucket_SetReserveHook(&Wake);
}

bool GC_ThreadRunning() { return s_thread.handle != nullptr; }

void GC_StopThread()
{
    if (s_thread.handle != nullptr) {
        Bucket_SetReserveHook(nullptr);
        GCThread_Wait();
        s_stop.store(true, std::memory_order_release);
        Wake();
        Thread_Join(&s_thread);
    }
    GCThread_Merge();
    DeleteWaitingArrays();
}

void GCThread_AppendFreed(KZObjectBase* object)
{
    if (s_freedCount == s_freedCapacity) {
        // A sweep of a million objects doubles this list twenty times: each
        // growth copies the entries in use and zeroes nothing.
        const int32_t capacity = s_freedCapacity == 0 ? 1024 : s_freedCapacity * 2;
        auto* grown = static_cast<KZObjectBase**>(
            Mem_Alloc(sizeof(KZObjectBase*) * static_cast<size_t>(capacity), __FILE__, __LINE__, false));
        if (grown == nullptr)
            return;  // reported by the memory manager; the object stays unfreed
        if (s_freedCount > 0)
            std::memcpy(grown, s_freed, sizeof(KZObjectBase*) * static_cast<size_t>(s_freedCount));
        Mem_Free(s_freed);
        s_freed = grown;
        s_freedCapacity = capacity;
    }
    s_freed[s_freedCount++] = object;
}

int32_t GCThread_FreedCount() { return s_freedCount; }

int32_t GCThread_HandOver()
{
    if (s_freedCount == 0)
        return 0;
    s_handedOver = s_freedCount;
    s_batchStartsSweep = s_nextBatchStartsSweep;
    s_nextBatchStartsSweep = false;
    s_requests.fetch_add(1, std::memory_order_release);
    // The thread starts on the batch now rather than at the end of its sleep:
    // its recycled objects are back on the free lists before the next frame's
    // allocations would otherwise take fresh memory.
    if (s_thread.handle != nullptr && !s_hold.load(std::memory_order_acquire))
        Wake();
    return s_handedOver;
}

bool GCThread_Busy() { return s_done.load(std::memory_order_acquire) < s_requests.load(std::memory_order_acquire); }

void GCThread_Hold(bool hold) { s_hold.store(hold, std::memory_order_release); }

void GCThread_Wait()
{
    if (!GCThread_Busy())
        return;
    s_hold.store(false, std::memory_order_release);
    if (s_thread.handle == nullptr) {
        // No thread to wait for (it failed to start): do its work here.
        ProcessBatch();
        s_done.fetch_add(1, std::memory_order_release);
        return;
    }
    Wake();
    while (GCThread_Busy())
        std::this_thread::yield();
}

void GCThread_Merge()
{
    for (int32_t kind = 0; kind < kObjectKindCount; ++kind) {
        if (s_recycledHead[kind] != nullptr) {
            ObjectFreeList_Splice(kind, s_recycledHead[kind], s_recycledTail[kind], s_recycledCount[kind]);
            s_recycledCount[kind] = 0;
            s_recycledHead[kind] = nullptr;
            s_recycledTail[kind] = nullptr;
        }
    }
    for (int32_t i = s_decref.valueCount - 1; i >= 0; --i) {
        RValue* value = s_decref.values[i];
        switch (RValue_GetKind(value)) {
        case VALUE_STRING:
            RValue_Release(value);
            break;
        case VALUE_ARRAY:
            if (g_CopyOnWriteArrays && value->arr != nullptr)
                --value->arr->count;
            break;
        default:
            if (DebugConsole != nullptr)
                DebugConsole->Output("Invalid rval found in decref list\n");
            break;
        }
        value->kind = VALUE_UNSET;
        if (s_decref.valueFlags[i] == 1)
            GCDecrefList_AddFreedRecord(&s_decref, value);
    }
    s_decref.valueCount = 0;
    SlotValuePool_ReturnChain(s_decref.freedHead, s_decref.freedTail, s_decref.freedCount);
    s_decref.freedHead = nullptr;
    s_decref.freedTail = nullptr;
    s_decref.freedCount = 0;
    s_freedCount = 0;
    s_handedOver = 0;
}

void GCThread_BeginSweep() { s_nextBatchStartsSweep = true; }

bool GCThread_MergeIfDone()
{
    // Objects appended since the hand-over belong to the next batch.
    if (s_handedOver == 0 || s_freedCount != s_handedOver || GCThread_Busy())
        return false;
    GCThread_Merge();
    return true;
}

void GCThread_PushRecycled(KZObjectBase* object)
{
    const int32_t kind = object->m_kind;
    object->m_nextFree = s_recycledHead[kind];
    object->m_prevFree = nullptr;
    if (s_recycledHead[kind] != nullptr)
        s_recycledHead[kind]->m_prevFree = object;
    else
        s_recycledTail[kind] = object;
    s_recycledHead[kind] = object;
    ++s_recycledCount[kind];
}

int32_t GCThread_LastWorkTime() { return s_lastWorkTime.load(std::memory_order_relaxed); }
void GCThread_ClearWorkTime() { s_lastWorkTime.store(0, std::memory_order_relaxed); }

int32_t GCThread_BatchesDone() { return s_done.load(std::memory_order_acquire); }
