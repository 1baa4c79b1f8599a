// A collector fixture: a fresh global object and root container per test,
// everything released and collected at the end (which must leave no object).
#pragma once

#include <gtest/gtest.h>

#include "engine/runner/host.h"
#include "engine/runtime/gc.h"
#include "engine/runtime/gc_generations.h"
#include "engine/runtime/gc_object_table.h"
#include "engine/runtime/gc_state.h"
#include "engine/runtime/gc_thread.h"
#include "engine/runtime/global_object.h"
#include "engine/runtime/object_base.h"
#include "engine/runtime/object_kinds.h"
#include "engine/runtime/slot_names.h"

class CollectorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Running = true;
        g_GCEnabled = true;
        GC_SetTortureMode(false);
        GC_SetMultithreaded(Threaded());
        GC_SetTargetFrameTime(100);
        // The minimum-work average carries over between runs of a process.
        g_GC.minWorkAverage = 0.0f;
        g_GC.prevLiveCount = -1;
        GlobalObject_Create(PrepareNameTables());
    }

    // Sets up the variable name tables and answers the global object's slot
    // count (a fixture of compiled code registers its globals here).
    virtual int32_t PrepareNameTables()
    {
        Variable_ResetNameTables(0, 0);
        return 0;
    }

    void TearDown() override
    {
        GC_ReleaseRoots();
        GC_CollectAll();
        GC_Reset();
        EXPECT_EQ(GC_LiveObjectCount(), 0);
        Running = false;
        GC_SetMultithreaded(true);
    }

    virtual bool Threaded() const { return false; }

    static KZObjectBase* NewStruct() { return KZObjectBase_Allocate(0, kSlotKindUnset, OBJECT_KIND_STRUCT, false); }

    // Stores child into owner's member through the owner stack, as compiled
    // code does.
    static void Store(KZObjectBase* owner, const char* name, KZObjectBase* child)
    {
        RValue value;
        value.flags = 0;
        if (child != nullptr)
            RValue_InitObject(&value, child);
        else
            RValue_InitUnset(&value);
        KZObjectBase_AddValue(owner, name, &value, 0);
    }

    // A weak reference that tells whether target has been freed.
    static CWeakRef* Watch(KZObjectBase* target)
    {
        CWeakRef* weakRef = CWeakRef_Create();
        CWeakRef_SetTarget(weakRef, target);
        KZObjectBase_AddWeakRef(target, weakRef);
        GC_AddRoot(weakRef);
        return weakRef;
    }

    static void Collect(int32_t depth)
    {
        GC_Collect(depth);
        GCThread_Wait();
        GCThread_Merge();
    }
};
