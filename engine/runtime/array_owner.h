// Per-call bookkeeping of the value routines: the saved array owner that
// copy-on-write arrays depend on, and the argument block of a call with a
// variable number of arguments.
// Invariant: g_ArrayOwnerSelf names the running code's self; code that runs
// as another owner does so inside an ArrayOwnerScope, which puts the saved
// owner back on every way out (exceptions included). Nothing saves and
// restores the owner by hand.
// May call: the value routines, the memory manager.
#pragma once

#include <cstdint>

#include "engine/runtime/rvalue.h"

// Makes `owner` the array owner for the scope's lifetime.
class ArrayOwnerScope {
public:
    explicit ArrayOwnerScope(KZObjectBase* owner) : m_saved(g_ArrayOwnerSelf) { g_ArrayOwnerSelf = owner; }
    ~ArrayOwnerScope() { g_ArrayOwnerSelf = m_saved; }
    ArrayOwnerScope(const ArrayOwnerScope&) = delete;
    ArrayOwnerScope& operator=(const ArrayOwnerScope&) = delete;

private:
    KZObjectBase* m_saved;
};

// One allocation: count pointers, then the count values they address, so
// that `args` can be handed on as a call's argument list.
struct ArgumentBlock {
    int32_t count;
    RValue** args;
};

// count = max(given, minimum); the given values are copied with references
// and the rest are undefined.
void ArgumentBlock_Init(ArgumentBlock* block, int32_t given, int32_t minimum, const RValue* values);
// Releases every value (each left undefined) and frees the allocation.
void ArgumentBlock_Free(ArgumentBlock* block);
