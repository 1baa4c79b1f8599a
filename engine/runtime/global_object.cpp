#include "engine/runtime/global_object.h"

#include "engine/runtime/gc.h"
#include "engine/runtime/gc_generations.h"
#include "engine/runtime/gc_owner.h"
#include "engine/runtime/gc_thread.h"
#include "engine/runtime/object_kinds.h"
#include "engine/runtime/object_prototypes.h"

KZObjectBase* g_GlobalObject = nullptr;
KZObjectBase* g_GlobalObjectSecond = nullptr;

void GlobalObject_Create(int32_t slotCount)
{
    const int32_t generation = GC_AllocationGeneration();
    GC_SetAllocationGeneration(4);
    // The compiled game's globals live in the first slots, by position: the
    // object needs them as real fixed slots, not only a capacity.
    KZObjectBase* global = KZObjectBase_Allocate(static_cast<uint32_t>(slotCount > 0 ? slotCount : 0),
                                                 kSlotKindUnset, OBJECT_KIND_STRUCT, true);
    g_GlobalObject = global;
    g_GlobalObjectSecond = global;
    GCObjectContainer* container = GCObjectContainer_Create();
    g_GCRootContainer = container;
    KZObjectBase_AddObject(global, "@@ObjectContainer@@", container, 0);
    JS_InitPlainStruct(global);
    // Remembered even with collections off: a requested collection still
    // runs then, and must not find the global object unreachable.
    GC_Remember(global, 4);
    if (g_GCEnabled)
        GC_StartThread();
    GC_SetAllocationGeneration(generation);
}

void GlobalObject_ForgetRoots()
{
    g_GlobalObject = nullptr;
    g_GlobalObjectSecond = nullptr;
    g_GCRootContainer = nullptr;
}
