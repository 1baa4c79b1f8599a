// The script object kinds beside plain structs and instances: method and
// function values (CScriptRef, kind 3), weak references (CWeakRef, kind 6)
// and object containers (GCObjectContainer, kind 7, among them the
// collector's root container). The array holder is gc_array_thing.h.
// Invariant: a weak reference never keeps its target alive; the target lists
// it in m_weakRefs and clears it when freed. Objects in g_GCRootContainer live
// until GC_RemoveRoot.
// May call: the object base, the object hash set, the property objects and
// root prototypes, the write barrier.
#pragma once

#include <cstdint>

#include "engine/runtime/object_base.h"
#include "engine/runtime/object_hash_set.h"

// A native body in the built-in shape.
using ScriptNativeFunction = void (*)(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
// Whether value is an instance of function: 0 false, 1 true, 2 error.
using InstanceTestHook = int32_t (*)(KZObjectBase* function, const RValue* value);
using ConstructHook = void (*)(RValue* result, KZObjectBase* function, KZObjectBase* other, int32_t argc,
                               RValue* args);

class CScriptRef : public KZObjectBase {
public:
    CScriptRef(uint32_t slotCount, uint32_t defaultSlotKind);
    void Free(bool keepSmallMap) override;
    void ThreadFree(bool keepSmallMap, GCDecrefList* list) override;

    void* m_script = nullptr;  // the script record of a bytecode body
    ScriptNativeFunction m_nativeFunction = nullptr;
    CompiledScriptFunction m_compiledFunction = nullptr;
    RValue m_scopeValue;
    RValue m_boundSelf;
    KZObjectBase* m_staticObject = nullptr;
    InstanceTestHook m_hasInstance = nullptr;
    ConstructHook m_construct = nullptr;
    void* m_reserved = nullptr;
};

class CWeakRef : public KZObjectBase {
public:
    CWeakRef();
    void Free(bool keepSmallMap) override;
    void ThreadFree(bool keepSmallMap, GCDecrefList* list) override;
    void PreFree() override;

    KZObjectBase* m_target = nullptr;
};

class GCObjectContainer : public KZObjectBase {
public:
    GCObjectContainer();
    ~GCObjectContainer() override;
    bool Mark(uint32_t* bitmap, int32_t bits) override;
    void Free(bool keepSmallMap) override;
    void ThreadFree(bool keepSmallMap, GCDecrefList* list) override;

    ObjectHashSet* m_set = nullptr;
};

CScriptRef* CScriptRef_Create();
CWeakRef* CWeakRef_Create();
GCObjectContainer* GCObjectContainer_Create();

// Re-points a weak reference; it leaves the old target's list. The caller
// enters it in the new target's list (KZObjectBase_AddWeakRef).
void CWeakRef_SetTarget(CWeakRef* weakRef, KZObjectBase* target);
// The getter of "ref": the target, or undefined once it is freed.
RValue* WeakRef_GetRef(CInstance* self, CInstance* other, RValue* result, int32_t argc, RValue** args);

// The container whose set holds every object kept alive regardless of
// references; reached by the collector through the global object.
extern GCObjectContainer* g_GCRootContainer;
void GC_AddRoot(KZObjectBase* object);
void GC_RemoveRoot(KZObjectBase* object);
bool GC_IsRoot(const KZObjectBase* object);
