#include "engine/world/timelines.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/datafile/code_chunks.h"
#include "engine/datafile/data_block.h"
#include "engine/vm/code.h"
#include "engine/vm/compiled_game.h"
#include "engine/vm/script_table.h"
#include "engine/world/event_dispatch.h"
#include "engine/world/instance.h"
#include "engine/world/objects.h"
#include "engine/world/room.h"
#include "engine/world/room_transitions.h"

namespace {

constexpr const char* kTimelineChunkTag = "TMLN";
constexpr size_t kMomentBytes = 8;
constexpr size_t kEventRecordBytes = 8;
constexpr size_t kActionCodeAt = 32;

struct TimeLineTable {
    std::vector<std::unique_ptr<CTimeLine>> timelines;
    std::vector<std::optional<std::string>> names;
    // What went away while a moment ran, freed when the outermost returns.
    std::vector<std::unique_ptr<CTimeLine>> retiredTimelines;
    std::vector<std::unique_ptr<CEvent>> retiredEvents;
    int32_t runDepth = 0;
};

TimeLineTable g_TimeLines;

void RetireEvent(std::unique_ptr<CEvent> event)
{
    if (event == nullptr)
        return;
    if (g_TimeLines.runDepth > 0)
        g_TimeLines.retiredEvents.push_back(std::move(event));
}

// Counts a moment run in progress; the outermost frees what was retired.
class MomentRunScope {
public:
    MomentRunScope() { ++g_TimeLines.runDepth; }
    ~MomentRunScope()
    {
        if (--g_TimeLines.runDepth == 0) {
            g_TimeLines.retiredEvents.clear();
            g_TimeLines.retiredTimelines.clear();
        }
    }
    MomentRunScope(const MomentRunScope&) = delete;
    MomentRunScope& operator=(const MomentRunScope&) = delete;
};

std::unique_ptr<CEvent> MakeEvent(int32_t codeIndex, int32_t timelineIndex)
{
    auto event = std::make_unique<CEvent>();
    event->objectIndex = timelineIndex;
    if (codeIndex != -1)
        event->code = Code_GetByIndex(Code_Add(codeIndex, 0));
    return event;
}

// Reads one chunk; the first fault is reported and ends the read.
class TimeLineChunkReader {
public:
    explicit TimeLineChunkReader(const DataBlock& block) : m_block(block) {}

    bool Fail(size_t at, const std::string& what)
    {
        GameData_LoadError(kTimelineChunkTag, at, what);
        return false;
    }

    bool Fits(size_t at, uint64_t count, size_t itemBytes) const
    {
        return at <= m_block.Size() && count <= (m_block.Size() - at) / itemBytes;
    }

    bool ReadRecord(size_t at, std::optional<std::string>* name, std::vector<TimeLineMomentRecord>* moments)
    {
        uint32_t nameAt = 0;
        int32_t count = 0;
        if (!m_block.Read(at, &nameAt) || !m_block.Read(at + 4, &count))
            return Fail(at, "timeline record outside the file");
        if (nameAt != 0) {
            std::string text;
            if (!m_block.ReadString(nameAt, &text))
                return Fail(at, "name offset " + std::to_string(nameAt) + " outside the file");
            *name = std::move(text);
        }
        if (count < 0 || !Fits(at + 8, static_cast<uint64_t>(count), kMomentBytes))
            return Fail(at + 4, "moment count " + std::to_string(count) + " runs past the file");
        moments->resize(static_cast<size_t>(count));
        for (size_t k = 0; k < moments->size(); ++k) {
            const size_t field = at + 8 + k * kMomentBytes;
            TimeLineMomentRecord& moment = (*moments)[k];
            uint32_t eventAt = 0;
            m_block.Read(field, &moment.step);
            m_block.Read(field + 4, &eventAt);
            if (k > 0 && moment.step <= (*moments)[k - 1].step)
                return Fail(field, "moment step " + std::to_string(moment.step) + " is not above the one before");
            if (eventAt != 0 && !ReadEvent(field + 4, eventAt, &moment))
                return false;
        }
        return true;
    }

    bool ReadEvent(size_t field, uint32_t eventAt, TimeLineMomentRecord* moment)
    {
        if (!m_block.Contains(eventAt, kEventRecordBytes))
            return Fail(field, "event record offset " + std::to_string(eventAt) + " outside the file");
        moment->hasEvent = true;
        uint32_t actionAt = 0;
        m_block.Read(static_cast<size_t>(eventAt) + 4, &actionAt);
        if (actionAt == 0)
            return true;
        if (!m_block.Contains(actionAt, kActionCodeAt + 4))
            return Fail(static_cast<size_t>(eventAt) + 4,
                        "action record offset " + std::to_string(actionAt) + " outside the file");
        const size_t codeAt = static_cast<size_t>(actionAt) + kActionCodeAt;
        m_block.Read(codeAt, &moment->codeIndex);
        if (moment->codeIndex == -1)
            return true;
        const int32_t tableSize = CompiledCode_Count();
        if (moment->codeIndex < 0 || moment->codeIndex >= tableSize)
            return Fail(codeAt, "code index " + std::to_string(moment->codeIndex) + " outside the code table (" +
                                    std::to_string(tableSize) + " entries)");
        if (const std::string fault = CompiledCode_ShapeFault(moment->codeIndex, CodeUse::Event); !fault.empty())
            return Fail(codeAt, fault);
        return true;
    }

private:
    const DataBlock& m_block;
};

} // namespace

// ---------------------------------------------------------------------------
// CTimeLine

CTimeLine::~CTimeLine() = default;

void CTimeLine::Load(const std::vector<TimeLineMomentRecord>& moments)
{
    Clear();
    m_steps.reserve(moments.size());
    m_handlers.reserve(moments.size());
    for (const TimeLineMomentRecord& moment : moments) {
        m_steps.push_back(moment.step);
        TimeLineHandler handler;
        if (moment.hasEvent)
            handler.event = MakeEvent(moment.codeIndex, -1);
        m_handlers.push_back(std::move(handler));
    }
}

void CTimeLine::Clear()
{
    for (TimeLineHandler& handler : m_handlers)
        RetireEvent(std::move(handler.event));
    m_handlers.clear();
    m_steps.clear();
}

int32_t CTimeLine::GetMomentTime(int32_t k) const
{
    return k >= 0 && k < GetMomentCount() ? m_steps[static_cast<size_t>(k)] : 0;
}

const TimeLineHandler* CTimeLine::GetMomentHandler(int32_t k) const
{
    return k >= 0 && k < GetMomentCount() ? &m_handlers[static_cast<size_t>(k)] : nullptr;
}

int32_t CTimeLine::FindMoment(int32_t t) const
{
    for (size_t k = 0; k < m_steps.size(); ++k)
        if (m_steps[k] == t)
            return static_cast<int32_t>(k);
    return -1;
}

int32_t CTimeLine::FirstAtOrAfter(double x) const
{
    // The first step not below x (a NaN position is before every step).
    const auto at = std::find_if(m_steps.begin(), m_steps.end(), [x](int32_t step) { return !(x > step); });
    return static_cast<int32_t>(at - m_steps.begin());
}

int32_t CTimeLine::LastAtOrBefore(double x) const
{
    for (size_t k = m_steps.size(); k-- > 0;)
        if (x >= m_steps[k])
            return static_cast<int32_t>(k);
    return -1;
}

void CTimeLine::AddMomentScript(int32_t t, int32_t s)
{
    if (FindMoment(t) >= 0)
        return;
    const auto at = std::lower_bound(m_steps.begin(), m_steps.end(), t);
    const auto k = at - m_steps.begin();
    m_steps.insert(at, t);
    TimeLineHandler handler;
    handler.scriptIndex = s;
    m_handlers.insert(m_handlers.begin() + k, std::move(handler));
}

void CTimeLine::SetMomentScript(int32_t t, int32_t s)
{
    const int32_t k = FindMoment(t);
    if (k < 0)
        return;
    TimeLineHandler& handler = m_handlers[static_cast<size_t>(k)];
    RetireEvent(std::move(handler.event));
    handler.event.reset();
    handler.scriptIndex = s;
}

void CTimeLine::ClearMoment(int32_t t)
{
    const int32_t k = FindMoment(t);
    if (k < 0)
        return;
    RetireEvent(std::move(m_handlers[static_cast<size_t>(k)].event));
    m_handlers.erase(m_handlers.begin() + k);
    m_steps.erase(m_steps.begin() + k);
}

// ---------------------------------------------------------------------------
// The table

bool TMLN_Load(const DataBlock& block, size_t payload, uint32_t size)
{
    TimeLineChunkReader reader(block);
    int32_t count = 0;
    if (size < 4 || !block.Read(payload, &count))
        return reader.Fail(payload, "timeline count outside the chunk");
    if (count < 0 || static_cast<uint64_t>(count) > (size - 4) / 4)
        return reader.Fail(payload, "timeline count " + std::to_string(count) + " runs past the chunk");
    std::vector<std::unique_ptr<CTimeLine>> timelines(static_cast<size_t>(count));
    std::vector<std::optional<std::string>> names(static_cast<size_t>(count));
    for (size_t i = 0; i < timelines.size(); ++i) {
        const size_t field = payload + 4 + 4 * i;
        uint32_t recordAt = 0;
        block.Read(field, &recordAt);
        if (recordAt == 0)
            continue;
        std::vector<TimeLineMomentRecord> moments;
        if (!block.Contains(recordAt, 8))
            return reader.Fail(field, "timeline record offset " + std::to_string(recordAt) + " outside the file");
        if (!reader.ReadRecord(recordAt, &names[i], &moments))
            return false;
        timelines[i] = std::make_unique<CTimeLine>();
        timelines[i]->Load(moments);
    }
    TimeLine_FreeAll();
    g_TimeLines.timelines = std::move(timelines);
    g_TimeLines.names = std::move(names);
    return true;
}

void TimeLine_ResetTable() { TimeLine_FreeAll(); }

void TimeLine_FreeAll()
{
    for (std::unique_ptr<CTimeLine>& timeline : g_TimeLines.timelines) {
        if (timeline != nullptr && g_TimeLines.runDepth > 0) {
            timeline->Clear();
            g_TimeLines.retiredTimelines.push_back(std::move(timeline));
        }
    }
    g_TimeLines.timelines.clear();
    g_TimeLines.names.clear();
}

CTimeLine* TimeLine_Get(int32_t index)
{
    if (index < 0 || static_cast<size_t>(index) >= g_TimeLines.timelines.size())
        return nullptr;
    return g_TimeLines.timelines[static_cast<size_t>(index)].get();
}

bool TimeLine_Exists(int32_t index) { return TimeLine_Get(index) != nullptr; }

const char* TimeLine_GetName(int32_t index)
{
    if (!TimeLine_Exists(index))
        return "<undefined>";
    const std::optional<std::string>& name = g_TimeLines.names[static_cast<size_t>(index)];
    return name.has_value() ? name->c_str() : "";
}

int32_t TimeLine_GetCount() { return static_cast<int32_t>(g_TimeLines.timelines.size()); }

int32_t TimeLine_CountExisting()
{
    return static_cast<int32_t>(std::count_if(g_TimeLines.timelines.begin(), g_TimeLines.timelines.end(),
                                              [](const std::unique_ptr<CTimeLine>& t) { return t != nullptr; }));
}

void TimeLine_ListExisting(std::vector<int32_t>* indices)
{
    for (size_t i = 0; i < g_TimeLines.timelines.size(); ++i)
        if (g_TimeLines.timelines[i] != nullptr)
            indices->push_back(static_cast<int32_t>(i));
}

int32_t TimeLine_FindByName(const char* name)
{
    if (name == nullptr)
        return -1;
    for (size_t i = 0; i < g_TimeLines.timelines.size(); ++i) {
        const std::optional<std::string>& own = g_TimeLines.names[i];
        if (g_TimeLines.timelines[i] != nullptr && own.has_value() && *own == name)
            return static_cast<int32_t>(i);
    }
    return -1;
}

int32_t TimeLine_Add()
{
    const int32_t index = TimeLine_GetCount();
    g_TimeLines.names.emplace_back("__newtimeline" + std::to_string(index));
    g_TimeLines.timelines.push_back(std::make_unique<CTimeLine>());
    return index;
}

bool TimeLine_Delete(int32_t index)
{
    if (!TimeLine_Exists(index))
        return false;
    auto& timelines = g_TimeLines.timelines;
    auto& names = g_TimeLines.names;
    std::unique_ptr<CTimeLine> doomed = std::move(timelines[static_cast<size_t>(index)]);
    // The slot count stays: the later timelines and their names move down
    // one place and the last slot is emptied.
    std::move(timelines.begin() + index + 1, timelines.end(), timelines.begin() + index);
    timelines.back().reset();
    std::move(names.begin() + index + 1, names.end(), names.begin() + index);
    names.back().reset();
    if (g_TimeLines.runDepth > 0) {
        doomed->Clear();
        g_TimeLines.retiredTimelines.push_back(std::move(doomed));
    }
    return true;
}

bool TimeLine_Prepare()
{
    for (size_t i = 0; i < g_TimeLines.timelines.size(); ++i) {
        const CTimeLine* timeline = g_TimeLines.timelines[i].get();
        if (timeline == nullptr)
            continue;
        for (int32_t k = 0; k < timeline->GetMomentCount(); ++k)
            Event_SetCurrent({EVENT_TIMELINE_MOMENT, timeline->GetMomentTime(k), static_cast<int32_t>(i)});
    }
    return true;
}

// ---------------------------------------------------------------------------
// Running

void TimeLine_RunMoment(CInstance* self, CInstance* other, int32_t timeline, int32_t k)
{
    if (g_PendingRoom != kPendingRoomNone)
        return;
    const CTimeLine* line = TimeLine_Get(timeline);
    const TimeLineHandler* handler = line != nullptr ? line->GetMomentHandler(k) : nullptr;
    if (handler == nullptr || (!handler->IsScript() && handler->event == nullptr))
        return;
    MomentRunScope running;
    CurrentEventScope scope({EVENT_TIMELINE_MOMENT, line->GetMomentTime(k), timeline});
    if (handler->IsScript()) {
        RValue result;
        result.flags = 0;
        RValue_InitUnset(&result);
        Script_RunById(handler->scriptIndex, self, other, 0, &result, nullptr);
        RValue_Release(&result);
        return;
    }
    // The handler may be cleared by its own code: the event is retired, not
    // freed, until this run returns.
    CEvent_Run(handler->event.get(), self, other);
}

namespace {

// Runs the moments of one instance's step. Each moment may change
// anything: after each one the timeline is looked up again (it must be the
// same one) and the next moment is found again by its step.
void AdvanceInstance(CInstance* instance, int32_t index, CTimeLine* timeline)
{
    InstancePathState* state = instance->pPath;
    const float old = state->i_timelineposition;
    const float speed = state->i_timelinespeed;
    bool positionSet = false;
    auto runOne = [&](int32_t k) {
        TimeLine_RunMoment(instance, instance, index, k);
        if (state->i_timelineposition != old)
            positionSet = true;
        return TimeLine_Get(index) == timeline;
    };

    if (speed == 0.0f) {
        for (int32_t k = timeline->FirstAtOrAfter(state->i_timelineprevposition);
             k < timeline->GetMomentCount() && timeline->GetMomentTime(k) < old;) {
            const int32_t step = timeline->GetMomentTime(k);
            if (!runOne(k))
                break;
            k = timeline->FirstAtOrAfter(static_cast<double>(step) + 1.0);
        }
    } else if (speed > 0.0f) {
        const double end = static_cast<double>(old) + speed;
        for (int32_t k = timeline->FirstAtOrAfter(old); k < timeline->GetMomentCount() && timeline->GetMomentTime(k) < end;) {
            const int32_t step = timeline->GetMomentTime(k);
            if (!runOne(k))
                break;
            k = timeline->FirstAtOrAfter(static_cast<double>(step) + 1.0);
        }
    } else if (speed < 0.0f) {
        const double end = static_cast<double>(old) + speed;
        for (int32_t k = timeline->LastAtOrBefore(old); k >= 0 && timeline->GetMomentTime(k) > end;) {
            const int32_t step = timeline->GetMomentTime(k);
            if (!runOne(k))
                break;
            k = timeline->LastAtOrBefore(static_cast<double>(step) - 1.0);
        }
    }

    if (!positionSet)
        state->i_timelineposition = old + speed;
    state->i_timelineprevposition = old;

    const CTimeLine* current = TimeLine_Get(index);
    if (current != timeline || !instance->HasFlag(kInstFlagTimelineLoop) || timeline->GetMomentCount() == 0)
        return;
    const float last = static_cast<float>(timeline->GetMomentTime(timeline->GetMomentCount() - 1));
    if (speed >= 0.0f && state->i_timelineposition > last)
        state->i_timelineposition = 0.0f;
    else if (speed < 0.0f && state->i_timelineposition < 0.0f)
        state->i_timelineposition = last;
}

} // namespace

void TimeLine_RunPhase()
{
    if (g_CurrentRoom == nullptr)
        return;
    const int64_t pass = EventPass_Begin();
    // Held for the whole walk: a timeline deleted by a moment is freed after it.
    MomentRunScope running;
    CInstance* next = nullptr;
    for (CInstance* instance = g_CurrentRoom->m_Active.m_pFirst; instance != nullptr; instance = next) {
        next = instance->m_pNext;
        if (!EventPass_Reaches(instance, pass) || !instance->HasFlag(kInstFlagTimelineRunning))
            continue;
        InstancePathState* state = instance->pPath;
        if (state == nullptr || state->i_timelineindex < 0)
            continue;
        CTimeLine* timeline = TimeLine_Get(state->i_timelineindex);
        if (timeline == nullptr || timeline->GetMomentCount() == 0)
            continue;
        AdvanceInstance(instance, state->i_timelineindex, timeline);
    }
}
