#include "engine/world/with_scope.h"

#include <cstddef>

#include "engine/world/objects.h"
#include "engine/world/room.h"
#include "engine/world/step_state.h"
#include "engine/runtime/conversions.h"
#include "engine/world/instance.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/runtime_error.h"

namespace {
struct WithListHead {
    InstanceListLink* first = nullptr;
    InstanceListLink* last = nullptr;
    int32_t count = 0;
};
WithListHead g_WithList;
// Where the with link sits inside an instance (the same for every instance).
std::ptrdiff_t g_WithLinkOffset = 0;

constexpr uint32_t kNotCollected = kInstFlagsGone | kInstFlagDeactivated;

InstanceListLink* WithLinkOf(CInstance* instance) { return &instance->m_links[kInstanceWithLink]; }

CInstance* InstanceOfLink(InstanceListLink* link)
{
    return reinterpret_cast<CInstance*>(reinterpret_cast<char*>(link) - g_WithLinkOffset);
}

void ResetLink(InstanceListLink* link)
{
    link->next = link;
    link->prev = link;
    link->list = nullptr;
}

void Unlink(InstanceListLink* link)
{
    (link->prev != nullptr ? link->prev->next : g_WithList.first) = link->next;
    (link->next != nullptr ? link->next->prev : g_WithList.last) = link->prev;
    ResetLink(link);
    --g_WithList.count;
}

void WithList_Clear()
{
    while (g_WithList.first != nullptr)
        Unlink(g_WithList.first);
}

bool Collectable(const CInstance* instance) { return instance != nullptr && (instance->m_Instflags & kNotCollected) == 0; }

void CollectObject(int32_t objectIndex)
{
    if (const CObject* object = ObjectType_Find(objectIndex)) {
        for (const ObjectInstanceNode* node = object->allInstances.head; node != nullptr; node = node->next) {
            if (Collectable(node->instance))
                WithList_Append(node->instance);
        }
    }
    for (const PtrList<CInstance*>* pending : {&g_ObjectChanges, &g_ActivationChanges}) {
        for (CInstance* instance : *pending) {
            if (Collectable(instance) && Object_InstanceMatches(instance, objectIndex))
                WithList_Append(instance);
        }
    }
}

void CollectActive()
{
    if (g_CurrentRoom == nullptr)
        return;
    for (CInstance* instance = g_CurrentRoom->m_Active.m_pFirst; instance != nullptr; instance = instance->m_pNext) {
        if (Collectable(instance))
            WithList_Append(instance);
    }
}

// Moves the with list into the scope: null, then all but the last collected;
// the last becomes self.
int32_t TakeWithList(WithScope* scope, CInstance** self, CInstance** other)
{
    const int32_t n = g_WithList.count;
    if (n == 0)
        return 0;
    auto* entries = static_cast<KZObjectBase**>(KAVO_ALLOC(sizeof(KZObjectBase*) * (static_cast<size_t>(n) + 1), false));
    entries[0] = nullptr;
    WithList_Drain(entries + 1);
    *self = reinterpret_cast<CInstance*>(entries[n]);
    *other = scope->savedSelf;
    scope->list = entries;
    scope->cursor = n;
    return n;
}

// A target that names exactly one object: no list is needed.
int32_t RunOnce(WithScope* scope, CInstance** self, CInstance** other, CInstance* newSelf)
{
    *self = newSelf;
    *other = scope->savedSelf;
    return 1;
}
} // namespace

WithScope::~WithScope() { WithScope_Release(this); }

int32_t WithScope_Begin(WithScope* scope, CInstance** self, CInstance** other, const RValue* target)
{
    WithScope_Release(scope);
    scope->savedSelf = *self;
    scope->savedOther = *other;
    scope->cursor = 0;
    switch (RValue_GetKind(target)) {
    case VALUE_OBJECT:
        if (target->obj == nullptr)
            break;
        return RunOnce(scope, self, other, reinterpret_cast<CInstance*>(target->obj));
    case VALUE_UNDEFINED:
        return -1;
    case VALUE_REAL:
    case VALUE_STRING:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL:
    case VALUE_REF: {
        const int32_t n = RValue_ToInt32(target);
        if (n == -1 || n == -6)
            return RunOnce(scope, self, other, *self);
        if (n == -2)
            return RunOnce(scope, self, other, scope->savedOther);
        if (n == -4 || n == -5 || n == -7)
            return -1;
        if (n == -3 || (n >= 0 && n < kFirstInstanceId)) {
            WithList_Clear();
            if (n == -3)
                CollectActive();
            else
                CollectObject(n);
            return TakeWithList(scope, self, other);
        }
        if (n >= kFirstInstanceId) {
            CInstance* instance = Instance_FindById(n);
            return Collectable(instance) ? RunOnce(scope, self, other, instance) : 0;
        }
        return 0;
    }
    default:
        break;
    }
    // What such a scope would walk is unsettled: it walks nothing.
    ReportRuntimeError("invalid with reference");
    return 0;
}

bool WithScope_Next(WithScope* scope, CInstance** self)
{
    if (scope->list == nullptr || scope->cursor <= 0)
        return false;
    KZObjectBase* next = scope->list[--scope->cursor];
    if (next == nullptr)
        return false;
    *self = reinterpret_cast<CInstance*>(next);
    return true;
}

void WithScope_End(WithScope* scope, CInstance** self, CInstance** other)
{
    WithScope_Release(scope);
    *self = scope->savedSelf;
    *other = scope->savedOther;
}

void WithScope_Release(WithScope* scope)
{
    if (scope->list != nullptr) {
        Mem_Free(scope->list);
        scope->list = nullptr;
    }
    scope->cursor = 0;
}

bool WithList_AppendOnce(CInstance* instance)
{
    InstanceListLink* link = WithLinkOf(instance);
    g_WithLinkOffset = reinterpret_cast<char*>(link) - reinterpret_cast<char*>(instance);
    const bool wasOn = link->list == &g_WithList;
    if (wasOn)
        Unlink(link);
    link->list = &g_WithList;
    link->next = nullptr;
    link->prev = g_WithList.last;
    (g_WithList.last != nullptr ? g_WithList.last->next : g_WithList.first) = link;
    g_WithList.last = link;
    ++g_WithList.count;
    return wasOn;
}

void WithList_Append(CInstance* instance) { WithList_AppendOnce(instance); }

int32_t WithList_Count() { return g_WithList.count; }

void WithList_Drain(KZObjectBase** out)
{
    int32_t i = 0;
    while (InstanceListLink* link = g_WithList.first) {
        out[i++] = InstanceOfLink(link);
        Unlink(link);
    }
}
