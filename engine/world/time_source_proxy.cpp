#include "engine/world/time_source_proxy.h"

#include "engine/runtime/array_record.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/gc_array_thing.h"
#include "engine/runtime/gc_mark.h"
#include "engine/runtime/gc_owner.h"
#include "engine/runtime/object_kinds.h"

namespace {
void ClearToUndefined(RValue* value)
{
    value->i64 = 0;
    value->flags = 0;
    value->kind = VALUE_UNDEFINED;
}

// A new record holding copies of the source's elements, owned by holder.
void CopyArguments(TSCallback_GCProxy* holder, const ArrayRecord* source, RValue* out)
{
    ArrayRecord* copy = ArrayRecord_Create();
    if (copy == nullptr)
        return;
    copy->owner = holder;
    out->arr = copy;
    out->flags = 0;
    out->kind = VALUE_ARRAY;
    GC_WriteBarrier(holder, copy->thing);
    if (source->length <= 0 || source->items == nullptr || !ArrayRecord_GrowToHold(copy, source->length - 1))
        return;
    GCOwnerScope storing(copy->thing);
    for (int32_t i = 0; i < source->length; ++i) {
        RValue_Release(&copy->items[i]);
        RValue_CopyConstruct(&copy->items[i], &source->items[i]);
    }
}
} // namespace

TSCallback_GCProxy::TSCallback_GCProxy(const RValue* callback, const RValue* arguments)
    : KZObjectBase(0, kSlotKindUnset)
{
    m_kind = OBJECT_KIND_CONTAINER;
    KZObjectBase_Register(this);
    ClearToUndefined(&m_callback);
    ClearToUndefined(&m_arguments);
    {
        GCOwnerScope storing(this);
        if (callback != nullptr)
            RValue_CopyConstruct(&m_callback, callback);
    }
    if (arguments != nullptr && RValue_GetKind(arguments) == VALUE_ARRAY && arguments->arr != nullptr)
        CopyArguments(this, arguments->arr, &m_arguments);
}

bool TSCallback_GCProxy::Mark(uint32_t* bitmap, int32_t bits)
{
    if (!KZObjectBase::Mark(bitmap, bits))
        return false;
    RValue_QueueMark(&m_callback);
    RValue_QueueMark(&m_arguments);
    return true;
}

void TSCallback_GCProxy::Free(bool keepSmallMap)
{
    PreFree();
    RValue_Release(&m_callback);
    RValue_Release(&m_arguments);
    ReleaseMembers(keepSmallMap, nullptr);
    delete this;
}

void TSCallback_GCProxy::ThreadFree(bool keepSmallMap, GCDecrefList* list)
{
    // Released by TSCallbackProxy_Release before the root was dropped.
    ReleaseMembers(keepSmallMap, list);
    delete this;
}

TSCallback_GCProxy* TSCallbackProxy_Create(const RValue* callback, const RValue* arguments)
{
    auto* proxy = new TSCallback_GCProxy(callback, arguments);
    GC_AddRoot(proxy);
    return proxy;
}

void TSCallbackProxy_Release(TSCallback_GCProxy* proxy)
{
    if (proxy == nullptr)
        return;
    RValue_Release(&proxy->m_callback);
    ClearToUndefined(&proxy->m_callback);
    RValue_Release(&proxy->m_arguments);
    ClearToUndefined(&proxy->m_arguments);
    GC_RemoveRoot(proxy);
}
