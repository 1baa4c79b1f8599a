#include "engine/world/collision_tree.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>

#include "engine/world/room.h"
#include "engine/world/step_state.h"
#include "engine/world/instance_geometry.h"
#include "engine/runtime/memory_manager.h"
#include "engine/sprites/sprite_table.h"

// ---------------------------------------------------------------------------
// RTree

namespace {

template <typename Rect>
Rect CombineRect(const Rect& a, const Rect& b)
{
    Rect r;
    for (int axis = 0; axis < 2; ++axis) {
        r.min[axis] = std::min(a.min[axis], b.min[axis]);
        r.max[axis] = std::max(a.max[axis], b.max[axis]);
    }
    return r;
}

template <typename Real, typename Rect>
Real RectArea(const Rect& r)
{
    return static_cast<Real>((r.max[0] - r.min[0]) * (r.max[1] - r.min[1]));
}

template <typename Rect>
bool RectsOverlap(const Rect& a, const Rect& b)
{
    for (int axis = 0; axis < 2; ++axis) {
        if (a.min[axis] > b.max[axis] || b.min[axis] > a.max[axis])
            return false;
    }
    return true;
}

// Dissolved nodes of one removal wait here for reinsertion. At most one
// node per level is dissolved, and a tree with at least two entries per
// node cannot be deeper than the bits of a pointer.
constexpr int32_t kMaxReinsert = 64;

}  // namespace

#define RTREE_TEMPLATE template <typename DATATYPE, typename ELEMTYPE, typename ELEMTYPEREAL, int TMAXNODES, int TMINNODES>
#define RTREE_QUAL RTree<DATATYPE, ELEMTYPE, ELEMTYPEREAL, TMAXNODES, TMINNODES>

RTREE_TEMPLATE
RTREE_QUAL::RTree(int32_t blockCapacity) : m_blockCapacity(std::max(blockCapacity, 1))
{
    m_root = AllocNode();
    m_root->level = 0;
}

RTREE_TEMPLATE
RTREE_QUAL::~RTree()
{
    for (int32_t i = 0; i < m_blockCount; ++i)
        Mem_Free(m_blocks[i]);
    Mem_Free(m_blocks);
}

RTREE_TEMPLATE
typename RTREE_QUAL::Node* RTREE_QUAL::AllocNode()
{
    Node* node;
    if (m_freeList != nullptr) {
        node = m_freeList;
        std::memcpy(&m_freeList, static_cast<void*>(node), sizeof(Node*));
    } else {
        if (m_blockCount == 0 || m_usedInNewest == m_blockCapacity) {
            if (m_blockCount == m_blockListCapacity) {
                const int32_t capacity = std::max(8, m_blockListCapacity * 2);
                void* list = KAVO_REALLOC(m_blocks, sizeof(Node*) * static_cast<size_t>(capacity));
                if (list == nullptr)
                    throw std::bad_alloc();
                m_blocks = static_cast<Node**>(list);
                m_blockListCapacity = capacity;
            }
            void* block = KAVO_ALLOC(sizeof(Node) * static_cast<size_t>(m_blockCapacity), true);
            if (block == nullptr)
                throw std::bad_alloc();
            m_blocks[m_blockCount++] = static_cast<Node*>(block);
            m_usedInNewest = 0;
        }
        node = &m_blocks[m_blockCount - 1][m_usedInNewest++];
    }
    node->count = 0;
    node->level = -1;
    ++m_nodesInUse;
    return node;
}

RTREE_TEMPLATE
void RTREE_QUAL::FreeNode(Node* node)
{
    std::memcpy(static_cast<void*>(node), &m_freeList, sizeof(Node*));
    m_freeList = node;
    --m_nodesInUse;
}

RTREE_TEMPLATE
typename RTREE_QUAL::Rect RTREE_QUAL::NodeCover(const Node* node) const
{
    if (node->count == 0)
        return Rect{{0, 0}, {0, 0}};
    Rect cover = node->branch[0].rect;
    for (int32_t i = 1; i < node->count; ++i)
        cover = CombineRect(cover, node->branch[i].rect);
    return cover;
}

RTREE_TEMPLATE
void RTREE_QUAL::Insert(const ELEMTYPE min[2], const ELEMTYPE max[2], const DATATYPE& data)
{
    Branch branch{};
    branch.rect = Rect{{min[0], min[1]}, {max[0], max[1]}};
    branch.child = nullptr;
    branch.data = data;
    InsertRect(branch, 0);
}

RTREE_TEMPLATE
bool RTREE_QUAL::InsertRect(const Branch& branch, int32_t level)
{
    Node* newNode = nullptr;
    if (!InsertRectRec(branch, m_root, &newNode, level))
        return false;
    Node* newRoot = AllocNode();
    newRoot->level = m_root->level + 1;
    Branch left{};
    left.rect = NodeCover(m_root);
    left.child = m_root;
    AddBranch(left, newRoot, nullptr);
    Branch right{};
    right.rect = NodeCover(newNode);
    right.child = newNode;
    AddBranch(right, newRoot, nullptr);
    m_root = newRoot;
    return true;
}

RTREE_TEMPLATE
bool RTREE_QUAL::InsertRectRec(const Branch& branch, Node* node, Node** newNode, int32_t level)
{
    if (node->level > level) {
        const int32_t index = PickBranch(branch.rect, node);
        Node* otherNode = nullptr;
        if (!InsertRectRec(branch, node->branch[index].child, &otherNode, level)) {
            node->branch[index].rect = CombineRect(branch.rect, node->branch[index].rect);
            return false;
        }
        node->branch[index].rect = NodeCover(node->branch[index].child);
        Branch added{};
        added.child = otherNode;
        added.rect = NodeCover(otherNode);
        return AddBranch(added, node, newNode);
    }
    return AddBranch(branch, node, newNode);
}

RTREE_TEMPLATE
bool RTREE_QUAL::AddBranch(const Branch& branch, Node* node, Node** newNode)
{
    if (node->count < TMAXNODES) {
        node->branch[node->count++] = branch;
        return false;
    }
    SplitNode(node, branch, newNode);
    return true;
}

RTREE_TEMPLATE
int32_t RTREE_QUAL::PickBranch(const Rect& rect, const Node* node) const
{
    int32_t best = 0;
    ELEMTYPEREAL bestIncrease = 0;
    ELEMTYPEREAL bestArea = 0;
    for (int32_t i = 0; i < node->count; ++i) {
        const Rect& current = node->branch[i].rect;
        const ELEMTYPEREAL area = RectArea<ELEMTYPEREAL>(current);
        const ELEMTYPEREAL increase = RectArea<ELEMTYPEREAL>(CombineRect(rect, current)) - area;
        if (i == 0 || increase < bestIncrease || (increase == bestIncrease && area < bestArea)) {
            best = i;
            bestIncrease = increase;
            bestArea = area;
        }
    }
    return best;
}

RTREE_TEMPLATE
void RTREE_QUAL::SplitNode(Node* node, const Branch& branch, Node** newNode)
{
    constexpr int32_t kTotal = TMAXNODES + 1;
    constexpr int32_t kGroupLimit = kTotal - TMINNODES;
    Branch buffer[kTotal];
    for (int32_t i = 0; i < TMAXNODES; ++i)
        buffer[i] = node->branch[i];
    buffer[TMAXNODES] = branch;

    ELEMTYPEREAL area[kTotal];
    for (int32_t i = 0; i < kTotal; ++i)
        area[i] = RectArea<ELEMTYPEREAL>(buffer[i].rect);

    // Seeds: the pair that would waste the most area together.
    int32_t seed0 = 0;
    int32_t seed1 = 1;
    bool haveSeeds = false;
    ELEMTYPEREAL worst = 0;
    for (int32_t i = 0; i < kTotal - 1; ++i) {
        for (int32_t j = i + 1; j < kTotal; ++j) {
            const ELEMTYPEREAL waste =
                RectArea<ELEMTYPEREAL>(CombineRect(buffer[i].rect, buffer[j].rect)) - area[i] - area[j];
            if (!haveSeeds || waste > worst) {
                worst = waste;
                seed0 = i;
                seed1 = j;
                haveSeeds = true;
            }
        }
    }

    int32_t group[kTotal];
    std::fill(std::begin(group), std::end(group), -1);
    Rect cover[2];
    ELEMTYPEREAL coverArea[2] = {0, 0};
    int32_t count[2] = {0, 0};
    auto assign = [&](int32_t index, int32_t g) {
        group[index] = g;
        cover[g] = count[g] == 0 ? buffer[index].rect : CombineRect(buffer[index].rect, cover[g]);
        coverArea[g] = RectArea<ELEMTYPEREAL>(cover[g]);
        ++count[g];
    };
    assign(seed0, 0);
    assign(seed1, 1);

    while (count[0] + count[1] < kTotal && count[0] < kGroupLimit && count[1] < kGroupLimit) {
        ELEMTYPEREAL biggestDiff = -1;
        int32_t chosen = -1;
        int32_t chosenGroup = 0;
        for (int32_t i = 0; i < kTotal; ++i) {
            if (group[i] != -1)
                continue;
            const ELEMTYPEREAL growth0 = RectArea<ELEMTYPEREAL>(CombineRect(buffer[i].rect, cover[0])) - coverArea[0];
            const ELEMTYPEREAL growth1 = RectArea<ELEMTYPEREAL>(CombineRect(buffer[i].rect, cover[1])) - coverArea[1];
            ELEMTYPEREAL diff = growth1 - growth0;
            int32_t preferred = 0;
            if (diff < 0) {
                preferred = 1;
                diff = -diff;
            }
            if (chosen == -1 || diff > biggestDiff ||
                (diff == biggestDiff && count[preferred] < count[chosenGroup])) {
                biggestDiff = diff;
                chosen = i;
                chosenGroup = preferred;
            }
        }
        assign(chosen, chosenGroup);
    }
    if (count[0] + count[1] < kTotal) {
        const int32_t rest = count[0] >= kGroupLimit ? 1 : 0;
        for (int32_t i = 0; i < kTotal; ++i) {
            if (group[i] == -1)
                assign(i, rest);
        }
    }

    Node* other = AllocNode();
    other->level = node->level;
    node->count = 0;
    for (int32_t i = 0; i < kTotal; ++i) {
        Node* target = group[i] == 0 ? node : other;
        target->branch[target->count++] = buffer[i];
    }
    *newNode = other;
}

RTREE_TEMPLATE
bool RTREE_QUAL::Remove(const Rect& rect, const DATATYPE& data)
{
    Node* reinsert[kMaxReinsert];
    int32_t reinsertCount = 0;
    if (RemoveRec(rect, data, m_root, reinsert, &reinsertCount))
        return true;
    // The list fills bottom-up as the recursion unwinds; the highest
    // dissolved node goes back first.
    while (reinsertCount > 0) {
        Node* node = reinsert[--reinsertCount];
        for (int32_t i = 0; i < node->count; ++i)
            InsertRect(node->branch[i], node->level);
        FreeNode(node);
    }
    if (m_root->count == 1 && !m_root->IsLeaf()) {
        Node* child = m_root->branch[0].child;
        FreeNode(m_root);
        m_root = child;
    }
    return false;
}

RTREE_TEMPLATE
bool RTREE_QUAL::RemoveRec(const Rect& rect, const DATATYPE& data, Node* node, Node** reinsert, int32_t* reinsertCount)
{
    if (node->IsLeaf()) {
        for (int32_t i = 0; i < node->count; ++i) {
            if (node->branch[i].data == data) {
                node->branch[i] = node->branch[--node->count];
                return false;
            }
        }
        return true;
    }
    for (int32_t i = 0; i < node->count; ++i) {
        if (!RectsOverlap(rect, node->branch[i].rect))
            continue;
        Node* child = node->branch[i].child;
        if (RemoveRec(rect, data, child, reinsert, reinsertCount))
            continue;
        if (child->count >= TMINNODES || *reinsertCount >= kMaxReinsert) {
            node->branch[i].rect = NodeCover(child);
        } else {
            reinsert[(*reinsertCount)++] = child;
            node->branch[i] = node->branch[--node->count];
        }
        return false;
    }
    return true;
}

RTREE_TEMPLATE
bool RTREE_QUAL::SearchNode(const Node* node, const Rect& rect, Callback callback, void* context, int32_t* hits)
{
    if (node->IsLeaf()) {
        for (int32_t i = 0; i < node->count; ++i) {
            if (!RectsOverlap(rect, node->branch[i].rect))
                continue;
            ++*hits;
            if (callback != nullptr && !callback(node->branch[i].data, context))
                return false;
        }
        return true;
    }
    for (int32_t i = 0; i < node->count; ++i) {
        if (RectsOverlap(rect, node->branch[i].rect) &&
            !SearchNode(node->branch[i].child, rect, callback, context, hits))
            return false;
    }
    return true;
}

RTREE_TEMPLATE
int32_t RTREE_QUAL::Search(const ELEMTYPE min[2], const ELEMTYPE max[2], Callback callback, void* context) const
{
    const Rect rect{{min[0], min[1]}, {max[0], max[1]}};
    int32_t hits = 0;
    SearchNode(m_root, rect, callback, context, &hits);
    return hits;
}

template class RTree<CInstance*, float, float, 6, 2>;

#undef RTREE_TEMPLATE
#undef RTREE_QUAL

// ---------------------------------------------------------------------------
// The instance lists

InstanceLinkList::InstanceLinkList(int32_t linkIndex) : m_linkIndex(linkIndex)
{
    m_head.next = &m_head;
    m_head.prev = &m_head;
    m_head.list = this;
}

InstanceListLink* InstanceLinkList::LinkOf(const CInstance* instance) const
{
    return const_cast<InstanceListLink*>(&instance->m_links[m_linkIndex]);
}

CInstance* InstanceLinkList::InstanceOf(const InstanceListLink* link) const
{
    // The links sit at the same place in every instance.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
    const std::size_t offset = offsetof(CInstance, m_links) + sizeof(InstanceListLink) * static_cast<size_t>(m_linkIndex);
#pragma GCC diagnostic pop
    return reinterpret_cast<CInstance*>(reinterpret_cast<char*>(const_cast<InstanceListLink*>(link)) - offset);
}

void InstanceLinkList::PushFront(CInstance* instance)
{
    InstanceListLink* link = LinkOf(instance);
    if (link->list != nullptr)
        static_cast<InstanceLinkList*>(link->list)->Remove(instance);
    link->next = m_head.next;
    link->prev = &m_head;
    m_head.next->prev = link;
    m_head.next = link;
    link->list = this;
}

void InstanceLinkList::Remove(CInstance* instance)
{
    InstanceListLink* link = LinkOf(instance);
    if (link->list != this)
        return;
    link->prev->next = link->next;
    link->next->prev = link->prev;
    link->next = link;
    link->prev = link;
    link->list = nullptr;
}

bool InstanceLinkList::Contains(const CInstance* instance) const { return LinkOf(instance)->list == this; }

CInstance* InstanceLinkList::First() const { return Empty() ? nullptr : InstanceOf(m_head.next); }

CInstance* InstanceLinkList::Next(const CInstance* instance) const
{
    const InstanceListLink* link = LinkOf(instance);
    if (link->list != this || link->next == &m_head)
        return nullptr;
    return InstanceOf(link->next);
}

void InstanceLinkList::Clear()
{
    while (!Empty())
        Remove(InstanceOf(m_head.next));
}

int32_t InstanceLinkList::Count() const
{
    int32_t count = 0;
    for (const InstanceListLink* link = m_head.next; link != &m_head; link = link->next)
        ++count;
    return count;
}

// ---------------------------------------------------------------------------
// The collision tree

CollisionRTree* g_CollisionTree = nullptr;
int64_t g_CollisionPassStamp = 0;
InstanceLinkList g_CollisionDirtyList(kDirtyListLink);
InstanceLinkList g_CollisionEventList(kEventListLink);

namespace {

constexpr int32_t kTreeBlockCapacity = 1024;
constexpr uint32_t kSkipWhenFlushing = kInstFlagDeleted | kInstFlagDeactivated | kInstFlagMarkedForDestroy;

CollisionRTree* Tree()
{
    if (g_CollisionTree == nullptr) {
        void* memory = KAVO_ALLOC(sizeof(CollisionRTree), false);
        if (memory == nullptr)
            throw std::bad_alloc();
        g_CollisionTree = new (memory) CollisionRTree(kTreeBlockCapacity);
    }
    return g_CollisionTree;
}

uint32_t ExclusionMask()
{
    uint32_t mask = kInstFlagDeleted | kInstFlagDeactivated | kInstFlagInCollisionTree | kInstFlagMarkedForDestroy;
    if (Run_IsRollbackActive())
        mask |= kInstFlagManaged;
    return mask;
}

bool TakesPart(const CObject* object) { return object != nullptr && (object->flags & kObjectFlagsTakePart) != 0; }

// Takes the instance's entry out, by its box when that finds it, else by the
// whole tree's cover (a box changed without a refresh).
void RemoveEntry(CollisionRTree* tree, CInstance* instance, const float box[4])
{
    if (tree->Remove(CollisionTree_NormalisedBox(box), instance))
        tree->Remove(tree->NodeCover(tree->Root()), instance);
}

void InsertEntry(CInstance* instance)
{
    const CollisionRTree::Rect rect = CollisionTree_NormalisedBox(instance->i_bbox);
    Tree()->Insert(rect.min, rect.max, instance);
    instance->m_Instflags |= kInstFlagInCollisionTree;
}

// The lazy inclusion's insert: an instance already filed is left alone.
void IncludeInstance(CInstance* instance, uint32_t exclusion, bool needSprite)
{
    if ((instance->m_Instflags & exclusion) != 0)
        return;
    if (needSprite && Sprite_Get(instance->i_maskindex >= 0 ? instance->i_maskindex : instance->i_spriteindex) == nullptr)
        return;
    if (instance->HasFlag(kInstFlagBBoxDirty))
        Compute_BoundingBox(instance, false);
    InsertEntry(instance);
}

void DeleteTree()
{
    if (g_CollisionTree == nullptr)
        return;
    g_CollisionTree->~CollisionRTree();
    Mem_Free(g_CollisionTree);
    g_CollisionTree = nullptr;
}

}  // namespace

CollisionRTree::Rect CollisionTree_NormalisedBox(const float box[4])
{
    CollisionRTree::Rect rect;
    rect.min[0] = std::min(box[BBOX_LEFT], box[BBOX_RIGHT]);
    rect.max[0] = std::max(box[BBOX_LEFT], box[BBOX_RIGHT]);
    rect.min[1] = std::min(box[BBOX_TOP], box[BBOX_BOTTOM]);
    rect.max[1] = std::max(box[BBOX_TOP], box[BBOX_BOTTOM]);
    return rect;
}

bool CollisionTree_SearchNode(const CollisionRTree::Node* node, const CollisionRTree::Rect& rect,
                              CollisionTreeVisit visit, void* context, int32_t* hits)
{
    return CollisionRTree::SearchNode(node, rect, visit, context, hits);
}

int32_t CollisionTree_Search(const CollisionRTree* tree, const float min[2], const float max[2], CollisionTreeVisit visit,
                             void* context)
{
    if (tree == nullptr)
        return 0;
    const CollisionRTree::Rect rect{{min[0], min[1]}, {max[0], max[1]}};
    int32_t hits = 0;
    CollisionTree_SearchNode(tree->Root(), rect, visit, context, &hits);
    return hits;
}

void CollisionTree_AddInstance(CInstance* instance)
{
    Tree();
    Compute_BoundingBox(instance, true);
    CollisionTree_QueueForEvents(instance);
}

void CollisionTree_MarkDirty(CInstance* instance)
{
    // While every instance is tracked, a moved one must be refiled too.
    if (!TakesPart(instance->m_pObject) && !instance->HasFlag(kInstFlagSolid) && !g_KeepAllInCollisionTree)
        return;
    g_CollisionDirtyList.PushFront(instance);
    CollisionTree_QueueForEvents(instance);
}

void CollisionTree_QueueForEvents(CInstance* instance)
{
    const CObject* object = instance->m_pObject;
    if (object != nullptr && (object->flags & kObjectFlagCollisionPair) != 0)
        g_CollisionEventList.PushFront(instance);
}

void CollisionTree_UpdateInstance(CInstance* instance, const float previousBox[4])
{
    const bool inTree = instance->HasFlag(kInstFlagInCollisionTree);
    if (!inTree && (instance->m_Instflags & kSkipWhenFlushing) != 0)
        return;
    const CObject* object = instance->m_pObject;
    if (object == nullptr || (object->flags & kObjectFlagCanCollide) == 0)
        return;
    if (!g_KeepAllInCollisionTree && !TakesPart(object) && !instance->HasFlag(kInstFlagSolid))
        return;
    if (instance->HasFlag(kInstFlagManaged) && Run_IsRollbackActive())
        return;
    CollisionRTree* tree = Tree();
    if (inTree)
        RemoveEntry(tree, instance, previousBox);
    InsertEntry(instance);
}

void CollisionTree_RemoveInstance(CInstance* instance)
{
    if (instance == nullptr)
        return;
    if (g_CollisionTree != nullptr && instance->HasFlag(kInstFlagInCollisionTree))
        RemoveEntry(g_CollisionTree, instance, instance->i_bbox);
    instance->m_Instflags &= ~kInstFlagInCollisionTree;
    g_CollisionDirtyList.Remove(instance);
    g_CollisionEventList.Remove(instance);
}

void CollisionTree_Flush()
{
    while (CInstance* instance = g_CollisionDirtyList.First()) {
        g_CollisionDirtyList.Remove(instance);
        if ((instance->m_Instflags & kSkipWhenFlushing) == 0)
            Compute_BoundingBox(instance, true);
    }
}

void CollisionTree_Delete() { DeleteTree(); }

void CollisionTree_Reset()
{
    DeleteTree();
    Tree();
    g_CollisionDirtyList.Clear();
    g_CollisionEventList.Clear();
}

void CollisionTree_Rebuild(bool clearTracking)
{
    DeleteTree();
    Tree();
    CRoom* room = g_CurrentRoom;
    if (room == nullptr)
        return;
    if (clearTracking) {
        for (int32_t index = 0; index < g_ObjectCount; ++index) {
            if (CObject* object = ObjectType_Find(index))
                object->flags &= ~kObjectFlagInTreeOnDemand;
        }
    }
    const uint32_t exclusion = ExclusionMask();
    for (CInstance* instance = room->m_Active.m_pFirst; instance != nullptr; instance = instance->m_pNext) {
        instance->m_Instflags &= ~kInstFlagInCollisionTree;
        instance->m_Instflags |= kInstFlagBBoxDirty;
        const CObject* object = instance->m_pObject;
        if (TakesPart(object) || instance->HasFlag(kInstFlagSolid)) {
            g_CollisionDirtyList.PushFront(instance);
            CollisionTree_QueueForEvents(instance);
        }
        if ((instance->m_Instflags & exclusion) == 0 && object != nullptr && (object->flags & kObjectFlagCanCollide) != 0)
            Compute_BoundingBox(instance, true);
    }
    for (CInstance* instance = room->m_Deactive.m_pFirst; instance != nullptr; instance = instance->m_pNext)
        instance->m_Instflags &= ~kInstFlagInCollisionTree;
}

CollisionTarget CollisionTree_PrepareTarget(int32_t target)
{
    if (target >= kFirstInstanceId)
        return CollisionTarget::kUseLists;
    const uint32_t exclusion = ExclusionMask();
    if (target == -3) {
        if (g_KeepAllInCollisionTree)
            return CollisionTarget::kUseTree;
        g_KeepAllInCollisionTree = true;
        Tree();
        for (int32_t index = 0; index < g_ObjectCount; ++index) {
            CObject* object = ObjectType_Find(index);
            if (object == nullptr || TakesPart(object))
                continue;
            object->flags |= kObjectFlagInTreeOnDemand;
            for (ObjectInstanceNode* node = object->instances.head; node != nullptr; node = node->next)
                IncludeInstance(node->instance, exclusion, true);
        }
        return CollisionTarget::kUseTree;
    }
    CObject* object = target >= 0 ? ObjectType_Find(target) : nullptr;
    if (object == nullptr)
        return CollisionTarget::kNothing;
    if (Run_IsRollbackActive() && (object->flags & kObjectFlagManaged) != 0)
        return CollisionTarget::kUseLists;
    if (object->allInstances.count == 0)
        return CollisionTarget::kNothing;
    if (object->allInstances.count < Tree()->Root()->level)
        return CollisionTarget::kUseLists;
    if (TakesPart(object) || g_KeepAllInCollisionTree)
        return CollisionTarget::kUseTree;
    object->MarkInstancesInTree();
    for (ObjectInstanceNode* node = object->allInstances.head; node != nullptr; node = node->next)
        IncludeInstance(node->instance, exclusion, false);
    return CollisionTarget::kUseTree;
}
