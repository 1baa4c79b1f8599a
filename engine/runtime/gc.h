// The garbage collector's entry points. The collector is generational (five
// generations, 0 the youngest), incremental (marking is spread over steps
// under a time budget) and mark-and-sweep over GCObjectTable; dead objects
// are freed on the "GC Thread" (gc_thread.h); the sweep runs a slice per
// step once marking ends, and a collection starts only after the sweep before
// it has finished. Its roots are the remembered
// set of the oldest generation collected (the global object sits in
// generation 4's) and, while a room is current, three auxiliary instances;
// never the C++ stack, so a collection may only run where no unrooted object
// is held in a native local: at the end of a step, at game end and at
// shutdown.
// Invariant: all marking, sweeping, barriers, owner-stack operations, table
// changes and merges run on the main thread; no script code runs during a
// collection except the dispose methods the collector itself calls.
// May call: the object model, the GC thread, the consoles, the platform clock.
//
// Files: gc.cpp (this API and the collection step), gc_generations.*
// (remembered sets, ranges, adaptive depth), gc_mark.* (work list, bitmap),
// gc_sweep.* (dispose pass, sweep, compaction), gc_owner.cpp (owner stack and
// write barrier, gc_owner.h), gc_object_table.*, gc_stats.*, gc_thread.*,
// gc_validate.* (the whole-state check of torture runs).
//
// Torture mode: with KAVO_GC_TORTURE=1 in the environment (read once, or set
// by GC_SetTortureMode), every adaptive step GC_Collect(-1) is replaced by:
//   - when no collection is in progress: a complete, forced collection of
//     every generation (GC_Collect(4)), followed at once by the start of the
//     next collection of every generation, marked incrementally with a zero
//     time budget;
//   - while that collection is marking: one more slice of it (a zero budget
//     stops it at the first 32 entries past its minimum work), so that the
//     marking spans many steps of stores and every store between them goes
//     through the write barrier while marking is in progress;
//   - while it is sweeping: one more slice of the sweep (at least 256 slots
//     and twice the objects made since the last step), so that steps run
//     with dead objects not swept yet.
// The owner-stack balance check (GC_CheckOwnerStackBalanced) aborts in
// torture mode as it does in debug builds. g_GCEnabled still applies.
#pragma once

#include <cstdint>

class KZObjectBase;

extern bool g_GCEnabled;
// Set with "-headless": GC_CollectAll then does nothing.
extern bool g_GCHeadless;

// depth -1: the adaptive, incremental step at the end of a step; n >= 0: a
// complete collection of generations 0 to n (4 at game end).
void GC_Collect(int32_t depth);
// A complete collection of all generations, with the GC thread waited for
// and its results merged. When dispose methods ran (which frees nothing in
// that collection) it collects again, so that it frees what is unreachable.
void GC_CollectAll();
// Before the final GC_CollectAll of a restart, game change or shutdown: the
// global object, the root container and the root prototypes are let go.
void GC_ReleaseRoots();
// After that collection: generations reset, the GC thread stopped and
// joined (GC_StartThread starts it again), the free lists emptied.
void GC_Reset();

// gc_collect: a complete collection of depth 3 at the next step, even while
// collections are disabled.
void GC_RequestCollection();
// debug_event "MultithreadGCOn"/"MultithreadGCOff"; taken over at the end of
// each marking.
void GC_SetMultithreaded(bool on);
bool GC_IsMultithreaded();
// gc_target_frame_time (negative becomes 0), in microseconds.
void GC_SetTargetFrameTime(int64_t us);
int64_t GC_GetTargetFrameTime();

// Auxiliary roots: the layer-script instance, the camera manager's script
// instance and the debugger's evaluation instance, queued as roots at every
// step while a room is current.
enum GCAuxiliaryRoot : int32_t { GC_AUX_LAYER_SCRIPTS = 0, GC_AUX_CAMERA_SCRIPTS = 1, GC_AUX_DEBUGGER = 2 };
void GC_SetAuxiliaryInstance(GCAuxiliaryRoot which, KZObjectBase* instance);
void GC_SetRoomCurrent(bool current);

// 0 idle, 1 a collection in progress (marking, or its sweep spread over
// steps), 2 a dispose pass has just run.
int32_t GC_State();
int32_t GC_LastDepth();
int32_t GC_NextDepth();
int32_t GC_Frame();
int32_t GC_LiveObjectCount();

bool GC_TortureMode();
void GC_SetTortureMode(bool on);

// The step's end check: true when the owner stack is empty. An unbalanced
// stack is printed; in debug builds and in torture mode it aborts.
bool GC_CheckOwnerStackBalanced();
