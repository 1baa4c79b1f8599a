// The runtime the container text fuzz target and its seed writer need: a
// collector without its thread and a global object, set up around each run
// and torn down after it, so that every input starts from a fresh engine.
#pragma once

#include "engine/platform/console.h"
#include "engine/runner/host.h"
#include "engine/runtime/gc.h"
#include "engine/runtime/gc_thread.h"
#include "engine/runtime/global_object.h"
#include "engine/runtime/slot_names.h"

inline void DsFuzz_Quiet()
{
    static DummyConsole quiet;
    DebugConsole = &quiet;
    RunnerConsole = &quiet;
    StartupConsole = &quiet;
}

inline void DsFuzz_Begin()
{
    Running = true;
    g_GCEnabled = true;
    GC_SetTortureMode(false);
    GC_SetMultithreaded(false);
    Variable_ResetNameTables(0, 0);
    GlobalObject_Create(0);
}

// Call once every container of the run is gone.
inline void DsFuzz_End()
{
    GC_ReleaseRoots();
    GC_CollectAll();
    GC_Reset();
    Running = false;
}
