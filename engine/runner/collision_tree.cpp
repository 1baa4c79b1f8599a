#include "engine/runner/collision_tree.h"

#include "engine/runtime/instance.h"

void CollisionTree_MarkDirty(CInstance*) {}

void CollisionTree_RemoveInstance(CInstance* instance)
{
    if (instance != nullptr)
        instance->m_Instflags &= ~kInstFlagInCollisionTree;
}
