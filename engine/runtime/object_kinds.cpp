#include "engine/runtime/object_kinds.h"

#include "engine/runtime/gc_generations.h"
#include "engine/runtime/gc_owner.h"
#include "engine/runtime/runtime_hooks.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/object_prototypes.h"
#include "engine/runtime/property_object.h"
#include "engine/runtime/runtime_error.h"

GCObjectContainer* g_GCRootContainer = nullptr;

// ---------------------------------------------------------------------------
// CScriptRef

CScriptRef::CScriptRef(uint32_t slotCount, uint32_t defaultSlotKind) : KZObjectBase(slotCount, defaultSlotKind)
{
    RValue_InitUnset(&m_scopeValue);
    RValue_InitUnset(&m_boundSelf);
    m_kind = OBJECT_KIND_METHOD;
    m_prototype = JS_GetMethodPrototype();
    KZObjectBase_Register(this);
    GC_WriteBarrier(this, m_prototype);
}

void CScriptRef::Free(bool keepSmallMap)
{
    PreFree();
    ReleaseMembers(keepSmallMap, nullptr);
    delete this;
}

void CScriptRef::ThreadFree(bool keepSmallMap, GCDecrefList* list)
{
    ReleaseMembers(keepSmallMap, list);
    delete this;
}

CScriptRef* CScriptRef_Create() { return new CScriptRef(0, kSlotKindUnset); }

// ---------------------------------------------------------------------------
// CWeakRef

namespace {

void RemoveFromList(KZObjectBase* target, CWeakRef* weakRef)
{
    for (uint32_t i = 0; i < target->m_numWeakRefs; ++i) {
        if (target->m_weakRefs[i] == weakRef) {
            target->m_weakRefs[i] = target->m_weakRefs[target->m_numWeakRefs - 1];
            --target->m_numWeakRefs;
            return;
        }
    }
}

}  // namespace

CWeakRef::CWeakRef() : KZObjectBase(0, kSlotKindUnset)
{
    m_kind = OBJECT_KIND_WEAKREF;
    KZObjectBase_Register(this);
    JS_InitPlainStruct(this);
    m_className = "WeakRef";
    KZObjectBase* property = CreatePropertyObject(this, &WeakRef_GetRef, nullptr);
    if (IsExtensible())
        KZObjectBase_AddObject(this, "ref", property, 0);
}

void CWeakRef::Free(bool keepSmallMap)
{
    PreFree();
    ReleaseMembers(keepSmallMap, nullptr);
    delete this;
}

void CWeakRef::ThreadFree(bool keepSmallMap, GCDecrefList* list)
{
    ReleaseMembers(keepSmallMap, list);
    delete this;
}

void CWeakRef::PreFree()
{
    if (m_target != nullptr) {
        RemoveFromList(m_target, this);
        m_target = nullptr;
    }
    KZObjectBase::PreFree();
}

CWeakRef* CWeakRef_Create() { return new CWeakRef(); }

void CWeakRef_SetTarget(CWeakRef* weakRef, KZObjectBase* target)
{
    if (weakRef->m_target != nullptr && weakRef->m_target != target)
        RemoveFromList(weakRef->m_target, weakRef);
    weakRef->m_target = target;
}

RValue* WeakRef_GetRef(CInstance* self, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    const int64_t index = argc > 0 && args != nullptr && args[0] != nullptr ? args[0]->i64 : kNoArrayIndex;
    if (index != kNoArrayIndex) {
        ReportRuntimeError("trying to index a property which is not an array");
        return result;
    }
    auto* weakRef = reinterpret_cast<CWeakRef*>(self);
    if (weakRef != nullptr && weakRef->m_target != nullptr) {
        result->obj = weakRef->m_target;
        result->flags = 0;
        result->kind = VALUE_OBJECT;
    } else {
        result->i64 = 0;
        result->flags = 0;
        result->kind = VALUE_UNDEFINED;
    }
    return result;
}

// ---------------------------------------------------------------------------
// GCObjectContainer

GCObjectContainer::GCObjectContainer() : KZObjectBase(0, kSlotKindUnset)
{
    m_set = static_cast<ObjectHashSet*>(KAVO_ALLOC(sizeof(ObjectHashSet), true));
    ObjectHashSet_Init(m_set, 8);
    m_kind = OBJECT_KIND_CONTAINER;
    KZObjectBase_Register(this);
}

GCObjectContainer::~GCObjectContainer()
{
    if (m_set != nullptr) {
        ObjectHashSet_Destroy(m_set);
        Mem_Free(m_set);
        m_set = nullptr;
    }
}

bool GCObjectContainer::Mark(uint32_t* bitmap, int32_t bits)
{
    if (!KZObjectBase::Mark(bitmap, bits))
        return false;
    ObjectHashSet_ForEach(m_set, [](void* key) { static_cast<KZObjectBase*>(key)->QueueMark(false); });
    return true;
}

void GCObjectContainer::Free(bool keepSmallMap)
{
    // Weak references to a container must be cleared like any other's.
    PreFree();
    ReleaseMembers(keepSmallMap, nullptr);
    delete this;
}

void GCObjectContainer::ThreadFree(bool keepSmallMap, GCDecrefList* list)
{
    ReleaseMembers(keepSmallMap, list);
    delete this;
}

GCObjectContainer* GCObjectContainer_Create() { return new GCObjectContainer(); }

// ---------------------------------------------------------------------------
// Roots

void GC_AddRoot(KZObjectBase* object)
{
    if (g_GCRootContainer == nullptr || object == nullptr)
        return;
    ObjectHashSet_Insert(g_GCRootContainer->m_set, object, object);
    GC_WriteBarrier(g_GCRootContainer, object);
}

void GC_RemoveRoot(KZObjectBase* object)
{
    if (g_GCRootContainer == nullptr || object == nullptr)
        return;
    if (object->m_kind == OBJECT_KIND_INSTANCE)
        g_RuntimeHooks.destroyPhysicsObject(object);
    if (ObjectHashSet_Remove(g_GCRootContainer->m_set, object))
        ObjectHashSet_ShrinkAfterRemove(g_GCRootContainer->m_set);
}

bool GC_IsRoot(const KZObjectBase* object)
{
    return g_GCRootContainer != nullptr && ObjectHashSet_Contains(g_GCRootContainer->m_set, object);
}
