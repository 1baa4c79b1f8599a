// A struct with more members than the mark loop reads in one go is scanned a
// slice per step; whatever happens to its member map between the slices
// (members added until the map grows and every entry moves; members just
// behind the scan's position removed, which shifts the entries after them
// back over it), every member still held survives and the ones taken out are
// freed by the next collection.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/runtime/gc_mark.h"
#include "engine/runtime/gc_validate.h"
#include "gc_fixture.h"

namespace {

using SlicedMembersTest = CollectorTest;

enum class Between { Nothing, AddMembers, RemoveMembers };

struct SlicedCase {
    const char* name;
    Between between;
};

std::string MemberName(int32_t i) { return "member" + std::to_string(i); }

void RemoveMember(KZObjectBase* owner, int32_t id)
{
    RValue* removed = SlotHashMap_Remove(owner->MemberMap(), id);
    ASSERT_NE(removed, nullptr);
    RValue_Release(removed);
    SlotValuePool_Return(removed);
}

TEST_F(SlicedMembersTest, MembersChangedBetweenSlicesAreNeitherLostNorKept)
{
    const SlicedCase cases[] = {
        {"nothing between the slices", Between::Nothing},
        {"members added between the slices", Between::AddMembers},
        {"members removed between the slices", Between::RemoveMembers},
    };
    constexpr int32_t kMembers = 1500;
    // Member names whose ids pair up modulo the map's capacity (4096 for
    // 1500 members), so that the map has probe runs to shift.
    for (int32_t i = 0; i < kMembers / 2; ++i)
        Variable_SlotIdForName(MemberName(i).c_str());
    for (int32_t i = 0; i < 4096 - kMembers / 2; ++i)
        Variable_SlotIdForName(("filler" + std::to_string(i)).c_str());
    ASSERT_EQ(Variable_SlotIdForName(MemberName(kMembers / 2).c_str()), Variable_SlotIdForName(MemberName(0).c_str()) + 4096);
    for (const SlicedCase& c : cases) {
        SCOPED_TRACE(c.name);
        KZObjectBase* holder = NewStruct();
        Store(g_GlobalObject, "holder", holder);
        std::vector<CWeakRef*> watches;
        for (int32_t i = 0; i < kMembers; ++i) {
            KZObjectBase* child = NewStruct();
            Store(holder, MemberName(i).c_str(), child);
            watches.push_back(Watch(child));
        }
        ASSERT_GT(holder->MemberMap()->capacity, kGCLargeMapCapacity);
        std::vector<bool> held(watches.size(), true);

        GC_SetTargetFrameTime(0);
        GC_Collect(-1);
        ASSERT_EQ(GC_State(), 1);
        bool sliced = false;
        bool grown = false;
        for (int32_t steps = 0; GC_State() == 1 && steps < 10000; ++steps) {
            const bool part = g_GCPartMap == holder->MemberMap();
            sliced = sliced || part;
            if (part && c.between == Between::AddMembers && !grown) {
                const int32_t capacity = holder->MemberMap()->capacity;
                while (holder->MemberMap()->capacity == capacity) {
                    KZObjectBase* child = NewStruct();
                    Store(holder, MemberName(static_cast<int32_t>(watches.size())).c_str(), child);
                    watches.push_back(Watch(child));
                    held.push_back(true);
                }
                grown = true;
            }
            if (part && c.between == Between::RemoveMembers) {
                const SlotHashMap* map = holder->MemberMap();
                std::vector<int32_t> behind;
                for (int32_t p = std::max(0, GCMark_PartMapNext() - 24); p < GCMark_PartMapNext(); ++p) {
                    if (map->entries[p].hash != 0)
                        behind.push_back(map->entries[p].id);
                }
                for (int32_t id : behind) {
                    const int32_t i = std::stoi(std::string(Variable_NameOfId(id)).substr(6));
                    RemoveMember(holder, id);
                    held[static_cast<size_t>(i)] = false;
                }
            }
            std::string report;
            ASSERT_TRUE(GC_Validate(&report)) << report;
            GC_Collect(-1);
        }
        EXPECT_TRUE(sliced) << "the map was read in one go";
        EXPECT_EQ(GC_State(), 0);
        // A full collection: what was taken out is gone, the rest stays.
        Collect(4);
        for (size_t i = 0; i < watches.size(); ++i)
            EXPECT_EQ(watches[i]->m_target == nullptr, !held[i]) << MemberName(static_cast<int32_t>(i));
        std::string report;
        EXPECT_TRUE(GC_Validate(&report)) << report;
        Store(g_GlobalObject, "holder", nullptr);
        GC_SetTargetFrameTime(100);
        Collect(4);
    }
}

}  // namespace
