#include "engine/world/collision_queries.h"

#include <algorithm>
#include <cfloat>

#include "engine/runtime/runtime_error.h"
#include "engine/runtime/variables.h"
#include "engine/world/collision_tree.h"
#include "engine/world/instance.h"
#include "engine/world/instance_geometry.h"
#include "engine/world/objects.h"
#include "engine/world/room.h"
#include "engine/world/step_state.h"

CollisionRoute g_CollisionRoute = CollisionRoute::kAuto;

namespace {

constexpr uint32_t kQuerySkipFlags = kInstFlagDeleted | kInstFlagDeactivated | kInstFlagMarkedForDestroy;
// Tree queries are widened by this much on every side, so that the tree
// hands out at least every instance the shape tests' own tolerances accept.
constexpr float kTreeQueryMargin = 1.0f;

bool QueryUsable(const CInstance* instance)
{
    return instance != nullptr && (instance->m_Instflags & kQuerySkipFlags) == 0;
}

CInstance* QueryAsInstance(KZObjectBase* object)
{
    if (object == nullptr || object->m_kind != OBJECT_KIND_INSTANCE)
        return nullptr;
    return static_cast<CInstance*>(object);
}

// Self for the commands that move it; reports when it is not an instance.
CInstance* ProbeSelf(KZObjectBase* self)
{
    CInstance* instance = QueryAsInstance(self);
    if (instance == nullptr)
        ReportRuntimeError("current self is not an instance");
    return instance;
}

bool QueryTargetMatches(const CInstance* candidate, int32_t target)
{
    if (target == -3)
        return true;
    if (target >= kFirstInstanceId)
        return candidate->i_id == target;
    return target >= 0 && Object_InstanceMatches(candidate, target);
}

// The route for a query over target; forcing the tree first files every
// instance in it.
CollisionTarget QueryRoute(int32_t target)
{
    if (g_CurrentRoom == nullptr || (target < 0 && target != -3))
        return CollisionTarget::kNothing;
    const CollisionTarget route = CollisionTree_PrepareTarget(target);
    if (route == CollisionTarget::kNothing || g_CollisionRoute == CollisionRoute::kAuto)
        return route;
    if (g_CollisionRoute == CollisionRoute::kLists)
        return CollisionTarget::kUseLists;
    CollisionTree_PrepareTarget(-3);
    return CollisionTarget::kUseTree;
}

// Calls visit (returning false to stop) for each usable instance of target
// in list order: the room's active list, the one instance, or the object's
// combined list.
template <typename Visit>
void ForEachListed(int32_t target, Visit&& visit)
{
    if (g_CurrentRoom == nullptr)
        return;
    if (target == -3) {
        CInstance* next = nullptr;
        for (CInstance* instance = g_CurrentRoom->m_Active.m_pFirst; instance != nullptr; instance = next) {
            next = instance->m_pNext;
            if (QueryUsable(instance) && !visit(instance))
                return;
        }
        return;
    }
    if (target >= kFirstInstanceId) {
        CInstance* instance = Instance_FindById(target);
        if (QueryUsable(instance))
            visit(instance);
        return;
    }
    CObject* object = target >= 0 ? ObjectType_Find(target) : nullptr;
    if (object == nullptr)
        return;
    ObjectInstanceNode* next = nullptr;
    for (ObjectInstanceNode* node = object->allInstances.head; node != nullptr; node = next) {
        next = node->next;
        if (QueryUsable(node->instance) && !visit(node->instance))
            return;
    }
}

template <typename Visit>
void SearchTree(float minX, float minY, float maxX, float maxY, Visit& visit)
{
    const float min[2] = {minX - kTreeQueryMargin, minY - kTreeQueryMargin};
    const float max[2] = {maxX + kTreeQueryMargin, maxY + kTreeQueryMargin};
    CollisionTree_Search(
        g_CollisionTree, min, max,
        [](CInstance* instance, void* context) { return (*static_cast<Visit*>(context))(instance); }, &visit);
}

template <typename Visit>
void SearchTreeBox(const float box[4], Visit& visit)
{
    const CollisionRTree::Rect rect = CollisionTree_NormalisedBox(box);
    SearchTree(rect.min[0], rect.min[1], rect.max[0], rect.max[1], visit);
}

// Self moved to (x, y) with its box computed there, without touching the
// tree; the destructor puts back the position, the box and the dirty bit.
class PositionProbe {
public:
    PositionProbe(CInstance* instance, float x, float y) : m_instance(instance)
    {
        CInstance_UpdateBoundingBox(instance, true);
        m_x = instance->i_x;
        m_y = instance->i_y;
        std::copy(instance->i_bbox, instance->i_bbox + 4, m_box);
        m_dirty = instance->m_Instflags & kInstFlagBBoxDirty;
        instance->i_x = x;
        instance->i_y = y;
        Compute_BoundingBox(instance, false);
    }
    ~PositionProbe()
    {
        m_instance->i_x = m_x;
        m_instance->i_y = m_y;
        std::copy(m_box, m_box + 4, m_instance->i_bbox);
        m_instance->m_Instflags = (m_instance->m_Instflags & ~kInstFlagBBoxDirty) | m_dirty;
    }
    PositionProbe(const PositionProbe&) = delete;
    PositionProbe& operator=(const PositionProbe&) = delete;

private:
    CInstance* m_instance;
    float m_x = 0.0f;
    float m_y = 0.0f;
    float m_box[4] = {};
    uint32_t m_dirty = 0;
};

void AddHit(CollisionHitList* hits, CInstance* instance)
{
    CollisionHit hit;
    hit.instance = instance;
    hits->push_back(hit);
}

// The walk shared by the shape searches: candidates of target by the route,
// skipping self with notme, each tested by test; the first hit or every hit.
template <typename Test>
CInstance* ShapeSearch(KZObjectBase* self, int32_t target, bool notme, CollisionTarget route, const float box[4],
                       CollisionHitList* hits, Test&& test)
{
    const CInstance* excluded = notme ? QueryAsInstance(self) : nullptr;
    if (excluded != nullptr && target >= kFirstInstanceId && excluded->i_id == target)
        return nullptr;
    CInstance* found = nullptr;
    auto consider = [&](CInstance* candidate) {
        if (!QueryUsable(candidate) || candidate == excluded || !QueryTargetMatches(candidate, target) ||
            !test(candidate))
            return true;
        if (hits != nullptr) {
            AddHit(hits, candidate);
            return true;
        }
        found = candidate;
        return false;
    };
    if (route == CollisionTarget::kUseTree) {
        CollisionTree_Flush();
        SearchTreeBox(box, consider);
    } else if (route == CollisionTarget::kUseLists) {
        ForEachListed(target, consider);
    }
    return found;
}

// The tree's line search: descends only into nodes the line crosses.
template <typename Visit>
bool SearchLineNode(const CollisionRTree::Node* node, const float line[4], Visit& visit)
{
    for (int32_t i = 0; i < node->count; ++i) {
        const CollisionRTree::Branch& branch = node->branch[i];
        if (!Command_LineCrossesBox(line[0], line[1], line[2], line[3], branch.rect.min[0] - kTreeQueryMargin,
                                    branch.rect.min[1] - kTreeQueryMargin, branch.rect.max[0] + kTreeQueryMargin,
                                    branch.rect.max[1] + kTreeQueryMargin))
            continue;
        if (node->IsLeaf()) {
            if (!visit(branch.data))
                return false;
        } else if (!SearchLineNode(branch.child, line, visit)) {
            return false;
        }
    }
    return true;
}

} // namespace

// ---------------------------------------------------------------------------
// Probes

bool CInstance_PlaceEmpty(KZObjectBase* selfObject, float x, float y, int32_t target)
{
    CInstance* self = ProbeSelf(selfObject);
    if (self == nullptr || g_CurrentRoom == nullptr)
        return true;
    const CollisionTarget route = QueryRoute(target);
    if (route == CollisionTarget::kNothing)
        return true;
    if (route == CollisionTarget::kUseTree)
        CollisionTree_Flush();
    PositionProbe probe(self, x, y);
    bool empty = true;
    auto consider = [&](CInstance* candidate) {
        if (candidate == self || !QueryUsable(candidate) || !QueryTargetMatches(candidate, target))
            return true;
        if (!Collision_Instance(candidate, self, route == CollisionTarget::kUseLists))
            return true;
        empty = false;
        return false;
    };
    if (route == CollisionTarget::kUseTree)
        SearchTreeBox(self->i_bbox, consider);
    else
        ForEachListed(target, consider);
    return empty;
}

bool CInstance_PlaceFree(KZObjectBase* selfObject, float x, float y)
{
    CInstance* self = ProbeSelf(selfObject);
    if (self == nullptr || g_CurrentRoom == nullptr)
        return true;
    const bool lists = Run_IsRollbackActive() || g_CollisionRoute == CollisionRoute::kLists;
    if (!lists)
        CollisionTree_Flush();
    PositionProbe probe(self, x, y);
    bool free = true;
    auto consider = [&](CInstance* candidate) {
        if (candidate == self || !QueryUsable(candidate) || !candidate->HasFlag(kInstFlagSolid))
            return true;
        if (!Collision_Instance(candidate, self, lists))
            return true;
        free = false;
        return false;
    };
    if (lists)
        ForEachListed(-3, consider);
    else
        SearchTreeBox(self->i_bbox, consider);
    return free;
}

bool CInstance_PlaceMeeting(KZObjectBase* self, int32_t target, float x, float y)
{
    return CInstance_InstancePlace(self, x, y, target, nullptr) != nullptr;
}

CInstance* CInstance_InstancePlace(KZObjectBase* selfObject, float x, float y, int32_t target, CollisionHitList* hits)
{
    CInstance* self = ProbeSelf(selfObject);
    if (self == nullptr || g_CurrentRoom == nullptr)
        return nullptr;
    const CollisionTarget route = QueryRoute(target);
    if (route == CollisionTarget::kNothing)
        return nullptr;
    if (route == CollisionTarget::kUseTree)
        CollisionTree_Flush();
    PositionProbe probe(self, x, y);
    CInstance* found = nullptr;
    auto consider = [&](CInstance* candidate) {
        if (candidate == self || !QueryUsable(candidate) || !QueryTargetMatches(candidate, target))
            return true;
        if (!Collision_Instance(candidate, self, route == CollisionTarget::kUseLists))
            return true;
        if (hits != nullptr) {
            AddHit(hits, candidate);
            return true;
        }
        found = candidate;
        return false;
    };
    if (route == CollisionTarget::kUseTree)
        SearchTreeBox(self->i_bbox, consider);
    else
        ForEachListed(target, consider);
    return found;
}

// ---------------------------------------------------------------------------
// Shape searches

CInstance* Command_CollisionPoint(KZObjectBase* self, float x, float y, int32_t target, bool precise, bool notme,
                                  CollisionHitList* hits)
{
    if (g_CurrentRoom == nullptr)
        return nullptr;
    const float box[4] = {x, y, x, y};
    return ShapeSearch(self, target, notme, CollisionTarget::kUseLists, box, hits,
                       [&](CInstance* candidate) { return CInstance_CollidePoint(candidate, x, y, precise); });
}

CInstance* Command_CollisionRectangle(KZObjectBase* self, float x1, float y1, float x2, float y2, int32_t target,
                                      bool precise, bool notme, CollisionHitList* hits)
{
    const CollisionTarget route = QueryRoute(target);
    const float box[4] = {x1, y1, x2, y2};
    return ShapeSearch(self, target, notme, route, box, hits, [&](CInstance* candidate) {
        return CInstance_CollideRect(candidate, x1, y1, x2, y2, precise);
    });
}

CInstance* Command_CollisionEllipse(KZObjectBase* self, float x1, float y1, float x2, float y2, int32_t target,
                                    bool precise, bool notme, CollisionHitList* hits)
{
    if (g_CurrentRoom == nullptr)
        return nullptr;
    const float box[4] = {x1, y1, x2, y2};
    return ShapeSearch(self, target, notme, CollisionTarget::kUseLists, box, hits, [&](CInstance* candidate) {
        return CInstance_CollideEllipse(candidate, x1, y1, x2, y2, precise);
    });
}

CInstance* Command_CollisionLine(KZObjectBase* self, float x1, float y1, float x2, float y2, int32_t target,
                                 bool precise, bool notme, CollisionHitList* hits)
{
    const CollisionTarget route = QueryRoute(target);
    auto test = [&](CInstance* candidate) { return CInstance_CollideLine(candidate, x1, y1, x2, y2, precise); };
    if (route != CollisionTarget::kUseTree) {
        const float box[4] = {x1, y1, x2, y2};
        return ShapeSearch(self, target, notme, route, box, hits, test);
    }
    const CInstance* excluded = notme ? QueryAsInstance(self) : nullptr;
    CollisionTree_Flush();
    const CollisionRTree::Node* root = g_CollisionTree != nullptr ? g_CollisionTree->Root() : nullptr;
    if (root == nullptr)
        return nullptr;
    CInstance* found = nullptr;
    auto consider = [&](CInstance* candidate) {
        if (!QueryUsable(candidate) || candidate == excluded || !QueryTargetMatches(candidate, target) ||
            !test(candidate))
            return true;
        if (hits != nullptr) {
            AddHit(hits, candidate);
            return true;
        }
        found = candidate;
        return false;
    };
    const float line[4] = {x1, y1, x2, y2};
    SearchLineNode(root, line, consider);
    return found;
}

bool Command_LineCrossesBox(float x1, float y1, float x2, float y2, float minX, float minY, float maxX, float maxY)
{
    if (x1 > x2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    const float dx = x2 - x1;
    const float dy = y2 - y1;
    const float right = maxX + 1.0f;
    const float bottom = maxY + 1.0f;
    if (x1 >= right || x2 < minX)
        return false;
    if (std::min(y1, y2) >= bottom || minY > std::max(y1, y2))
        return false;
    float startY = y1;
    float startX = x1;
    if (x1 < minX) {
        startY = y1 + (minX - x1) * dy / dx;
        startX = minX;
    }
    float endY = y2;
    if (right < x2)
        endY = startY + (right - startX) * dy / dx;
    const bool above = startY < minY && endY < minY;
    const bool below = startY >= bottom && endY >= bottom;
    return !above && !below;
}

CInstance* Command_InstancePosition(float x, float y, int32_t target, CollisionHitList* hits)
{
    if (g_CurrentRoom == nullptr)
        return nullptr;
    const float box[4] = {x, y, x, y};
    return ShapeSearch(nullptr, target, false, CollisionTarget::kUseLists, box, hits,
                       [&](CInstance* candidate) { return CInstance_CollidePoint(candidate, x, y, true); });
}

bool Command_PositionOccupied(float x, float y, int32_t target)
{
    return Command_InstancePosition(x, y, target, nullptr) != nullptr;
}

// ---------------------------------------------------------------------------
// Nearest, furthest, counting

namespace {

template <typename Better>
CInstance* PickByDistance(float x, float y, int32_t target, float start, Better&& better)
{
    if (target >= kFirstInstanceId)
        return nullptr;
    CInstance* best = nullptr;
    float bestDistance = start;
    ForEachListed(target, [&](CInstance* instance) {
        const float dx = instance->i_x - x;
        const float dy = instance->i_y - y;
        const float distance = dx * dx + dy * dy;
        if (better(distance, bestDistance)) {
            bestDistance = distance;
            best = instance;
        }
        return true;
    });
    return best;
}

} // namespace

CInstance* Command_InstanceNearest(float x, float y, int32_t target)
{
    return PickByDistance(x, y, target, FLT_MAX, [](float d, float best) { return d < best; });
}

CInstance* Command_InstanceFurthest(float x, float y, int32_t target)
{
    return PickByDistance(x, y, target, -1.0f, [](float d, float best) { return d > best; });
}

int32_t Command_InstanceNumber(int32_t target)
{
    if (g_CurrentRoom == nullptr)
        return 0;
    if (target == -3) {
        int32_t count = 0;
        ForEachListed(-3, [&](CInstance*) {
            ++count;
            return true;
        });
        return count;
    }
    if (target >= kFirstInstanceId)
        return QueryUsable(Instance_FindById(target)) ? 1 : 0;
    CObject* object = target >= 0 ? ObjectType_Find(target) : nullptr;
    if (object == nullptr)
        return 0;
    int32_t count = 0;
    for (ObjectInstanceNode* node = object->allInstances.head; node != nullptr; node = node->next) {
        const CInstance* instance = node->instance;
        if (QueryUsable(instance) && !instance->HasFlag(kInstFlagObjectChangePending))
            ++count;
    }
    // Pending changes count under their new object.
    for (CInstance* instance : g_ObjectChanges) {
        if (instance->HasFlag(kInstFlagObjectChangePending) && QueryUsable(instance) &&
            Object_InstanceMatches(instance, target))
            ++count;
    }
    for (CInstance* instance : g_ActivationChanges) {
        if (instance->HasFlag(kInstFlagOnDeactivatedList) && QueryUsable(instance) &&
            Object_InstanceMatches(instance, target))
            ++count;
    }
    return count;
}
