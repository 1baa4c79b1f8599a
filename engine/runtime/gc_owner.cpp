// The owner stack and the write barrier (declared in gc_owner.h).
#include "engine/runtime/gc_owner.h"

#include <cstdio>
#include <cstdlib>

#include "engine/runtime/gc.h"
#include "engine/runtime/gc_generations.h"
#include "engine/runtime/gc_state.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/object_base.h"

namespace {

KZObjectBase** s_owners = nullptr;
int32_t s_ownerCapacity = 0;
int32_t s_ownerCount = 0;

// The marking-time part of the barrier: queue child when the collection in
// progress would otherwise miss it.
inline bool ChildNeedsQueue(const KZObjectBase* child)
{
    return child->m_gcIndex >= g_GC.low && child->m_gcIndex < g_GC.high &&
           child->m_markEpoch < g_GC.collectionNumber && child->m_generation <= g_GC.depth;
}

}  // namespace

void GC_PushOwner(KZObjectBase* owner)
{
    if (s_ownerCount == s_ownerCapacity) {
        s_ownerCapacity = s_ownerCapacity == 0 ? 1 : s_ownerCapacity * 2;
        Mem_ReallocInPlace(s_owners, sizeof(KZObjectBase*) * static_cast<size_t>(s_ownerCapacity), __FILE__,
                           __LINE__);
    }
    s_owners[s_ownerCount++] = owner;
}

int32_t GC_PopOwners(int32_t n)
{
    s_ownerCount = n >= s_ownerCount ? 0 : s_ownerCount - n;
    return s_ownerCount;
}

KZObjectBase* GC_TopOwner() { return s_ownerCount > 0 ? s_owners[s_ownerCount - 1] : nullptr; }

int32_t GC_OwnerDepth() { return s_ownerCount; }

bool GC_CheckOwnerStackBalanced()
{
    if (s_ownerCount == 0)
        return true;
    std::fprintf(stderr, "owner stack unbalanced at the end of a step: %d entries\n", s_ownerCount);
#ifdef NDEBUG
    const bool fatal = GC_TortureMode();
#else
    const bool fatal = true;
#endif
    if (fatal)
        std::abort();
    return false;
}

void GC_WriteBarrier(KZObjectBase* owner, KZObjectBase* child)
{
    if (owner == nullptr || child == nullptr)
        return;
    bool queued = false;
    const bool marking = g_GC.state == 1;
    if (marking && ChildNeedsQueue(child) &&
        (owner->m_markEpoch == g_GC.collectionNumber || owner->m_gcIndex < g_GC.low || owner->m_gcIndex >= g_GC.high)) {
        child->QueueMark(false);
        queued = true;
    }
    if (child->m_generation >= owner->m_generation)
        return;
    GC_Remember(child, child->m_generation);
    if (marking && !queued && ChildNeedsQueue(child))
        child->QueueMark(false);
    for (int32_t g = child->m_generation + 1; g < owner->m_generation; ++g)
        GC_Remember(owner, g);
}
