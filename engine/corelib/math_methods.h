// Methods and weak references of the math family: method, method_call,
// method_get_index, method_get_self, is-callable's counterpart for compiled
// code (Method_GetFunctionIndex), the cache that makes unbound methods of one
// function id the same object, and weak_ref_create, weak_ref_alive and
// weak_ref_any_alive.
// Invariant: every method object in the cache is also a collector root, so a
// cached pointer stays valid until the roots are released; the cache is
// checked against the root set before an entry is handed out, so a cache
// that outlives its roots (a restart) never hands out a freed object.
// May call: the object model (method objects, weak references, roots, the
// write barrier), the built-in and script tables, code objects, the
// instance iterator, method calls, the run-time error report.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/runtime/rvalue.h"

class KZObjectBase;

// An open-addressed robin-hood map from a 32-bit key to a pointer. A hash
// of 0 marks a free entry.
class IntPtrHashMap {
public:
    struct Entry {
        void* value;
        int32_t key;
        int32_t hash;
    };

    // Empties the buckets for the current size (8 when not yet set).
    void Init();
    // Stores (key, value), replacing the value of an equal key.
    void Insert(int32_t key, void* value);
    // The value of key, or null.
    void* Find(int32_t key) const;
    // Back to no buckets at all; the next Insert starts at 8 entries.
    void Clear();

    int32_t Size() const { return m_size; }
    int32_t Count() const { return m_count; }

private:
    int32_t m_size = 0;
    int32_t m_count = 0;
    int32_t m_mask = 0;
    int32_t m_threshold = 0;
    std::vector<Entry> m_entries;
};

// Unbound methods made by `method` from a function id, by that id.
extern IntPtrHashMap g_BuiltinMethodCache;
// Forgets the cached methods (with the collector's roots, at game end).
void Method_ForgetCache();

// The prototype shared by the method values of scripts.
KZObjectBase* Method_GetPrototype();

// The function id of a method value: script index + 100000 for a script,
// the built-in table index for a built-in, -1 when nothing matches or the
// value is not callable.
int32_t Method_GetFunctionIndex(const RValue* method);
