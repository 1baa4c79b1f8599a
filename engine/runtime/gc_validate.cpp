#include "engine/runtime/gc_validate.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <typeinfo>

#include "engine/runtime/gc.h"
#include "engine/runtime/gc_generations.h"
#include "engine/runtime/gc_mark.h"
#include "engine/runtime/gc_object_table.h"
#include "engine/runtime/gc_state.h"
#include "engine/runtime/gc_sweep.h"
#include "engine/runtime/global_object.h"
#include "engine/runtime/object_base.h"
#include "engine/runtime/object_hash_set.h"
#include "engine/runtime/object_kinds.h"

namespace {

// A heap broken by one bad store can fault on every object; the first lines
// are the ones that say what happened.
constexpr int32_t kListedFaults = 64;

class FaultReport {
public:
    explicit FaultReport(std::string* out) : m_out(out)
    {
        if (m_out != nullptr)
            m_out->clear();
    }

    void Add(const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        if (m_out != nullptr && m_count < kListedFaults) {
            char line[512];
            va_list args;
            va_start(args, format);
            std::vsnprintf(line, sizeof line, format, args);
            va_end(args);
            m_out->append("  ").append(line).append("\n");
        }
        ++m_count;
    }

    bool Finish()
    {
        if (m_out != nullptr && m_count > 0) {
            char head[96];
            std::snprintf(head, sizeof head, "%d collector fault%s:\n", m_count, m_count == 1 ? "" : "s");
            m_out->insert(0, head);
            if (m_count > kListedFaults)
                m_out->append("  ... and ").append(std::to_string(m_count - kListedFaults)).append(" more\n");
        }
        return m_count == 0;
    }

private:
    std::string* m_out;
    int32_t m_count = 0;
};

struct ObjectText {
    char text[112];
};

// Only for objects known to be in the table: anything else may be freed
// memory and is named by its address alone.
ObjectText Describe(const KZObjectBase* object)
{
    static const char* const kKindNames[] = {"struct",   "instance", "script property", "method",
                                             "property", "array",    "weak reference",  "container"};
    ObjectText out;
    char kind[24];
    if (object->m_kind >= 0 && object->m_kind < static_cast<int32_t>(std::size(kKindNames)))
        std::snprintf(kind, sizeof kind, "%s", kKindNames[object->m_kind]);
    else if (object->m_kind == OBJECT_KIND_PROTOTYPE)
        std::snprintf(kind, sizeof kind, "prototype");
    else
        std::snprintf(kind, sizeof kind, "kind %d", object->m_kind);
    std::snprintf(out.text, sizeof out.text, "%p (%s, generation %d, index %d)", static_cast<const void*>(object),
                  kind, object->m_generation, object->m_gcIndex);
    return out;
}

inline bool GenerationInRange(int32_t generation) { return generation >= 0 && generation < kGCGenerationCount; }

// The table's objects by address, so that a pointer can be tested without
// reading through it.
class LiveSet {
public:
    LiveSet()
    {
        int32_t capacity = 16;
        while (capacity < g_GCObjectTable.count * 2)
            capacity <<= 1;
        ObjectHashSet_Init(&m_set, capacity);
    }
    ~LiveSet() { ObjectHashSet_Destroy(&m_set); }
    LiveSet(const LiveSet&) = delete;
    LiveSet& operator=(const LiveSet&) = delete;

    // False when the object was already in.
    bool Add(KZObjectBase* object)
    {
        if (ObjectHashSet_Contains(&m_set, object))
            return false;
        ObjectHashSet_Insert(&m_set, object, object);
        return true;
    }
    bool Contains(const KZObjectBase* object) const { return ObjectHashSet_Contains(&m_set, object); }

private:
    ObjectHashSet m_set;
};

void CheckTable(const LiveSet& live, FaultReport& faults)
{
    const GCObjectTable& t = g_GCObjectTable;
    int32_t occupied = 0;
    for (int32_t i = 0; i < t.capacity; ++i) {
        const KZObjectBase* object = t.objects[i];
        if (object == nullptr)
            continue;
        ++occupied;
        if (object->m_gcIndex != i)
            faults.Add("%s: sits at table index %d but names another index", Describe(object).text, i);
        const int32_t generation = object->m_generation;
        if (!GenerationInRange(generation)) {
            faults.Add("%s: generation is outside 0..%d", Describe(object).text, kGCGenerationCount - 1);
            continue;
        }
        if (GCObjectTable_GenerationAt(i) != generation)
            faults.Add("%s: the table notes generation %d at its index", Describe(object).text,
                       GCObjectTable_GenerationAt(i));
        if (object->m_numWeakRefs > 0 && !GCObjectTable_UnlinksOnDeath(i))
            faults.Add("%s: has weak references but its slot lacks the unlink bit (a sweep spread over steps "
                       "would leave them pointing at it once it dies)",
                       Describe(object).text);
        if (GCObjectTable_HasPlainPreFree(i) && typeid(*object) == typeid(CWeakRef))
            faults.Add("%s: a weak reference's slot says its PreFree is the base class's (the sweep would "
                       "leave it listed by its target)",
                       Describe(object).text);
        const GCGeneration& g = g_GCGenerations[generation];
        if (i < g.lowIndex || i > g.highIndex)
            faults.Add("%s: index is outside generation %d's range [%d, %d]", Describe(object).text, generation,
                       g.lowIndex, g.highIndex);
    }
    if (occupied != t.count)
        faults.Add("the object table counts %d objects but holds %d", t.count, occupied);

    for (int32_t kind = 0; kind < kObjectKindCount; ++kind) {
        // Bounded by the count, so that a looped list cannot hang the check.
        int32_t left = ObjectFreeList_Count(kind);
        for (const KZObjectBase* object = ObjectFreeList_Head(kind); object != nullptr && left > 0;
             object = object->m_nextFree, --left) {
            if (live.Contains(object))
                faults.Add("%s: is on the free list of kind %d and in the object table", Describe(object).text, kind);
        }
    }
}

void CheckRoots(const LiveSet& live, FaultReport& faults)
{
    for (int32_t generation = 0; generation < kGCGenerationCount; ++generation) {
        ObjectHashSet_ForEach(&g_GCGenerations[generation].remembered, [&](void* key) {
            const auto* object = static_cast<const KZObjectBase*>(key);
            if (!live.Contains(object)) {
                faults.Add("%p: in generation %d's remembered set but not in the object table (freed, or never "
                           "registered)",
                           key, generation);
                return;
            }
            if ((object->m_flags & kObjectFlagRemembered) == 0)
                faults.Add("%s: in generation %d's remembered set without its remembered bit",
                           Describe(object).text, generation);
            if (GenerationInRange(object->m_generation) && generation > object->m_generation)
                faults.Add("%s: in the remembered set of generation %d, above its own (no sweep would remove it)",
                           Describe(object).text, generation);
        });
    }
    const struct {
        const KZObjectBase* object;
        const char* name;
    } roots[] = {{g_GlobalObject, "the global object"}, {g_GCRootContainer, "the root container"}};
    for (const auto& root : roots) {
        if (root.object != nullptr && !live.Contains(root.object))
            faults.Add("%p: %s is not in the object table", static_cast<const void*>(root.object), root.name);
    }
}

// Each reference the collector traces, against the table and the write
// barrier's promise: a collection of any depth from the child's generation
// up to just below the owner's reaches the child from its roots.
void CheckReferences(const LiveSet& live, FaultReport& faults)
{
    const GCObjectTable& t = g_GCObjectTable;
    for (int32_t i = 0; i < t.capacity; ++i) {
        KZObjectBase* owner = t.objects[i];
        // A dead object the sweep in progress has not reached may refer to
        // one it has already freed.
        if (owner == nullptr || GCSweep_AwaitsSweep(i))
            continue;
        const int32_t ownerGeneration = owner->m_generation;
        GCMark_ForEachReference(owner, [&](KZObjectBase* child) {
            if (!live.Contains(child)) {
                faults.Add("%s: refers to %p, which is not in the object table (freed, or never registered)",
                           Describe(owner).text, static_cast<const void*>(child));
                return;
            }
            const int32_t childGeneration = child->m_generation;
            if (!GenerationInRange(ownerGeneration) || !GenerationInRange(childGeneration) ||
                childGeneration >= ownerGeneration)
                return;
            if (!ObjectHashSet_Contains(&g_GCGenerations[childGeneration].remembered, child))
                faults.Add("%s: refers to the younger %s, which is missing from generation %d's remembered set "
                           "(a store without the write barrier)",
                           Describe(owner).text, Describe(child).text, childGeneration);
            for (int32_t g = childGeneration + 1; g < ownerGeneration; ++g) {
                if (!ObjectHashSet_Contains(&g_GCGenerations[g].remembered, owner))
                    faults.Add("%s: refers to the younger %s but is missing from generation %d's remembered set",
                               Describe(owner).text, Describe(child).text, g);
            }
        });
    }
}

void CheckMarks(FaultReport& faults)
{
    const uint32_t number = g_GC.collectionNumber;
    // While marking, bit 4 and the work list belong to the collection.
    const bool betweenCollections = g_GC.state != 1;
    const GCObjectTable& t = g_GCObjectTable;
    for (int32_t i = 0; i < t.capacity; ++i) {
        const KZObjectBase* object = t.objects[i];
        if (object == nullptr)
            continue;
        if (object->m_markEpoch > number)
            faults.Add("%s: marked in collection %u, which has not started (now %u): that collection would "
                       "never trace it",
                       Describe(object).text, object->m_markEpoch, number);
        if (betweenCollections && (object->m_flags & kObjectFlagQueued) != 0)
            faults.Add("%s: queued bit left set between collections: no collection would queue it again",
                       Describe(object).text);
    }
    if (betweenCollections && GCMark_PendingCount() > 0)
        faults.Add("the mark work list holds %d entries between collections", GCMark_PendingCount());
}

}  // namespace

bool GC_Validate(std::string* report)
{
    FaultReport faults(report);
    LiveSet live;
    const GCObjectTable& t = g_GCObjectTable;
    for (int32_t i = 0; i < t.capacity; ++i) {
        if (KZObjectBase* object = t.objects[i]; object != nullptr && !live.Add(object))
            faults.Add("%p: in the object table more than once (again at index %d)", static_cast<void*>(object), i);
    }
    CheckTable(live, faults);
    CheckRoots(live, faults);
    CheckReferences(live, faults);
    CheckMarks(faults);
    return faults.Finish();
}

void GC_ValidateOrAbort(const char* where)
{
    std::string report;
    if (GC_Validate(&report))
        return;
    std::fprintf(stderr, "collector state broken at %s:\n%s", where != nullptr ? where : "?", report.c_str());
    std::fflush(stderr);
    std::abort();
}

bool GC_ValidationEnabled() { return GC_TortureMode(); }
