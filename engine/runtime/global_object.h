// The collector's root set-up done by the data-file loader: the global
// object (the holder of the global variables, made in generation 4 and
// entered in generation 4's remembered set) and the root container stored in
// it under "@@ObjectContainer@@".
// Invariant: while a game runs, g_GlobalObject is in generation 4's
// remembered set and g_GCRootContainer is reachable from it.
// May call: the object model, the collector.
#pragma once

#include <cstdint>

class KZObjectBase;

extern KZObjectBase* g_GlobalObject;
// The second pointer to the global object that the interpreter reads.
extern KZObjectBase* g_GlobalObjectSecond;

// Creates the global object with slotCount slots and the standard object
// prototype, stores a new root container in it and, when the collector is
// enabled, registers it as a root and starts the GC thread. The objects are
// made in generation 4 (the allocation generation is restored after).
void GlobalObject_Create(int32_t slotCount);
// GC_ReleaseRoots' part: the global object and the root container are let go.
void GlobalObject_ForgetRoots();
