// Per-call bookkeeping of the value routines: the saved array owner that
// copy-on-write arrays depend on, and the argument block of a call with a
// variable number of arguments.
// Invariant: every ArrayOwnerScope_Enter is matched by a Leave on every way
// out of the call (CompiledFrame does this for compiled functions), so that
// g_ArrayOwnerSelf always names the running code's self.
// May call: the value routines, the memory manager.
#pragma once

#include <cstdint>

#include "engine/runtime/rvalue.h"

struct ArrayOwnerScope {
    KZObjectBase* saved;  // g_ArrayOwnerSelf on entry
};

inline void ArrayOwnerScope_Enter(ArrayOwnerScope* scope) { scope->saved = g_ArrayOwnerSelf; }
inline void ArrayOwnerScope_Leave(ArrayOwnerScope* scope) { g_ArrayOwnerSelf = scope->saved; }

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
