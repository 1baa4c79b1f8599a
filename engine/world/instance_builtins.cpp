// The instance built-ins.
#include "engine/world/instance_builtins.h"

#include "engine/net/managed_objects.h"
#include "engine/runtime/object_base.h"
#include "engine/runtime/ref_types.h"
#include "engine/runtime/runtime_error.h"
#include "engine/runtime/conversions.h"
#include "engine/sprites/sprite_table.h"
#include "engine/vm/builtin_args.h"
#include "engine/vm/builtin_arity.h"
#include "engine/world/collision_queries.h"
#include "engine/world/event_dispatch.h"
#include "engine/world/instance.h"
#include "engine/world/instance_commands.h"
#include "engine/world/instance_geometry.h"
#include "engine/world/objects.h"
#include "engine/world/query_targets.h"
#include "engine/world/room.h"
#include "engine/world/step_state.h"

namespace {

constexpr uint32_t kGoneOrAsleep = kInstFlagDeleted | kInstFlagDeactivated | kInstFlagMarkedForDestroy;

struct InstanceListsState {
    std::vector<CInstance*> active;
    std::vector<CInstance*> deactivated;
    // The region of the two region built-ins.
    bool inside = false;
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
};

InstanceListsState& ListsState()
{
    static InstanceListsState state;
    return state;
}

bool InstanceUsable(const CInstance* instance) { return (instance->m_Instflags & kGoneOrAsleep) == 0; }
bool JustDeactivated(const CInstance* instance)
{
    return (instance->m_Instflags & kGoneOrAsleep) == kInstFlagDeactivated;
}
bool Activatable(const CInstance* instance)
{
    return (instance->m_Instflags & (kInstFlagDeleted | kInstFlagMarkedForDestroy)) == 0;
}

CInstance* BuiltinSelfInstance(CInstance* object) { return QuerySelf_Instance(object); }

bool ManagedLocked(const CInstance* instance)
{
    return instance->m_pObject != nullptr && (instance->m_pObject->flags & kObjectFlagManaged) != 0 &&
           g_ManagedObjectState.readOnlyDepth != 0;
}

// Outside the region by the box (refreshed when stale), edges inside.
bool OutsideByBox(CInstance* instance)
{
    const InstanceListsState& s = ListsState();
    CInstance_UpdateBoundingBox(instance, true);
    const float* box = instance->i_bbox;
    return box[BBOX_TOP] > s.bottom || s.top > box[BBOX_BOTTOM] || box[BBOX_LEFT] > s.right ||
           s.left > box[BBOX_RIGHT];
}

void ActivateRegionStep(CInstance* instance)
{
    const InstanceListsState& s = ListsState();
    const int32_t sprite = instance->i_maskindex >= 0 ? instance->i_maskindex : instance->i_spriteindex;
    bool outside = false;
    if (Sprite_Get(instance->i_spriteindex) != nullptr || Sprite_Get(sprite) != nullptr)
        outside = OutsideByBox(instance);
    else
        outside = instance->i_y > s.bottom || s.top > instance->i_y || instance->i_x > s.right || instance->i_x < s.left;
    if (outside != s.inside && Activatable(instance) && instance->HasFlag(kInstFlagDeactivated))
        CInstance_Activate(instance);
}

void DeactivateRegionStep(CInstance* instance)
{
    if (OutsideByBox(instance) != ListsState().inside)
        CInstance_Deactivate(instance);
}

void StoreRegion(const RValue* a)
{
    InstanceListsState& s = ListsState();
    s.left = KZGF(a, 0);
    s.top = KZGF(a, 1);
    s.right = s.left + KZGF(a, 2);
    s.bottom = s.top + KZGF(a, 3);
    s.inside = KZGB(a, 4);
}

void ReturnInstance(RValue* result, const CInstance* instance) { QueryResult_Instance(result, instance); }

// ---------------------------------------------------------------------------
// Creation, copy, change

// The optional struct of the create built-ins (argument 5, when given).
KZObjectBase* InitStruct(const RValue* a, int32_t argc)
{
    if (argc < 5)
        return nullptr;
    if (RValue_GetKind(&a[4]) == VALUE_OBJECT && a[4].obj != nullptr)
        return a[4].obj;
    ReportRuntimeError("argument 5 needs to be a struct");
    return nullptr;
}

void F_InstanceCreateDepth(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* argv)
{
    PaddedArgs<5> padded(argc, argv);
    const RValue* a = padded.Get();
    const float x = KZGF(a, 0), y = KZGF(a, 1);
    const int32_t depth = KZGI32(a, 2), object = KZGI32(a, 3);
    CInstance* created = Command_CreateInstanceDepth(object, x, y, depth, nullptr, InitStruct(a, argc));
    QueryResult_Ref(result, RefValue_Make(kRefTypeInstance, created != nullptr ? created->i_id : -1));
}

void F_InstanceCreateLayer(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* argv)
{
    PaddedArgs<5> padded(argc, argv);
    const RValue* a = padded.Get();
    const float x = KZGF(a, 0), y = KZGF(a, 1);
    const int32_t object = KZGI32(a, 3);
    KZObjectBase* init = InitStruct(a, argc);
    CInstance* created = RValue_GetKind(&a[2]) == VALUE_STRING
                             ? Command_CreateInstanceLayerByName(object, x, y, KZGS(a, 2), nullptr, init)
                             : Command_CreateInstanceLayer(object, x, y, KZGI32(a, 2), nullptr, init);
    QueryResult_Ref(result, RefValue_Make(kRefTypeInstance, created != nullptr ? created->i_id : -4));
}

void F_InstanceCopy(RValue* result, CInstance* self, CInstance*, int32_t argc, RValue* argv)
{
    PaddedArgs<1> padded(argc, argv);
    const bool perform = KZGB(padded.Get(), 0);
    if (g_CurrentRoom == nullptr) {
        QueryResult_Real(result, -1.0);
        return;
    }
    CInstance* copy = Command_InstanceCopy(QuerySelf_Object(self), perform);
    if (copy == nullptr)
        QueryResult_Real(result, -1.0);
    else
        ReturnInstance(result, copy);
}

void F_InstanceChange(RValue*, CInstance* self, CInstance*, int32_t argc, RValue* argv)
{
    PaddedArgs<2> padded(argc, argv);
    const RValue* a = padded.Get();
    const int32_t object = KZGI32(a, 0);
    const bool perform = KZGB(a, 1);
    CInstance* instance = BuiltinSelfInstance(self);
    if (instance != nullptr && ManagedLocked(instance))
        ReportRuntimeError("Unable to change managed object: %s", g_ManagedObjectState.reason);
    Command_InstanceChange(QuerySelf_Object(self), object, perform);
}

void F_InstanceDestroy(RValue*, CInstance* self, CInstance* other, int32_t argc, RValue* argv)
{
    PaddedArgs<2> padded(argc, argv);
    const RValue* a = padded.Get();
    const int32_t target = argc >= 1 ? KZGI32(a, 0) : -1;
    const bool execute = argc >= 2 ? KZGB(a, 1) : true;
    Instance_DestroyTargets(self, other, target, execute, false);
}

// ---------------------------------------------------------------------------
// Counting and finding

void F_InstanceExists(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* argv)
{
    PaddedArgs<1> padded(argc, argv);
    const RValue* a = padded.Get();
    const uint32_t kind = RValue_GetKind(&a[0]);
    bool exists = false;
    if (kind == VALUE_REF) {
        const int32_t tag = RefValue_Type(a[0].i64);
        if (tag != kRefTypeInstance && tag != kRefTypeObject) {
            QueryResult_Real(result, 0.0);
            return;
        }
    }
    if (kind != VALUE_UNDEFINED && kind != VALUE_ARRAY && kind != VALUE_UNSET) {
        InstanceIterator it;
        it.Begin(KZGI32(a, 0), self, other, false);
        for (CInstance* instance = it.Current(); instance != nullptr && !exists; it.Next(), instance = it.Current())
            exists = InstanceUsable(instance);
    }
    QueryResult_Real(result, exists ? 1.0 : 0.0);
}

void F_InstanceFind(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* argv)
{
    PaddedArgs<2> padded(argc, argv);
    const RValue* a = padded.Get();
    const int32_t object = KZGI32(a, 0), n = KZGI32(a, 1);
    CInstance* found = nullptr;
    if (n >= 0) {
        int32_t counter = -1;
        InstanceIterator it;
        it.Begin(object, self, other, false);
        for (CInstance* instance = it.Current(); instance != nullptr; it.Next(), instance = it.Current()) {
            if (!InstanceUsable(instance))
                continue;
            if (++counter == n) {
                found = instance;
                break;
            }
        }
    }
    ReturnInstance(result, found);
}

int32_t CountSelfOther(CInstance* self, CInstance* other, int32_t target)
{
    CInstance* who = BuiltinSelfInstance(target == -1 ? self : other);
    return who != nullptr && InstanceUsable(who) ? 1 : 0;
}

void F_InstanceNumber(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* argv)
{
    PaddedArgs<1> padded(argc, argv);
    const int32_t target = KZGI32(padded.Get(), 0);
    const int32_t count = target == -1 || target == -2 ? CountSelfOther(self, other, target)
                                                       : Command_InstanceNumber(target);
    QueryResult_Real(result, count);
}

void F_InstanceNearest(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* argv)
{
    PaddedArgs<3> padded(argc, argv);
    const RValue* a = padded.Get();
    ReturnInstance(result, Command_InstanceNearest(KZGF(a, 0), KZGF(a, 1), KZGI32(a, 2)));
}

void F_InstanceFurthest(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* argv)
{
    PaddedArgs<3> padded(argc, argv);
    const RValue* a = padded.Get();
    ReturnInstance(result, Command_InstanceFurthest(KZGF(a, 0), KZGF(a, 1), KZGI32(a, 2)));
}

void F_InstanceIdGet(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* argv)
{
    PaddedArgs<1> padded(argc, argv);
    const int32_t n = KZGI32(padded.Get(), 0);
    CInstance* found = nullptr;
    if (g_CurrentRoom != nullptr && n >= 0 && n < g_CurrentRoom->m_Active.m_Count) {
        found = g_CurrentRoom->m_Active.m_pFirst;
        for (int32_t i = 0; i < n && found != nullptr; ++i)
            found = found->m_pNext;
    }
    ReturnInstance(result, found);
}

// ---------------------------------------------------------------------------
// Activation

void F_InstanceActivateAll(RValue*, CInstance*, CInstance*, int32_t, RValue*)
{
    // A copy: activating sets the dirty flags the next rebuild reads.
    const std::vector<CInstance*> asleep = Instance_DeactivatedList(nullptr);
    for (CInstance* instance : asleep) {
        if (!JustDeactivated(instance))
            continue;
        // One entry per instance: a second would be counted twice.
        g_ActivationChanges.AddUnique(instance);
        CInstance_SetDeactivated(instance, false);
    }
}

void F_InstanceActivateObject(RValue*, CInstance* self, CInstance* other, int32_t argc, RValue* argv)
{
    PaddedArgs<1> padded(argc, argv);
    Instance_ActivateObject(self, other, KZGI32(padded.Get(), 0));
}

void F_InstanceActivateRegion(RValue*, CInstance*, CInstance*, int32_t argc, RValue* argv)
{
    PaddedArgs<5> padded(argc, argv);
    StoreRegion(padded.Get());
    Instance_DeactivatedList(ActivateRegionStep);
}

void ReactivateSelf(CInstance* self)
{
    CInstance* instance = BuiltinSelfInstance(self);
    if (instance != nullptr && Activatable(instance) && instance->HasFlag(kInstFlagDeactivated))
        CInstance_Activate(instance);
}

void F_InstanceDeactivateAll(RValue*, CInstance* self, CInstance*, int32_t argc, RValue* argv)
{
    PaddedArgs<1> padded(argc, argv);
    const bool notme = KZGB(padded.Get(), 0);
    const std::vector<CInstance*> awake = Instance_ActiveList();
    for (CInstance* instance : awake) {
        if (InstanceUsable(instance))
            CInstance_Deactivate(instance);
    }
    if (notme)
        ReactivateSelf(self);
}

void F_InstanceDeactivateObject(RValue*, CInstance* self, CInstance* other, int32_t argc, RValue* argv)
{
    PaddedArgs<1> padded(argc, argv);
    InstanceIterator it;
    it.Begin(KZGI32(padded.Get(), 0), self, other, false);
    for (CInstance* instance = it.Current(); instance != nullptr; it.Next(), instance = it.Current()) {
        if (InstanceUsable(instance))
            CInstance_Deactivate(instance);
    }
}

void F_InstanceDeactivateRegion(RValue*, CInstance* self, CInstance*, int32_t argc, RValue* argv)
{
    PaddedArgs<6> padded(argc, argv);
    const RValue* a = padded.Get();
    StoreRegion(a);
    const bool notme = KZGB(a, 5);
    CRoom* room = g_CurrentRoom;
    if (room != nullptr) {
        for (CInstance* instance = room->m_Active.m_pFirst; instance != nullptr;) {
            CInstance* next = instance->m_pNext;
            if (InstanceUsable(instance))
                DeactivateRegionStep(instance);
            instance = next;
        }
        if (g_ActivationChanges.Count() > 0) {
            for (CInstance* instance = room->m_Deactive.m_pFirst; instance != nullptr;) {
                CInstance* next = instance->m_pNext;
                if (InstanceUsable(instance))
                    DeactivateRegionStep(instance);
                instance = next;
            }
        }
    }
    if (notme)
        ReactivateSelf(self);
}

void F_PositionChange(RValue*, CInstance*, CInstance*, int32_t argc, RValue* argv)
{
    PaddedArgs<4> padded(argc, argv);
    const RValue* a = padded.Get();
    Command_PositionChange(KZGF(a, 0), KZGF(a, 1), KZGI32(a, 2), KZGB(a, 3));
}

void F_PositionDestroy(RValue*, CInstance*, CInstance*, int32_t argc, RValue* argv)
{
    PaddedArgs<2> padded(argc, argv);
    const RValue* a = padded.Get();
    Command_PositionDestroy(KZGF(a, 0), KZGF(a, 1));
}

constexpr BuiltinBinding kInstanceBindings[] = {
    {"instance_find", F_InstanceFind},
    {"instance_exists", F_InstanceExists},
    {"instance_number", F_InstanceNumber},
    {"instance_nearest", F_InstanceNearest},
    {"instance_furthest", F_InstanceFurthest},
    {"instance_create_depth", F_InstanceCreateDepth},
    {"instance_create_layer", F_InstanceCreateLayer},
    {"instance_copy", F_InstanceCopy},
    {"instance_change", F_InstanceChange},
    {"instance_destroy", F_InstanceDestroy},
    {"position_destroy", F_PositionDestroy},
    {"position_change", F_PositionChange},
    {"instance_id_get", F_InstanceIdGet},
    {"instance_deactivate_all", F_InstanceDeactivateAll},
    {"instance_deactivate_object", F_InstanceDeactivateObject},
    {"instance_deactivate_region", F_InstanceDeactivateRegion},
    {"instance_activate_all", F_InstanceActivateAll},
    {"instance_activate_object", F_InstanceActivateObject},
    {"instance_activate_region", F_InstanceActivateRegion},
};

} // namespace

BuiltinBindings InstanceBuiltins_Bindings() { return kInstanceBindings; }

const std::vector<CInstance*>& Instance_ActiveList()
{
    InstanceListsState& s = ListsState();
    g_ActiveListDirty = false;
    s.active.clear();
    CRoom* room = g_CurrentRoom;
    if (room == nullptr)
        return s.active;
    for (CInstance* instance = room->m_Active.m_pFirst; instance != nullptr; instance = instance->m_pNext)
        if (InstanceUsable(instance))
            s.active.push_back(instance);
    if (g_ActivationChanges.Count() > 0) {
        for (CInstance* instance = room->m_Deactive.m_pFirst; instance != nullptr; instance = instance->m_pNext)
            if (InstanceUsable(instance))
                s.active.push_back(instance);
    }
    return s.active;
}

const std::vector<CInstance*>& Instance_DeactivatedList(InstanceListStep step)
{
    InstanceListsState& s = ListsState();
    g_DeactivatedListDirty = false;
    s.deactivated.clear();
    CRoom* room = g_CurrentRoom;
    if (room == nullptr)
        return s.deactivated;
    auto visit = [&](CInstance* instance) {
        if (step != nullptr)
            step(instance);
        if (JustDeactivated(instance))
            s.deactivated.push_back(instance);
    };
    if (g_ActivationChanges.Count() > 0) {
        for (CInstance* instance = room->m_Active.m_pFirst; instance != nullptr; instance = instance->m_pNext)
            if (JustDeactivated(instance))
                visit(instance);
    }
    for (CInstance* instance = room->m_Deactive.m_pFirst; instance != nullptr; instance = instance->m_pNext)
        if (JustDeactivated(instance))
            visit(instance);
    return s.deactivated;
}

// ---------------------------------------------------------------------------
// Direct entries

void Instance_Destroy(CInstance* self, CInstance* other, int32_t argc, RValue** args)
{
    const int32_t target = argc >= 1 && args != nullptr && args[0] != nullptr ? RValue_ToInt32(args[0]) : -1;
    const bool execute = argc >= 2 && args != nullptr && args[1] != nullptr ? RValue_ToBool(args[1]) : true;
    Instance_DestroyTargets(self, other, target, execute, false);
}

bool Instance_Exists(CInstance* self, CInstance* other, int32_t target)
{
    if (target == -1 || target == -2)
        return CountSelfOther(self, other, target) != 0;
    return Command_InstanceNumber(target) != 0;
}

void Instance_ActivateObject(CInstance* self, CInstance* other, int32_t target)
{
    if (target == -1 || target == -2) {
        CInstance* who = BuiltinSelfInstance(target == -1 ? self : other);
        if (who != nullptr && Activatable(who))
            CInstance_Activate(who);
        return;
    }
    if (target >= kFirstInstanceId) {
        CInstance* instance = Instance_FindById(target);
        if (instance != nullptr && Activatable(instance) && instance->HasFlag(kInstFlagDeactivated))
            CInstance_Activate(instance);
        return;
    }
    const std::vector<CInstance*> asleep = Instance_DeactivatedList(nullptr);
    for (CInstance* instance : asleep) {
        if (!JustDeactivated(instance))
            continue;
        if (target == -3 || Object_InstanceMatches(instance, target))
            CInstance_Activate(instance);
    }
}

void Instance_DestroyTargets(CInstance* self, CInstance* other, int32_t target, bool executeEvent, bool bypassRollback)
{
    InstanceIterator it;
    it.Begin(target, self, other, false);
    for (CInstance* instance = it.Current(); instance != nullptr; it.Next(), instance = it.Current()) {
        if (ManagedLocked(instance))
            ReportRuntimeError("Unable to destroy managed object during draw or destroy event and before the "
                               "rollback start event.");
        if (instance->HasFlag(kInstFlagDeleted) || instance->HasFlag(kInstFlagDeactivated))
            continue;
        if (!bypassRollback && instance->HasFlag(kInstFlagManaged) && Run_IsRollbackActive()) {
            if (!instance->HasFlag(kInstFlagMarkedForDestroy)) {
                instance->m_Instflags |= kInstFlagMarkedForDestroy;
                ++g_PendingDestroyCount;
                instance->m_destroyFrame = Run_GetRollbackFrame();
                if (executeEvent)
                    instance->m_Instflags |= kInstFlagDestroyRunsEvent;
                else
                    instance->m_Instflags &= ~kInstFlagDestroyRunsEvent;
            }
            continue;
        }
        if (executeEvent) {
            Command_DestroyInstance(instance);
        } else {
            Event_Dispatch(instance, instance, EVENT_CLEANUP, 0);
            instance->m_Instflags |= kInstFlagDeleted;
            ++g_DestroyedInstanceCount;
        }
    }
}
