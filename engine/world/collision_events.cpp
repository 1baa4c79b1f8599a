#include "engine/world/collision_events.h"

#include <algorithm>
#include <new>

#include "engine/world/collision_tree.h"
#include "engine/world/event_dispatch.h"
#include "engine/world/object_event_lists.h"
#include "engine/world/objects.h"
#include "engine/world/step_state.h"
#include "engine/world/instance.h"
#include "engine/world/instance_geometry.h"
#include "engine/runtime/memory_manager.h"
#include "engine/sprites/sprite_table.h"

namespace {

constexpr uint32_t kNotTested = kInstFlagDeleted | kInstFlagDeactivated | kInstFlagMarkedForDestroy;

CollisionPair* s_pairs = nullptr;
int32_t s_pairCount = 0;
int32_t s_pairCapacity = 0;

// Instances whose mask follows an animated image: tested again next pass
// even when they do not move.
InstanceLinkList s_retestList(kEventListLink);

// The stamp of the pass that last tested an instance lives in its spare
// word (32 bits are plenty to tell this pass from the previous ones).
int32_t StampOf(const CInstance* instance) { return instance->m_reserved2; }
void SetStamp(CInstance* instance) { instance->m_reserved2 = static_cast<int32_t>(g_CollisionPassStamp); }

void AddPair(CInstance* instance, CInstance* other)
{
    if (s_pairCount == s_pairCapacity) {
        const int32_t capacity = 2 * std::max(s_pairCapacity, 32);
        void* grown = KAVO_REALLOC(s_pairs, sizeof(CollisionPair) * static_cast<size_t>(capacity));
        if (grown == nullptr)
            throw std::bad_alloc();
        s_pairs = static_cast<CollisionPair*>(grown);
        s_pairCapacity = capacity;
    }
    s_pairs[s_pairCount++] = CollisionPair{instance, other};
}

bool HasCollisionEvent(const CInstance* instance, int32_t otherObject)
{
    const CObject* object = instance->m_pObject;
    return object != nullptr && object->GetEvent(EVENT_COLLISION, otherObject) != nullptr;
}

bool FollowsPath(const CInstance* instance) { return CInstance_GetPathIndex(instance) >= 0; }

void MoveBack(CInstance* instance)
{
    CInstance_SetPosition(instance, instance->i_xprevious, instance->i_yprevious);
    if (FollowsPath(instance))
        CInstance_SetPathPosition(instance, CInstance_GetPathPositionPrevious(instance));
}

bool EitherSolid(const CInstance* a, const CInstance* b)
{
    return a->HasFlag(kInstFlagSolid) || b->HasFlag(kInstFlagSolid);
}

void Dispatch(CInstance* self, CInstance* other)
{
    if (HasCollisionEvent(self, other->i_objectindex))
        Event_Dispatch(self, other, EVENT_COLLISION, other->i_objectindex);
}

// Steps 3 to 5 of a colliding pair. The final test refreshes the boxes:
// moving both marked them dirty, and judging the pair on the boxes of the
// contact would put back a pair that no longer collides.
void RunCollidingPair(CInstance* a, CInstance* b)
{
    if (EitherSolid(a, b)) {
        MoveBack(a);
        MoveBack(b);
    }
    Dispatch(a, b);
    Dispatch(b, a);
    if (!EitherSolid(a, b))
        return;
    for (CInstance* instance : {a, b}) {
        if (FollowsPath(instance))
            CInstance_AdvancePath(instance);
        CInstance_SetPosition(instance, instance->i_x + instance->i_hspeed, instance->i_y + instance->i_vspeed);
    }
    if (Collision_Instance(a, b, true)) {
        MoveBack(a);
        MoveBack(b);
    }
}

bool MaskFollowsAnimation(const CInstance* instance)
{
    if (!instance->HasFlag(kInstFlagPreciseMask))
        return false;
    const CSprite* sprite = Sprite_Get(instance->i_maskindex >= 0 ? instance->i_maskindex : instance->i_spriteindex);
    return sprite != nullptr && sprite->frameCount > 1;
}

void SearchFrom(CInstance* instance)
{
    const CollisionRTree::Rect rect = CollisionTree_NormalisedBox(instance->i_bbox);
    CollisionTree_Search(g_CollisionTree, rect.min, rect.max, Collision_CollectPair, instance);
}

// While a rollback game runs, managed objects collide through the object
// pairs, in a fixed order, instead of the tree.
void RunManagedPairs()
{
    for (int32_t first = 0; first < g_ObjectCount; ++first) {
        CObject* a = ObjectType_Find(first);
        if (a == nullptr)
            continue;
        for (int32_t second = first; second < g_ObjectCount; ++second) {
            CObject* b = ObjectType_Find(second);
            if (b == nullptr || !ColPairs_Contains(first, second))
                continue;
            if (((a->flags | b->flags) & kObjectFlagManaged) == 0)
                continue;
            for (ObjectInstanceNode* c = a->allInstances.head; c != nullptr; c = c->next) {
                if ((c->instance->m_Instflags & kNotTested) != 0)
                    continue;
                for (ObjectInstanceNode* d = b->allInstances.head; d != nullptr; d = d->next) {
                    if ((d->instance->m_Instflags & kNotTested) != 0 || (c->instance->m_Instflags & kNotTested) != 0)
                        continue;
                    if (Collision_Instance(c->instance, d->instance, true))
                        RunCollidingPair(c->instance, d->instance);
                }
            }
        }
    }
}

}  // namespace

bool Collision_CollectPair(CInstance* found, void* context)
{
    auto* instance = static_cast<CInstance*>(context);
    if (found == instance || StampOf(found) == static_cast<int32_t>(g_CollisionPassStamp))
        return true;
    if (HasCollisionEvent(instance, found->i_objectindex) || HasCollisionEvent(found, instance->i_objectindex))
        AddPair(instance, found);
    return true;
}

void Collision_HandlePair(const CollisionPair& pair)
{
    CInstance* a = pair.instance;
    CInstance* b = pair.other;
    if (!Collision_Instance(a, b, false) || a->HasFlag(kInstFlagDeactivated) || b->HasFlag(kInstFlagDeactivated))
        return;
    // A lasting contact keeps producing events even when neither moves.
    CollisionTree_QueueForEvents(b);
    RunCollidingPair(a, b);
}

void Collision_RunPass()
{
    s_pairCount = 0;
    if (g_CollisionTree != nullptr) {
        CollisionTree_Flush();
        for (CInstance* instance = g_CollisionEventList.First(); instance != nullptr;) {
            CInstance* next = g_CollisionEventList.Next(instance);
            if ((instance->m_Instflags & kNotTested) == 0) {
                SearchFrom(instance);
                g_CollisionEventList.Remove(instance);
                if (MaskFollowsAnimation(instance))
                    s_retestList.PushFront(instance);
                SetStamp(instance);
            } else {
                g_CollisionEventList.Remove(instance);
            }
            instance = next;
        }
    }
    ++g_CollisionPassStamp;
    g_CollisionEventList.Clear();
    while (CInstance* instance = s_retestList.First())
        g_CollisionEventList.PushFront(instance);
    for (int32_t i = 0; i < s_pairCount; ++i)
        Collision_HandlePair(s_pairs[i]);
    if (Run_IsRollbackActive())
        RunManagedPairs();
}

int32_t Collision_PairCount() { return s_pairCount; }
const CollisionPair* Collision_Pairs() { return s_pairs; }

void Collision_FreePairs()
{
    Mem_Free(s_pairs);
    s_pairs = nullptr;
    s_pairCount = 0;
    s_pairCapacity = 0;
}
