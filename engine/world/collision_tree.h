// The collision tree: one R-tree over the bounding boxes of the instances
// that take part in collisions (for the whole game, not per room), the dirty
// list of instances whose boxes must be recomputed before collision work, the
// event list of instances whose collision events are due in the next pass,
// the lazy inclusion of objects that a query names, and the rebuild after a
// room change or a mass removal.
// Invariant: instance flag bit 15 is set exactly while the instance is filed
// in the tree, under its normalised box. An instance's dirty-list and
// event-list links (m_links[0], m_links[1]) point at themselves while it is
// on neither list, so unlinking is always safe. The tree's nodes hold at most
// 6 entries and, except the root, at least 2.
// Main thread only. May call: instances, objects, the room's lists, the
// geometry layer (Compute_BoundingBox), the memory manager.
#pragma once

#include <cstdint>

#include "engine/world/objects.h"
#include "engine/world/instance.h"

// The object bit "can collide" (on for every new object).
constexpr uint32_t kObjectFlagCanCollide = kObjectFlagReserved;
// An object takes part in collisions when it has collision events or is
// tracked.
constexpr uint32_t kObjectFlagsTakePart = kObjectFlagCollisionPair | kObjectFlagInTreeOnDemand;

// A two-dimensional R-tree (Guttman, quadratic split) whose nodes come from
// blocks of a fixed number of nodes with a free list; blocks are released
// only with the tree. Instantiated for the collision tree only.
template <typename DATATYPE, typename ELEMTYPE, typename ELEMTYPEREAL, int TMAXNODES, int TMINNODES>
class RTree {
public:
    static_assert(TMAXNODES > TMINNODES && TMINNODES > 0);
    static constexpr int kMaxNodes = TMAXNODES;
    static constexpr int kMinNodes = TMINNODES;

    struct Rect {
        ELEMTYPE min[2];
        ELEMTYPE max[2];
    };
    struct Node;
    struct Branch {
        Rect rect;
        Node* child;    // inner nodes
        DATATYPE data;  // leaves
    };
    struct Node {
        int32_t count;
        int32_t level;  // 0 = leaf; -1 until placed
        Branch branch[TMAXNODES];
        bool IsLeaf() const { return level == 0; }
    };
    // Returns false to stop the search.
    using Callback = bool (*)(DATATYPE data, void* context);

    explicit RTree(int32_t blockCapacity);
    virtual ~RTree();
    RTree(const RTree&) = delete;
    RTree& operator=(const RTree&) = delete;

    void Insert(const ELEMTYPE min[2], const ELEMTYPE max[2], const DATATYPE& data);
    // True when no entry held data under rectangles overlapping rect (the
    // tree is then unchanged).
    bool Remove(const Rect& rect, const DATATYPE& data);
    // The number of overlapping leaf entries visited; a callback that returns
    // false ends the search (that entry is counted).
    int32_t Search(const ELEMTYPE min[2], const ELEMTYPE max[2], Callback callback, void* context) const;
    // Recursive step of Search: false once the callback stopped the search.
    static bool SearchNode(const Node* node, const Rect& rect, Callback callback, void* context, int32_t* hits);

    Rect NodeCover(const Node* node) const;
    const Node* Root() const { return m_root; }
    // Nodes handed out and not returned, and blocks allocated (for tests).
    int32_t NodesInUse() const { return m_nodesInUse; }
    int32_t BlockCount() const { return m_blockCount; }

private:
    Node* AllocNode();
    void FreeNode(Node* node);
    bool InsertRect(const Branch& branch, int32_t level);
    bool InsertRectRec(const Branch& branch, Node* node, Node** newNode, int32_t level);
    bool AddBranch(const Branch& branch, Node* node, Node** newNode);
    void SplitNode(Node* node, const Branch& branch, Node** newNode);
    int32_t PickBranch(const Rect& rect, const Node* node) const;
    bool RemoveRec(const Rect& rect, const DATATYPE& data, Node* node, Node** reinsert, int32_t* reinsertCount);

    Node** m_blocks = nullptr;  // the block list (memory manager)
    int32_t m_blockCount = 0;
    int32_t m_blockListCapacity = 0;
    int32_t m_blockCapacity;
    int32_t m_usedInNewest = 0;
    Node* m_freeList = nullptr;
    int32_t m_nodesInUse = 0;
    Node* m_root = nullptr;
};

using CollisionRTree = RTree<CInstance*, float, float, 6, 2>;
using CollisionTreeVisit = bool (*)(CInstance* instance, void* context);

// The one tree, or null (before first use, or while a mass removal rebuilds).
extern CollisionRTree* g_CollisionTree;
// The pass stamp of the collision event pass.
extern int64_t g_CollisionPassStamp;

// Visits the leaf entries of tree whose rectangles overlap (min, max), edges
// included; a null tree has none. Returns the number of entries counted.
int32_t CollisionTree_Search(const CollisionRTree* tree, const float min[2], const float max[2], CollisionTreeVisit visit,
                             void* context);
bool CollisionTree_SearchNode(const CollisionRTree::Node* node, const CollisionRTree::Rect& rect,
                              CollisionTreeVisit visit, void* context, int32_t* hits);
// The instance's box as a tree rectangle (min <= max on both axes).
CollisionRTree::Rect CollisionTree_NormalisedBox(const float box[4]);

// Creates the tree when missing, recomputes the box with tree update and
// queues the instance for events.
void CollisionTree_AddInstance(CInstance* instance);
// Queues an instance whose position, box, mask, object or solidity changed
// for the box update before collision work (only when it takes part or is
// solid), and for events.
void CollisionTree_MarkDirty(CInstance* instance);
void CollisionTree_QueueForEvents(CInstance* instance);
// Re-files the instance after Compute_BoundingBox made its new box.
void CollisionTree_UpdateInstance(CInstance* instance, const float previousBox[4]);
// Takes the instance out of the tree (when bit 15 is set), clears bit 15 and
// takes it off the dirty and event lists.
void CollisionTree_RemoveInstance(CInstance* instance);
// Recomputes the boxes of the dirty list and empties it.
void CollisionTree_Flush();
// An empty tree and empty lists (room end, game end).
void CollisionTree_Reset();
// A new tree from the current room's active list.
void CollisionTree_Rebuild(bool clearTracking);
// Deletes the tree (a mass removal rebuilds it afterwards).
void CollisionTree_Delete();

// What a query over a target should walk.
enum class CollisionTarget : int32_t { kUseTree, kUseLists, kNothing };
// Prepares target (-3 all, an object index, an instance id) for a query,
// putting a named object's instances in the tree on first use.
CollisionTarget CollisionTree_PrepareTarget(int32_t target);

// An intrusive list of instances through one of their links (m_links[i]);
// members are pushed at the head. Removing an instance that is not listed
// does nothing.
class InstanceLinkList {
public:
    explicit InstanceLinkList(int32_t linkIndex);
    ~InstanceLinkList() = default;
    InstanceLinkList(const InstanceLinkList&) = delete;
    InstanceLinkList& operator=(const InstanceLinkList&) = delete;

    // Moves the instance to the head (unlinking it first when listed).
    void PushFront(CInstance* instance);
    void Remove(CInstance* instance);
    bool Contains(const CInstance* instance) const;
    bool Empty() const { return m_head.next == &m_head; }
    CInstance* First() const;
    // The member after instance, or null.
    CInstance* Next(const CInstance* instance) const;
    // Unlinks every member (each member's link points at itself again).
    void Clear();
    int32_t Count() const;

private:
    InstanceListLink* LinkOf(const CInstance* instance) const;
    CInstance* InstanceOf(const InstanceListLink* link) const;

    InstanceListLink m_head;
    int32_t m_linkIndex;
};

constexpr int32_t kDirtyListLink = 0;
constexpr int32_t kEventListLink = 1;
extern InstanceLinkList g_CollisionDirtyList;
extern InstanceLinkList g_CollisionEventList;
