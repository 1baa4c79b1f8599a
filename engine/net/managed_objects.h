// The rollback layer's managed-object state that variable writes consult.
// Least form: the state itself; the rollback layer that sets it comes with
// networking.
// Invariant: the reason text is always terminated.
// May call: nothing.
#pragma once

#include <cstdint>

struct ManagedObjectState {
    bool checks = false;        // set when a rollback game is created or joined
    int32_t readOnlyDepth = 0;  // above 0 while managed instances must not change
    char reason[64] = "No error";
};

extern ManagedObjectState g_ManagedObjectState;
