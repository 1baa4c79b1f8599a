// Timelines: assets holding moments (a step and the code to run there: an
// event handler from the data file or a script added at run time), the
// timeline table filled from the TMLN chunk and grown at run time, and the
// per-step phase in which instances advance along their timelines and run
// the moments they pass.
// Invariant: a timeline's steps are ascending with no two equal, and its
// handlers run parallel to them. The table's timelines and names stay
// parallel. A timeline or handler that goes away while a moment runs is
// kept until the outermost moment returns, and the phase looks the
// timeline up again after every moment, so a moment may delete its own
// timeline, clear moments or add them.
// May call: event dispatch (the current event, running a handler), the
// script table, the code table, the room and its instances, the data block.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CInstance;
class DataBlock;
struct CEvent;

// One moment's code: an event owned by the timeline, or a script.
struct TimeLineHandler {
    std::unique_ptr<CEvent> event;
    int32_t scriptIndex = -1;
    bool IsScript() const { return scriptIndex >= 0; }
};

// What the loader read for one moment.
struct TimeLineMomentRecord {
    int32_t step = 0;
    int32_t codeIndex = -1;  // -1: the moment runs nothing
    bool hasEvent = false;   // false: no event record at all
};

class CTimeLine {
public:
    CTimeLine() = default;
    virtual ~CTimeLine();
    CTimeLine(const CTimeLine&) = delete;
    CTimeLine& operator=(const CTimeLine&) = delete;

    // Replaces the moments by the records (steps ascending).
    void Load(const std::vector<TimeLineMomentRecord>& moments);
    void Clear();
    int32_t GetMomentCount() const { return static_cast<int32_t>(m_steps.size()); }
    // 0 out of range.
    int32_t GetMomentTime(int32_t k) const;
    // Null out of range.
    const TimeLineHandler* GetMomentHandler(int32_t k) const;
    // The moment whose step is t, or -1.
    int32_t FindMoment(int32_t t) const;
    // 0 when empty; the count when x is past the last step; else the first k
    // with x <= step(k).
    int32_t FirstAtOrAfter(double x) const;
    // -1 when empty or x is before the first step; else the last k with
    // x >= step(k).
    int32_t LastAtOrBefore(double x) const;
    // Inserts a moment running script s at its sorted place; nothing when
    // step t has a moment.
    void AddMomentScript(int32_t t, int32_t s);
    // Makes script s the code of the moment at step t.
    void SetMomentScript(int32_t t, int32_t s);
    // Removes the moment at step t; nothing when there is none.
    void ClearMoment(int32_t t);

private:
    std::vector<int32_t> m_steps;
    std::vector<TimeLineHandler> m_handlers;
};

// The table.
bool TMLN_Load(const DataBlock& block, size_t payload, uint32_t size);
void TimeLine_ResetTable();
void TimeLine_FreeAll();
CTimeLine* TimeLine_Get(int32_t index);
bool TimeLine_Exists(int32_t index);
// "<undefined>" for a missing timeline, "" for one without a name.
const char* TimeLine_GetName(int32_t index);
int32_t TimeLine_GetCount();
int32_t TimeLine_CountExisting();
void TimeLine_ListExisting(std::vector<int32_t>* indices);
int32_t TimeLine_FindByName(const char* name);
int32_t TimeLine_Add();
bool TimeLine_Delete(int32_t index);
// The game preparation's visit of every moment (leaves the current event
// at the last moment visited).
bool TimeLine_Prepare();

// Runs moment k of the timeline on self with other, as event type 100000
// (object = timeline index, number = the moment's step).
void TimeLine_RunMoment(CInstance* self, CInstance* other, int32_t timeline, int32_t k);
// The timelines phase of the step.
void TimeLine_RunPhase();
