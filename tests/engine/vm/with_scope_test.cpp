#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/world/objects.h"
#include "engine/world/room.h"
#include "engine/runner/step.h"
#include "engine/world/instance.h"
#include "engine/world/with_scope.h"
#include "tests/engine/vm/vm_fixture.h"

class WithScopeTest : public VmTest {
protected:
    void SetUp() override
    {
        VmTest::SetUp();
        // Object 1 with child object 2; object 3 has no instances.
        for (int32_t index : {1, 2, 3})
            ObjectTable_Add(std::make_unique<CObject>(index).release());
        ObjectType_Find(2)->parent = ObjectType_Find(1);
        ObjectType_Find(2)->parentIndex = 1;
        m_self = NewInstance(1000);  // runs the statements; of no object
        m_other = NewInstance(1000);
        Run_SetCurrentRoom(&m_room);
    }

    void TearDown() override
    {
        Run_SetCurrentRoom(nullptr);
        g_ObjectChanges.Clear();
        g_ActivationChanges.Clear();
        VmTest::TearDown();
        ObjectTable_Free();
        Instance_ClearIdTable();
        Instance_ForgetPrototype();
    }

    CInstance* NewInstance(int32_t objectIndex)
    {
        CInstance* instance = CInstance_Create(0, 0, ++m_lastId, objectIndex, true);
        Instance_AddToIdTable(instance);
        GC_AddRoot(instance);
        return instance;
    }

    // Runs a with-statement on target as compiled code does; answers the
    // selves of the passes in order.
    std::vector<CInstance*> RunWith(const RValue& target, int32_t* begin)
    {
        CInstance* self = m_self;
        CInstance* other = m_other;
        std::vector<CInstance*> passes;
        WithScope scope;
        *begin = WithScope_Begin(&scope, &self, &other, &target);
        if (*begin > 0) {
            do {
                passes.push_back(self);
                EXPECT_EQ(other, m_self);
            } while (WithScope_Next(&scope, &self));
        }
        WithScope_End(&scope, &self, &other);
        EXPECT_EQ(self, m_self);
        EXPECT_EQ(other, m_other);
        return passes;
    }

    std::vector<CInstance*> RunWith(double target, int32_t* begin) { return RunWith(Real(target), begin); }

    CRoom m_room;
    CInstance* m_self = nullptr;
    CInstance* m_other = nullptr;
    int32_t m_lastId = 100000;
};

TEST_F(WithScopeTest, OneTargetRunsOnce)
{
    CInstance* a = NewInstance(1);
    RValue asValue;
    RValue_InitObject(&asValue, a);
    asValue.flags = 0;
    int32_t begin = 0;
    EXPECT_EQ(RunWith(a->i_id, &begin), std::vector<CInstance*>{a});
    EXPECT_EQ(begin, 1);
    EXPECT_EQ(RunWith(asValue, &begin), std::vector<CInstance*>{a});
    EXPECT_EQ(RunWith(-1, &begin), std::vector<CInstance*>{m_self});
    EXPECT_EQ(RunWith(-6, &begin), std::vector<CInstance*>{m_self});
    EXPECT_EQ(RunWith(-2, &begin), std::vector<CInstance*>{m_other});
    // A destroyed instance is not a target.
    a->m_Instflags |= kInstFlagMarkedForDestroy;
    EXPECT_TRUE(RunWith(a->i_id, &begin).empty());
    EXPECT_EQ(begin, 0);
}

TEST_F(WithScopeTest, ObjectTargetsWalkInstancesAndChildrenLastFirst)
{
    CInstance* a1 = NewInstance(1);
    CInstance* a2 = NewInstance(1);
    CInstance* c1 = NewInstance(2);
    CInstance* gone = NewInstance(1);
    gone->m_Instflags |= kInstFlagDeactivated;
    int32_t begin = 0;
    EXPECT_EQ(RunWith(1, &begin), (std::vector<CInstance*>{c1, a2, a1}));
    EXPECT_EQ(begin, 3);
    EXPECT_EQ(RunWith(2, &begin), std::vector<CInstance*>{c1});
    EXPECT_TRUE(RunWith(3, &begin).empty());
    EXPECT_EQ(begin, 0);
    EXPECT_TRUE(RunWith(50, &begin).empty());
    EXPECT_EQ(begin, 0);

    // A pending object change joins after the object's own list; one already
    // collected moves to the end.
    CInstance* changer = NewInstance(3);
    CInstance_SetObjectIndex(changer, 1);
    CInstance_SetObjectIndex(a1, 2);
    EXPECT_EQ(RunWith(1, &begin), (std::vector<CInstance*>{a1, changer, c1, a2}));
    EXPECT_EQ(WithList_Count(), 0);
}

TEST_F(WithScopeTest, AllWalksTheActiveListLastFirst)
{
    CInstance* r1 = NewInstance(1);
    CInstance* r2 = NewInstance(2);
    CInstance* r3 = NewInstance(3);
    for (CInstance* instance : {r1, r2, r3})
        m_room.m_Active.Append(instance);
    int32_t begin = 0;
    EXPECT_EQ(RunWith(-3, &begin), (std::vector<CInstance*>{r3, r2, r1}));
    EXPECT_EQ(begin, 3);
    r2->m_Instflags |= kInstFlagDeleted;
    EXPECT_EQ(RunWith(-3, &begin), (std::vector<CInstance*>{r3, r1}));
    Run_SetCurrentRoom(nullptr);
    EXPECT_TRUE(RunWith(-3, &begin).empty());
    EXPECT_EQ(begin, 0);
    Run_SetCurrentRoom(&m_room);
    m_room.m_Active = RoomInstanceList{};
}

TEST_F(WithScopeTest, NestedStatementsKeepTheirOwnLists)
{
    CInstance* a1 = NewInstance(1);
    CInstance* a2 = NewInstance(1);
    m_room.m_Active.Append(a1);
    m_room.m_Active.Append(a2);
    CInstance* self = m_self;
    CInstance* other = m_other;
    const RValue outerTarget = Real(1);
    const RValue innerTarget = Real(-3);
    std::vector<std::pair<CInstance*, CInstance*>> passes;  // {outer self, inner self}
    WithScope outer;
    ASSERT_EQ(WithScope_Begin(&outer, &self, &other, &outerTarget), 2);
    do {
        CInstance* outerSelf = self;
        WithScope inner;
        if (WithScope_Begin(&inner, &self, &other, &innerTarget) > 0) {
            do {
                EXPECT_EQ(other, outerSelf);
                passes.emplace_back(outerSelf, self);
            } while (WithScope_Next(&inner, &self));
        }
        WithScope_End(&inner, &self, &other);
        EXPECT_EQ(self, outerSelf);
    } while (WithScope_Next(&outer, &self));
    WithScope_End(&outer, &self, &other);
    EXPECT_EQ(self, m_self);
    const std::vector<std::pair<CInstance*, CInstance*>> expected = {{a2, a2}, {a2, a1}, {a1, a2}, {a1, a1}};
    EXPECT_EQ(passes, expected);
    m_room.m_Active = RoomInstanceList{};
}

TEST_F(WithScopeTest, TargetsThatRunNothing)
{
    RValue pointer;
    pointer.flags = 0;
    pointer.kind = VALUE_PTR;
    pointer.ptr = nullptr;
    RValue nullObject;
    RValue_InitObject(&nullObject, nullptr);
    nullObject.flags = 0;
    struct Case {
        const char* what;
        RValue target;
        int32_t begin;
        bool reports;
    };
    const Case cases[] = {
        {"undefined", Undefined(), -1, false}, {"noone", Real(-4), -1, false},
        {"global", Real(-5), -1, false},       {"-7", Real(-7), -1, false},
        {"-8", Real(-8), 0, false},            {"-9", Real(-9), 0, false},
        {"-100", Real(-100), 0, false},        {"no such instance", Real(123456), 0, false},
        {"pointer", pointer, 0, true},         {"null object", nullObject, 0, true},
    };
    for (const Case& c : cases) {
        Error_ClearLast();
        int32_t begin = 99;
        EXPECT_TRUE(RunWith(c.target, &begin).empty()) << c.what;
        EXPECT_EQ(begin, c.begin) << c.what;
        EXPECT_EQ(std::string(Error_GetLastText()) == "invalid with reference", c.reports) << c.what;
    }
}

TEST_F(WithScopeTest, WithListCountsEachInstanceOnce)
{
    CInstance* a = NewInstance(1);
    CInstance* b = NewInstance(1);
    EXPECT_FALSE(WithList_AppendOnce(a));
    EXPECT_FALSE(WithList_AppendOnce(b));
    EXPECT_TRUE(WithList_AppendOnce(a));
    ASSERT_EQ(WithList_Count(), 2);
    KZObjectBase* drained[2] = {};
    WithList_Drain(drained);
    EXPECT_EQ(drained[0], b);
    EXPECT_EQ(drained[1], a);
    EXPECT_EQ(WithList_Count(), 0);
    EXPECT_EQ(a->m_links[kInstanceWithLink].list, nullptr);
}
