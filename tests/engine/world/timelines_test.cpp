// Timelines loaded from writer-built TMLN chunks and run by the step's
// timelines phase: which moment runs in which frame at speed 1 and -1,
// looping, a moment that sets the position, moments that delete their
// timeline or clear moments while the phase runs them (clean under ASan),
// the table's indices after deletes and adds, run-time script moments, and
// the load errors of broken chunks.
#include "engine/world/timelines.h"

#include <cstring>
#include <string>
#include <vector>

#include "engine/datafile/data_block.h"
#include "engine/world/time_sources.h"
#include "tests/engine/runner/event_fixture.h"
#include "tests/engine/world/time_source_fixture.h"
#include "tools/datafile/data_file_writer.h"

namespace {

class TimeLineTest : public EventTest {
protected:
    void SetUp() override
    {
        EventTest::SetUp();
        s_self = this;
        m_momentCode = AddCode("vsl_Timeline_moment", Moment);
        m_savedConsole = DebugConsole;
        DebugConsole = &m_console;
        AddObject(0);
        Prepare();
    }
    void TearDown() override
    {
        TimeLine_FreeAll();
        DebugConsole = m_savedConsole;
        s_self = nullptr;
        EventTest::TearDown();
    }

    // The file bytes of a game whose timelines are given; moments run
    // vsl_Timeline_moment.
    static std::vector<uint8_t> Write(const std::vector<std::optional<TimelineEntry>>& timelines)
    {
        GameDescription game;
        game.code.resize(2);
        game.code[0].name = "vsl_Object_test_Event_0";
        game.code[1].name = "vsl_Timeline_moment";
        game.timelines = timelines;
        return DataFile_Write(game, 17);
    }
    static TimelineEntry Line(const char* name, std::vector<int32_t> steps)
    {
        TimelineEntry line{name, {}};
        for (int32_t step : steps)
            line.moments.push_back({step, "vsl_Timeline_moment"});
        return line;
    }
    static size_t Payload(const std::vector<uint8_t>& bytes, uint32_t* size)
    {
        for (size_t at = 8; at + 8 <= bytes.size();) {
            uint32_t chunkSize = 0;
            std::memcpy(&chunkSize, &bytes[at + 4], 4);
            if (std::memcmp(&bytes[at], "TMLN", 4) == 0) {
                *size = chunkSize;
                return at + 8;
            }
            at += 8 + chunkSize;
        }
        return 0;
    }
    static bool Load(const std::vector<uint8_t>& bytes)
    {
        uint32_t size = 0;
        const size_t payload = Payload(bytes, &size);
        return payload != 0 && TMLN_Load(DataBlock(bytes.data(), bytes.size()), payload, size);
    }

    // An instance running timeline 0 from the position at the speed.
    CInstance* Runner(float position, float speed, bool loop)
    {
        CInstance* instance = NewInstance(0);
        CInstance_SetTimelineIndex(instance, 0);
        CInstance_SetTimelinePosition(instance, position);
        CInstance_SetTimelinePrevPosition(instance, position);
        CInstance_SetTimelineSpeed(instance, speed);
        instance->m_Instflags |= kInstFlagTimelineRunning | (loop ? kInstFlagTimelineLoop : 0u);
        return instance;
    }

    // Frames 1..n; the log names "frame:step" for each moment run.
    std::vector<std::string> RunFrames(int32_t frames)
    {
        for (m_frame = 1; m_frame <= frames; ++m_frame)
            TimeLine_RunPhase();
        return std::exchange(m_moments, {});
    }

    static void Moment(CInstance* self, CInstance*)
    {
        TimeLineTest* t = s_self;
        t->m_moments.push_back(std::to_string(t->m_frame) + ":" + std::to_string(g_EventNumber));
        EXPECT_EQ(g_EventType, EVENT_TIMELINE_MOMENT);
        t->m_lastSelf = self;
        auto found = t->m_onMoment.find(g_EventNumber);
        if (found != t->m_onMoment.end())
            found->second(self);
    }

    static inline TimeLineTest* s_self = nullptr;
    int32_t m_momentCode = -1;
    int32_t m_frame = 0;
    std::vector<std::string> m_moments;
    std::map<int32_t, std::function<void(CInstance*)>> m_onMoment;
    CInstance* m_lastSelf = nullptr;
    CapturingConsole m_console;
    tagIConsole* m_savedConsole = nullptr;
};

struct RunCase {
    const char* name;
    float start;
    float speed;
    bool loop;
    int32_t frames;
    std::vector<std::string> expected;
};

TEST_F(TimeLineTest, MomentsRunInTheFramesThePositionPasses)
{
    const RunCase cases[] = {
        {"forward", 0, 1, false, 30, {"1:0", "11:10", "21:20"}},
        {"forward, looping", 0, 1, true, 23, {"1:0", "11:10", "21:20", "22:0"}},
        {"backward", 20, -1, false, 30, {"1:20", "11:10", "21:0"}},
        {"backward, looping", 20, -1, true, 23, {"1:20", "11:10", "21:0", "22:20"}},
        {"fast forward", 0, 15, false, 3, {"1:0", "1:10", "2:20"}},
    };
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Load(Write({Line("tlWave", {0, 10, 20})})));
        CInstance* instance = Runner(c.start, c.speed, c.loop);
        EXPECT_EQ(RunFrames(c.frames), c.expected);
        EXPECT_EQ(m_lastSelf, instance);
        instance->m_Instflags &= ~kInstFlagTimelineRunning;
    }
}

TEST_F(TimeLineTest, LoopingWrapsThePosition)
{
    ASSERT_TRUE(Load(Write({Line("tlWave", {0, 10, 20})})));
    CInstance* forward = Runner(20, 1, true);
    TimeLine_RunPhase();
    EXPECT_EQ(CInstance_GetTimelinePosition(forward), 0.0f) << "21 is past the last moment";
    forward->m_Instflags &= ~kInstFlagTimelineRunning;
    CInstance* backward = Runner(0, -1, true);
    TimeLine_RunPhase();
    EXPECT_EQ(CInstance_GetTimelinePosition(backward), 20.0f);
}

TEST_F(TimeLineTest, AMomentThatSetsThePositionKeepsIt)
{
    ASSERT_TRUE(Load(Write({Line("tlWave", {0, 10, 20})})));
    CInstance* instance = Runner(10, 1, false);
    m_onMoment[10] = [](CInstance* self) { CInstance_SetTimelinePosition(self, 15.0f); };
    TimeLine_RunPhase();
    EXPECT_EQ(CInstance_GetTimelinePosition(instance), 15.0f);
    EXPECT_EQ(instance->pPath->i_timelineprevposition, 10.0f);
}

TEST_F(TimeLineTest, AMomentDeletingItsTimelineEndsTheRun)
{
    ASSERT_TRUE(Load(Write({Line("tlA", {0, 10, 20}), Line("tlB", {0, 10, 20})})));
    Runner(0, 30, false);
    m_onMoment[0] = [](CInstance*) { EXPECT_TRUE(TimeLine_Delete(0)); };
    EXPECT_EQ(RunFrames(1), (std::vector<std::string>{"1:0"}))
        << "timeline 1 moved into slot 0 is not the one that ran";
    EXPECT_STREQ(TimeLine_GetName(0), "tlB");
    EXPECT_FALSE(TimeLine_Exists(1));
}

TEST_F(TimeLineTest, MomentsClearedOrAddedWhileTheyRun)
{
    struct Case {
        const char* name;
        std::function<void()> atZero;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"clears the next", [] { TimeLine_Get(0)->ClearMoment(10); }, {"1:0", "1:20"}},
        {"clears itself", [] { TimeLine_Get(0)->ClearMoment(0); }, {"1:0", "1:10", "1:20"}},
        {"clears every moment", [] { TimeLine_Get(0)->Clear(); }, {"1:0"}},
        {"frees the table", [] { TimeLine_FreeAll(); }, {"1:0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Load(Write({Line("tlWave", {0, 10, 20})})));
        CInstance* instance = Runner(0, 30, false);
        m_onMoment[0] = [&c](CInstance*) { c.atZero(); };
        EXPECT_EQ(RunFrames(1), c.expected);
        instance->m_Instflags &= ~kInstFlagTimelineRunning;
    }
}

TEST_F(TimeLineTest, TheRunningEventIsRestoredWhenAMomentThrows)
{
    ASSERT_TRUE(Load(Write({Line("tlWave", {0})})));
    CInstance* instance = Runner(0, 1, false);
    const CurrentEvent before = Event_GetCurrent();
    m_onMoment[0] = [](CInstance*) { throw std::runtime_error("script error"); };
    EXPECT_THROW(TimeLine_RunPhase(), std::runtime_error);
    const CurrentEvent after = Event_GetCurrent();
    EXPECT_EQ(after.type, before.type);
    EXPECT_EQ(after.number, before.number);
    EXPECT_EQ(after.objectIndex, before.objectIndex);
    m_onMoment.clear();
    TimeLine_Delete(0);  // nothing retired is left to free
    EXPECT_FALSE(TimeLine_Exists(0));
    instance->m_Instflags &= ~kInstFlagTimelineRunning;
}

TEST_F(TimeLineTest, DeletesMoveLaterTimelinesAndAddsAppend)
{
    ASSERT_TRUE(Load(Write({Line("a", {1}), Line("b", {2}), Line("c", {3}), Line("d", {4})})));
    EXPECT_TRUE(TimeLine_Delete(1));
    EXPECT_FALSE(TimeLine_Delete(1 + 3));
    EXPECT_EQ(TimeLine_GetCount(), 4);
    EXPECT_STREQ(TimeLine_GetName(1), "c");
    EXPECT_STREQ(TimeLine_GetName(2), "d");
    EXPECT_EQ(TimeLine_Get(2)->GetMomentTime(0), 4);
    EXPECT_STREQ(TimeLine_GetName(3), "<undefined>");
    EXPECT_EQ(TimeLine_CountExisting(), 3);
    EXPECT_EQ(TimeLine_FindByName("d"), 2);
    EXPECT_EQ(TimeLine_FindByName("b"), -1);
    EXPECT_EQ(TimeLine_Add(), 4);
    EXPECT_STREQ(TimeLine_GetName(4), "__newtimeline4");
    EXPECT_TRUE(TimeLine_Delete(4));
    EXPECT_EQ(TimeLine_Add(), 5) << "one past the emptied last slot";
    std::vector<int32_t> existing;
    TimeLine_ListExisting(&existing);
    EXPECT_EQ(existing, (std::vector<int32_t>{0, 1, 2, 5}));
}

TEST_F(TimeLineTest, EmptySlotsAndNamelessTimelines)
{
    ASSERT_TRUE(Load(Write({std::nullopt, TimelineEntry{"", {}}})));
    EXPECT_EQ(TimeLine_GetCount(), 2);
    EXPECT_FALSE(TimeLine_Exists(0));
    EXPECT_STREQ(TimeLine_GetName(1), "");
    EXPECT_EQ(TimeLine_Get(1)->GetMomentCount(), 0);
}

TEST_F(TimeLineTest, ScriptMomentsInsertInOrderAndReplaceCode)
{
    ASSERT_TRUE(Load(Write({Line("tlWave", {0, 20})})));
    CTimeLine* line = TimeLine_Get(0);
    line->AddMomentScript(10, 4);
    line->AddMomentScript(20, 5);  // a moment exists: nothing
    EXPECT_EQ(line->GetMomentCount(), 3);
    EXPECT_EQ(line->GetMomentTime(1), 10);
    EXPECT_EQ(line->GetMomentHandler(1)->scriptIndex, 4);
    EXPECT_FALSE(line->GetMomentHandler(2)->IsScript());
    line->SetMomentScript(20, 6);
    EXPECT_EQ(line->GetMomentHandler(2)->scriptIndex, 6);
    EXPECT_EQ(line->FirstAtOrAfter(10.5), 2);
    EXPECT_EQ(line->FirstAtOrAfter(21), 3);
    EXPECT_EQ(line->LastAtOrBefore(-1), -1);
    EXPECT_EQ(line->LastAtOrBefore(19.5), 1);
    EXPECT_EQ(line->GetMomentHandler(3), nullptr);
}

TEST_F(TimeLineTest, PreparationVisitsEveryMoment)
{
    ASSERT_TRUE(Load(Write({Line("a", {3}), std::nullopt, Line("c", {5, 7})})));
    EXPECT_TRUE(TimeLine_Prepare());
    const CurrentEvent current = Event_GetCurrent();
    EXPECT_EQ(current.type, EVENT_TIMELINE_MOMENT);
    EXPECT_EQ(current.number, 7);
    EXPECT_EQ(current.objectIndex, 2);
    Event_ResetState();
}

struct Corruption {
    const char* name;
    int32_t timeline;  // -1: the count; else the record's field
    size_t field;      // all ones: the table entry itself
    uint32_t value;
    const char* message;
};

TEST_F(TimeLineTest, BrokenChunksAreLoadErrorsNamingChunkAndOffset)
{
    const std::vector<uint8_t> good = Write({Line("tlWave", {0, 10})});
    uint32_t size = 0;
    const size_t payload = Payload(good, &size);
    ASSERT_NE(payload, 0u);
    uint32_t record = 0;
    std::memcpy(&record, &good[payload + 4], 4);
    uint32_t event = 0;
    std::memcpy(&event, &good[record + 12], 4);
    uint32_t action = 0;
    std::memcpy(&action, &good[event + 4], 4);
    const Corruption cases[] = {
        {"count past the chunk", -1, 0, 0x00FFFFFF, "timeline count 16777215 runs past the chunk"},
        {"negative count", -1, 0, 0xFFFFFFFF, "timeline count -1 runs past the chunk"},
        {"record outside", 0, ~size_t{0}, 0x7FFFFFF0, "timeline record offset 2147483632 outside the file"},
        {"name outside", 0, 0, 0x7FFFFFF0, "name offset 2147483632 outside the file"},
        {"moments past the file", 0, 4, 0x10000000, "moment count 268435456 runs past the file"},
        {"negative moments", 0, 4, 0xFFFFFFFF, "moment count -1 runs past the file"},
        {"event outside", 0, 12, 0xFFFFFFF0, "event record offset 4294967280 outside the file"},
        {"steps out of order", 0, 16, 0xFFFFFFFE, "moment step -2 is not above the one before"},
    };
    for (const Corruption& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = good;
        size_t at = payload;
        if (c.timeline >= 0)
            at = c.field == ~size_t{0} ? payload + 4 : record + c.field;
        std::memcpy(&bytes[at], &c.value, 4);
        m_console.text.clear();
        EXPECT_FALSE(Load(bytes));
        EXPECT_NE(m_console.text.find(c.message), std::string::npos) << m_console.text;
        EXPECT_NE(m_console.text.find("in chunk \"TMLN\" at offset " + std::to_string(at)), std::string::npos)
            << m_console.text;
    }
    std::vector<uint8_t> badAction = good;
    const uint32_t outside = 0x7FFFFF00;
    std::memcpy(&badAction[event + 4], &outside, 4);
    EXPECT_FALSE(Load(badAction));
    std::vector<uint8_t> badCode = good;
    const int32_t code = 99;
    std::memcpy(&badCode[action + 32], &code, 4);
    m_console.text.clear();
    EXPECT_FALSE(Load(badCode));
    EXPECT_NE(m_console.text.find("code index 99 outside the code table"), std::string::npos) << m_console.text;
    ASSERT_TRUE(Load(good)) << "a failed load leaves nothing half made";
    EXPECT_EQ(TimeLine_Get(0)->GetMomentCount(), 2);
}

} // namespace

#include "engine/datafile/chunk_table.h"
#include "engine/world/world_hooks.h"

namespace {

TEST(TimeLineChunk, TheChunkWalkReadsTimelines)
{
    World_InstallHooks();
    const ChunkKind* kind = Chunk_Find("TMLN");
    ASSERT_NE(kind, nullptr);
    EXPECT_EQ(kind->reader, &TMLN_Load);
    EXPECT_EQ(kind->reset, &TimeLine_ResetTable);
}

} // namespace
