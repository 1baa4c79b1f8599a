// The "GC Thread" and its hand-over with the main thread. The sweep appends
// dead objects to the freed-object list and hands the batch over by raising
// `requests`; the thread runs each object's ThreadFree, keeps the string and
// array values it must not release in GCDecrefList (their counts are shared
// with the main thread), and raises `done`. The main thread merges the
// results (recycled objects, deferred releases, emptied value records) only
// after done has caught up with requests.
// Invariant: the batch, GCDecrefList and the thread's per-kind lists belong
// to the thread while done < requests, to the main thread otherwise; the
// counters are read with acquire and written with release ordering.
// May call: the object base (ThreadFree and recycling), the value routines
// (on the main thread only), the platform threads and clock, the frame clock,
// the consoles.
#pragma once

#include <cstdint>

class KZObjectBase;
class GCArrayThing;
struct RValue;

struct GCDecrefList {
    RValue* freedHead = nullptr;  // emptied value records, linked through the first word
    RValue* freedTail = nullptr;
    int64_t freedCount = 0;
    RValue** values = nullptr;  // values whose release waits for the main thread
    uint8_t* valueFlags = nullptr;  // 1: the value record is recycled afterwards
    int32_t valueCapacity = 0;
    int32_t valueCount = 0;
    GCArrayThing** arrays = nullptr;  // holders whose elements are on the list
    int32_t arrayCapacity = 0;
    int32_t arrayCount = 0;
};

void GCDecrefList_AddValue(GCDecrefList* list, RValue* value, uint8_t flag);
void GCDecrefList_AddFreedRecord(GCDecrefList* list, RValue* value);
void GCDecrefList_AddArray(GCDecrefList* list, GCArrayThing* array);

// Starts the thread once; a second call does nothing while it runs.
void GC_StartThread();
// Finishes the batch in hand, stops and joins the thread, merges, and deletes
// the array holders still waiting; GC_StartThread may start it again.
void GC_StopThread();
bool GC_ThreadRunning();

// Main thread: the sweep's side of the hand-over.
void GCThread_AppendFreed(KZObjectBase* object);
int32_t GCThread_FreedCount();
// Hands the batch over (requests + 1) when it is not empty; answers its size.
int32_t GCThread_HandOver();
// A sweep starts: its first batch deletes the array holders that the last
// sweep's batches left waiting (the batches of one sweep keep them).
void GCThread_BeginSweep();
// True while the thread has not finished the last batch.
bool GCThread_Busy();
// Waits (spinning) for done to catch up with requests.
void GCThread_Wait();
// Tests: while held, the thread starts no batch (GCThread_Wait lets go).
void GCThread_Hold(bool hold);
// Takes back the thread's results; only after GCThread_Wait.
void GCThread_Merge();
// Merges when the thread has finished a batch not merged yet and nothing has
// been appended since; never waits. Also called by an allocation that finds
// its free list empty.
// Answers whether it merged.
bool GCThread_MergeIfDone();

// GC thread: a recycled object of a pooled kind.
void GCThread_PushRecycled(KZObjectBase* object);
// The thread's last work time in microseconds (gc_get_stats).
int32_t GCThread_LastWorkTime();
void GCThread_ClearWorkTime();
// Batches finished since start-up.
int32_t GCThread_BatchesDone();
