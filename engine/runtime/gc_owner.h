// The collector's contract with every store of a reference: the owner stack
// and the write barrier. A store of a string, array or object value into an
// object or array is bracketed: push the receiving object, copy the value
// (the copy runs the write barrier with the top owner), pop one.
// GCOwnerScope makes the bracket a scope, so that no path forgets the pop.
// May call: the collector.
#pragma once

#include <cstdint>

class KZObjectBase;

void GC_PushOwner(KZObjectBase* owner);
// Removes n entries (never below 0); returns the new count.
int32_t GC_PopOwners(int32_t n);
// Null when the stack is empty.
KZObjectBase* GC_TopOwner();
int32_t GC_OwnerDepth();
// A reference to child was stored into owner; nothing when either is null.
void GC_WriteBarrier(KZObjectBase* owner, KZObjectBase* child);

class GCOwnerScope {
public:
    explicit GCOwnerScope(KZObjectBase* owner) { GC_PushOwner(owner); }
    ~GCOwnerScope() { GC_PopOwners(1); }
    GCOwnerScope(const GCOwnerScope&) = delete;
    GCOwnerScope& operator=(const GCOwnerScope&) = delete;
};
