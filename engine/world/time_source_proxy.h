// The collector's view of a time source's callback: one object, a root
// while its source holds it, that keeps the callback (a method object) and
// the source's private copy of the argument array alive.
// Invariant: the held values are released, and the root dropped, only by
// TSCallbackProxy_Release; the collector frees the object afterwards.
// May call: the object model, the collector (roots, marking, barrier), the
// array records.
#pragma once

#include "engine/runtime/object_base.h"
#include "engine/runtime/rvalue.h"

class TSCallback_GCProxy : public KZObjectBase {
public:
    TSCallback_GCProxy(const RValue* callback, const RValue* arguments);
    bool Mark(uint32_t* bitmap, int32_t bits) override;
    void Free(bool keepSmallMap) override;
    void ThreadFree(bool keepSmallMap, GCDecrefList* list) override;

    RValue m_callback;
    RValue m_arguments;  // an array value holding the copy, or undefined
};

// A rooted holder of a copy of callback and of a fresh copy of the
// arguments' elements (arguments may be null).
TSCallback_GCProxy* TSCallbackProxy_Create(const RValue* callback, const RValue* arguments);
// Releases the held values and drops the root.
void TSCallbackProxy_Release(TSCallback_GCProxy* proxy);
inline const RValue* TSCallbackProxy_Callback(const TSCallback_GCProxy* proxy) { return &proxy->m_callback; }
inline const RValue* TSCallbackProxy_Arguments(const TSCallback_GCProxy* proxy) { return &proxy->m_arguments; }
