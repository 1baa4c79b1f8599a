// The asynchronous request list walked once per step: completion order,
// the maps destroyed after their events, event numbers below 60, inactive
// records, and records added during a walk waiting for the next step.
#include "engine/world/async_events.h"

#include <string>
#include <vector>

#include "engine/ds/ds_map.h"
#include "engine/runtime/builtin_variables.h"
#include "tests/engine/ds/ds_fixture.h"

namespace {

std::vector<std::string>* g_Log = nullptr;

struct Probe {
    std::string name;
    int32_t number;
    int32_t map = -1;
    bool repost = false;
};

int32_t ProcessProbe(HTTP_REQ_CONTEXT*, void* user, int32_t* mapIndex)
{
    Probe* probe = static_cast<Probe*>(user);
    g_Log->push_back("process " + probe->name + " async_load " + std::to_string(g_AsyncLoadMap));
    *mapIndex = probe->map;
    if (probe->repost)
        AsyncEvent_Post(DsMap_CreateFromPairs(0, nullptr), 70);
    return probe->number;
}

void CleanupProbe(HTTP_REQ_CONTEXT* record) { g_Log->push_back("cleanup " + static_cast<Probe*>(record->user)->name); }

class AsyncEventTest : public DsTest {
protected:
    std::vector<std::string> log;
    void SetUp() override
    {
        DsTest::SetUp();
        g_Log = &log;
    }
    void TearDown() override
    {
        AsyncEvent_Reset();
        g_Log = nullptr;
        DsTest::TearDown();
    }
    // A record in the list, finished unless said otherwise.
    HTTP_REQ_CONTEXT* Add(Probe* probe, int32_t status = kHttpFinished)
    {
        HTTP_REQ_CONTEXT* record =
            std::make_unique<HTTP_REQ_CONTEXT>(nullptr, 0, &ProcessProbe, &CleanupProbe, probe, true).release();
        record->status = status;
        return record;
    }
};

TEST_F(AsyncEventTest, PostsCompleteInOrderAndTheirMapsAreDestroyed)
{
    const int32_t first = DsMap_CreateFromPairs(0, nullptr);
    const int32_t second = DsMap_CreateFromPairs(0, nullptr);
    AsyncEvent_Post(first, 70);
    AsyncEvent_Post(second, 70);
    EXPECT_EQ(HttpReq_Count(), 2);
    AsyncEvent_DeliverPosted();
    EXPECT_EQ(HttpReq_Count(), 0);
    EXPECT_EQ(DsMap_Get(first), nullptr);
    EXPECT_EQ(DsMap_Get(second), nullptr);
    EXPECT_EQ(g_AsyncLoadMap, -1);
}

TEST_F(AsyncEventTest, RecordsCompleteInListOrderEvenBelowSixty)
{
    Probe a{"a", 59, DsMap_CreateFromPairs(0, nullptr)};
    Probe b{"b", 75};
    Add(&a);
    Add(&b);
    AsyncEvent_DeliverPosted();
    EXPECT_EQ(log, (std::vector<std::string>{"process a async_load -1", "cleanup a", "process b async_load -1",
                                             "cleanup b"}));
    EXPECT_EQ(DsMap_Get(a.map), nullptr);
}

TEST_F(AsyncEventTest, InactiveAndUnfinishedRecordsStay)
{
    Probe idle{"idle", 70};
    Probe waiting{"waiting", 70};
    HTTP_REQ_CONTEXT* inactive = Add(&idle);
    inactive->active = 0;
    HTTP_REQ_CONTEXT* sending = Add(&waiting, kHttpSending);
    AsyncEvent_DeliverPosted();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(HttpReq_Count(), 2);
    EXPECT_EQ(inactive->id + 1, sending->id);
    sending->status = kHttpFinished;
    AsyncEvent_DeliverPosted();
    EXPECT_EQ(HttpReq_Count(), 1);
    HttpReq_Remove(inactive);
    EXPECT_EQ(HttpReq_Count(), 0);
}

TEST_F(AsyncEventTest, RecordsAddedDuringTheWalkWaitForTheNextStep)
{
    Probe poster{"poster", 70};
    poster.repost = true;
    Add(&poster);
    AsyncEvent_DeliverPosted();
    EXPECT_EQ(HttpReq_Count(), 1);
    AsyncEvent_DeliverPosted();
    EXPECT_EQ(HttpReq_Count(), 0);
}

TEST_F(AsyncEventTest, ReceivingRecordsReportProgressEachStep)
{
    Probe download{"download", 62};
    HTTP_REQ_CONTEXT* record = Add(&download, kHttpReceiving);
    record->received = 10;
    AsyncEvent_DeliverPosted();
    AsyncEvent_DeliverPosted();
    EXPECT_EQ(HttpReq_Count(), 1);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(g_AsyncLoadMap, -1);
    HttpReq_Remove(record);
}

} // namespace
