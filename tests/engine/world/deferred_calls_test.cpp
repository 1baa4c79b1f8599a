// The step's asynchronous phase as instances see it: completions become
// events in list order, each with its own async_load map; the deferred
// calls run first, in queue order, with the global object as self and
// other; a call queued while the queue drains waits for the next step; a
// queued struct outlives a full collection.
#include "engine/world/deferred_calls.h"

#include <string>
#include <vector>

#include "engine/ds/ds_map.h"
#include "engine/ds/ds_destroy_all.h"
#include "engine/ds/ds_tables.h"
#include "engine/runtime/gc.h"
#include "engine/world/async_events.h"
#include "tests/engine/runner/event_fixture.h"

namespace {

class AsyncPhaseTest : public EventTest {
protected:
    void SetUp() override
    {
        EventTest::SetUp();
        s_self = this;
        BuiltinFunction_Register("test_deferred", Deferred, -1);
        m_deferred = BuiltinFunction_FindIndex("test_deferred");
        AddObject(0);
        AddEvent(0, EVENT_OTHER, 70, [this](CInstance*, CInstance*) {
            m_calls.push_back("event map " + std::to_string(g_AsyncLoadMap));
        });
        Prepare();
    }
    void TearDown() override
    {
        DeferredCall_Clear();
        AsyncEvent_Reset();
        DS_DestroyAll();
        s_self = nullptr;
        EventTest::TearDown();
    }

    void Queue(double tag)
    {
        RValue callable = Real(m_deferred);
        RValue argument = Real(tag);
        DeferredCall_Queue(&callable, &argument);
    }

    static void Deferred(RValue*, CInstance* self, CInstance* other, int32_t argc, RValue* args)
    {
        AsyncPhaseTest* t = s_self;
        if (argc > 0 && RValue_GetKind(&args[0]) == VALUE_OBJECT) {
            const RValue* x = KZObjectBase_FindMember(args[0].obj, "payload");
            t->m_calls.push_back("struct payload " + std::to_string(x != nullptr ? x->real : -1.0));
            return;
        }
        const int32_t tag = argc > 0 ? static_cast<int32_t>(RValue_AsReal(&args[0])) : -1;
        const bool global = self == reinterpret_cast<CInstance*>(g_GlobalObject) && other == self;
        t->m_calls.push_back("call " + std::to_string(tag) + (global ? " global" : " not global"));
        if (tag == 2)
            t->Queue(9);
    }

    static inline AsyncPhaseTest* s_self = nullptr;
    int32_t m_deferred = -1;
    std::vector<std::string> m_calls;
};

TEST_F(AsyncPhaseTest, TwoCompletionsInOneStepAreTwoEventsInListOrder)
{
    NewInstance(0);
    const int32_t first = DsMap_CreateFromPairs(0, nullptr);
    const int32_t second = DsMap_CreateFromPairs(0, nullptr);
    AsyncEvent_Post(first, 70);
    AsyncEvent_Post(second, 70);
    Run_DispatchHttpResults();
    EXPECT_EQ(m_calls, (std::vector<std::string>{"event map " + std::to_string(first),
                                                 "event map " + std::to_string(second)}));
    EXPECT_EQ(TakeLog().size(), 2u);
    EXPECT_EQ(g_AsyncLoadMap, -1);
}

TEST_F(AsyncPhaseTest, DeferredCallsRunFirstInQueueOrderWithTheGlobalObject)
{
    NewInstance(0);
    AsyncEvent_Post(DsMap_CreateFromPairs(0, nullptr), 70);
    Queue(1);
    Queue(2);
    Queue(3);
    Run_DispatchHttpResults();
    ASSERT_EQ(m_calls.size(), 4u);
    EXPECT_EQ(m_calls[0], "call 1 global");
    EXPECT_EQ(m_calls[1], "call 2 global");
    EXPECT_EQ(m_calls[2], "call 3 global");
    EXPECT_EQ(m_calls[3].rfind("event map", 0), 0u) << "the calls come before the request walk";
    EXPECT_EQ(DeferredCall_Count(), 1) << "queued while draining: waits";
    m_calls.clear();
    Run_DispatchHttpResults();
    EXPECT_EQ(m_calls, (std::vector<std::string>{"call 9 global"}));
    EXPECT_EQ(DeferredCall_Count(), 0);
}

TEST_F(AsyncPhaseTest, AQueuedStructOutlivesACollection)
{
    RValue callable = Real(m_deferred);
    RValue argument;
    argument.flags = 0;
    KZObjectBase* object = NewStruct();
    RValue* x = KZObjectBase_GetOrAddMember(object, "payload");
    ASSERT_NE(x, nullptr);
    RValue_InitReal(x, 5.0);
    RValue_InitObject(&argument, object);
    DeferredCall_Queue(&callable, &argument);
    GC_CollectAll();
    Run_DispatchHttpResults();
    EXPECT_EQ(m_calls, (std::vector<std::string>{"struct payload 5.000000"}));
}

} // namespace
