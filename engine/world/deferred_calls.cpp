#include "engine/world/deferred_calls.h"

#include <deque>

#include "engine/runtime/gc_mark.h"
#include "engine/runtime/gc_owner.h"
#include "engine/runtime/global_object.h"
#include "engine/runtime/object_base.h"
#include "engine/runtime/object_kinds.h"
#include "engine/runtime/rvalue.h"
#include "engine/vm/entry_points.h"

namespace {

struct DeferredCall {
    RValue callable;
    RValue argument;
};

// The collector's view of the queue: one rooted object that marks every
// queued value.
class DeferredCallHolder : public KZObjectBase {
public:
    DeferredCallHolder() : KZObjectBase(0, kSlotKindUnset)
    {
        m_kind = OBJECT_KIND_CONTAINER;
        KZObjectBase_Register(this);
    }
    bool Mark(uint32_t* bitmap, int32_t bits) override
    {
        if (!KZObjectBase::Mark(bitmap, bits))
            return false;
        for (const DeferredCall& call : calls) {
            RValue_QueueMark(&call.callable);
            RValue_QueueMark(&call.argument);
        }
        return true;
    }
    void Free(bool keepSmallMap) override
    {
        PreFree();
        ReleaseMembers(keepSmallMap, nullptr);
        delete this;
    }
    void ThreadFree(bool keepSmallMap, GCDecrefList* list) override
    {
        ReleaseMembers(keepSmallMap, list);
        delete this;
    }

    std::deque<DeferredCall> calls;
};

DeferredCallHolder* g_Holder = nullptr;

DeferredCallHolder* Holder()
{
    if (g_Holder == nullptr) {
        g_Holder = new DeferredCallHolder();
        GC_AddRoot(g_Holder);
    }
    return g_Holder;
}

void ReleaseCall(DeferredCall* call)
{
    RValue_Release(&call->callable);
    RValue_Release(&call->argument);
}

// Releases the taken call however its run ends.
class TakenCall {
public:
    explicit TakenCall(DeferredCall call) : m_call(call) {}
    ~TakenCall() { ReleaseCall(&m_call); }
    TakenCall(const TakenCall&) = delete;
    TakenCall& operator=(const TakenCall&) = delete;
    DeferredCall& Get() { return m_call; }

private:
    DeferredCall m_call;
};

} // namespace

void DeferredCall_Queue(const RValue* callable, const RValue* argument)
{
    DeferredCallHolder* holder = Holder();
    DeferredCall& call = holder->calls.emplace_back();
    call.callable.flags = 0;
    call.argument.flags = 0;
    GCOwnerScope storing(holder);
    RValue_CopyConstruct(&call.callable, callable);
    RValue_CopyConstruct(&call.argument, argument);
}

void DeferredCall_RunAll()
{
    if (g_Holder == nullptr)
        return;
    // The values leave the holder's sight while they run; no collection
    // happens inside a step.
    for (size_t waiting = g_Holder->calls.size(); waiting > 0 && g_Holder != nullptr && !g_Holder->calls.empty();
         --waiting) {
        TakenCall taken(g_Holder->calls.front());
        g_Holder->calls.pop_front();
        RValue result;
        result.flags = 0;
        RValue_InitUnset(&result);
        auto* global = reinterpret_cast<CInstance*>(g_GlobalObject);
        RValue* arguments[1] = {&taken.Get().argument};
        CallMethodValue(global, global, &result, 1, &taken.Get().callable, arguments);
        RValue_Release(&result);
    }
}

int32_t DeferredCall_Count() { return g_Holder != nullptr ? static_cast<int32_t>(g_Holder->calls.size()) : 0; }

void DeferredCall_Clear()
{
    if (g_Holder == nullptr)
        return;
    for (DeferredCall& call : g_Holder->calls)
        ReleaseCall(&call);
    g_Holder->calls.clear();
    GC_RemoveRoot(g_Holder);
    g_Holder = nullptr;
}
