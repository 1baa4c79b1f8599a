// Time sources: timers that scripts arrange in a tree under three roots.
// Root 0 (global) follows wall-clock time, root 1 (game, stateful) follows
// delta_time, root 2 (hidden) holds the call_later sources and follows
// wall-clock time too. The frame loop hands the roots 0 and 2 the time
// since the previous frame (TimeSource_AddWallClock); each step hands
// every root's time down its tree and then fires the sources that fell due
// (TimeSource_RunStep), root 0, then 2, then 1.
// Invariant: a source owns its children; ids are never reused; the id
// registry holds 0, 1 (until the game root's tree is destroyed) and every
// source made by TimeSource_Create, never a call_later source. A source
// whose callback runs is only marked when destroyed: the expiry pass that
// runs it removes it after its own children were processed.
// May call: the callable-value call, the collector (roots for callbacks
// and argument copies), the run-time error report, the debug console.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/runtime/rvalue.h"

constexpr int32_t kTimeSourceGlobal = 0;
constexpr int32_t kTimeSourceGame = 1;
constexpr int32_t kTimeSourceCallLater = 2;

enum TimeSourceType : int32_t {
    kTimeSourceStatelessRoot = 0,
    kTimeSourceStatefulRoot = 1,
    kTimeSourceConfigurable = 2,
    kTimeSourceSelfDestructing = 3,
};

enum TimeSourceState : int32_t {
    kTimeSourceInitial = 0,
    kTimeSourceActive = 1,
    kTimeSourcePaused = 2,
    kTimeSourceStopped = 3,
};

enum TimeSourceUnits : uint32_t { kTimeSourceSeconds = 0, kTimeSourceSteps = 1 };
enum TimeSourceExpiry : uint32_t { kTimeSourceExpireNearest = 0, kTimeSourceExpireAfter = 1 };

constexpr int64_t kTimeSourceMaxPeriod = 9223372036854774784LL;  // the largest double below 2^63

class CConfigurableTimeSource;
class CSelfDestructingTimeSource;
class TSCallback_GCProxy;

class CTimeSource {
public:
    CTimeSource(int32_t type, int32_t id) : m_type(type), m_id(id) {}
    virtual ~CTimeSource();
    CTimeSource(const CTimeSource&) = delete;
    CTimeSource& operator=(const CTimeSource&) = delete;

    // Removes (deletes) the child; on a root, the root itself as the child
    // deletes every child.
    virtual void DestroyChild(CTimeSource* child);
    // A root answers itself.
    virtual CTimeSource* GetParent() { return this; }
    virtual void Tick(int64_t time) { m_tickTime += time; }
    // The source of this subtree whose callback runs, or null.
    virtual CTimeSource* FindExecuting();
    virtual void MarkForDestruction(bool recursive);

    CConfigurableTimeSource* CreateChild(double period, int32_t units, const RValue* callback,
                                         const RValue* arguments, int64_t repetitions, int32_t expiryType);
    CSelfDestructingTimeSource* CreateSelfDestructingChild(double period, int32_t units, const RValue* callback,
                                                           bool repeat);
    // Deletes the first matching child; nothing when absent.
    void RemoveChild(CTimeSource* child);
    // Depth first, this source first.
    CTimeSource* FindById(int32_t id);
    void PropagateTime();
    void ProcessExpiries();

    int32_t Type() const { return m_type; }
    int32_t Id() const { return m_id; }
    int64_t TickTime() const { return m_tickTime; }
    const std::vector<std::unique_ptr<CTimeSource>>& Children() const { return m_children; }
    size_t ChildCount() const { return m_children.size(); }
    bool HasChild(int32_t id) const;
    void DropTickTime() { m_tickTime = 0; }
    // Roots and stateless sources are never marked.
    virtual bool IsMarked() const { return false; }

protected:
    void Adopt(std::unique_ptr<CTimeSource> child) { m_children.push_back(std::move(child)); }

    int64_t m_tickTime = 0;
    std::vector<std::unique_ptr<CTimeSource>> m_children;
    int32_t m_type;
    int32_t m_id;
};

class CStatefulTimeSource : public CTimeSource {
public:
    CStatefulTimeSource(int32_t type, int32_t id, int32_t state) : CTimeSource(type, id), m_state(state) {}
    virtual void Start();
    // The subtree's active sources pause, its paused ones resume.
    void Pause();
    void Resume();
    void SetStateTree(int32_t state);
    int32_t State() const { return m_state; }

protected:
    // Calls f on every stateful source of the subtree, this one first.
    template <typename F>
    void ForSubtree(F&& f);

    int32_t m_state;
};

class CConfigurableTimeSource : public CStatefulTimeSource {
public:
    CConfigurableTimeSource(CTimeSource* parent, int32_t id);
    ~CConfigurableTimeSource() override;

    void DestroyChild(CTimeSource* child) override { RemoveChild(child); }
    CTimeSource* GetParent() override { return m_parent; }
    void Tick(int64_t time) override;
    CTimeSource* FindExecuting() override;
    void MarkForDestruction(bool recursive) override;
    void Start() override;
    // Counts one expiry and runs the callback.
    virtual void Expire();

    void Configure(double period, int32_t units, const RValue* callback, const RValue* arguments,
                   int64_t repetitions, int32_t expiryType);
    void Reset();
    void Stop();

    // Whether the expiry pass fires it now.
    bool IsDue() const;
    bool IsMarked() const override { return m_markedForDestruction; }
    bool InCallback() const { return m_inCallback; }
    uint32_t Units() const { return m_units; }
    int64_t Elapsed() const { return m_elapsed; }
    int64_t PeriodRaw() const { return m_period; }
    int64_t Repetitions() const { return m_repetitions; }
    int64_t RepetitionsRemaining() const { return m_repetitionsRemaining; }
    int64_t RepetitionsCompleted() const { return m_repetitionsCompleted; }
    uint32_t ExpiryType() const { return m_expiryType; }
    int32_t ArgumentCount() const { return m_argumentCount; }
    const RValue& Callback() const { return m_callback; }
    // Seconds (units 0) or steps (units 1).
    double GetPeriod() const;
    double GetTimeRemaining() const;

protected:
    // What Expire does once the repetitions ran out.
    virtual void OnLastExpiry();
    void RunCallback();
    // Drops the callback root and the argument copy; while the callback
    // runs they are kept until it returns.
    void ReleaseCallback();

    CTimeSource* m_parent;
    int64_t m_elapsed = 0;
    int64_t m_period = 1;
    int64_t m_addedThisTick = 0;
    bool m_markedForDestruction = false;
    TSCallback_GCProxy* m_callbackProxy = nullptr;
    RValue m_callback;
    RValue m_argumentArray;  // an array value holding the private copy, or undefined
    std::vector<RValue*> m_argumentPointers;
    int32_t m_argumentCount = 0;
    uint32_t m_units = kTimeSourceSeconds;
    int64_t m_repetitions = 1;
    int64_t m_repetitionsRemaining = 1;
    int64_t m_repetitionsCompleted = 0;
    uint32_t m_expiryType = kTimeSourceExpireAfter;
    bool m_inCallback = false;
    // Callbacks replaced while theirs ran, released when it returns.
    std::vector<TSCallback_GCProxy*> m_retired;
};

class CSelfDestructingTimeSource : public CConfigurableTimeSource {
public:
    using CConfigurableTimeSource::CConfigurableTimeSource;
    // Type 3, active at once.
    void BeginRunning()
    {
        m_type = kTimeSourceSelfDestructing;
        m_state = kTimeSourceActive;
    }

protected:
    void OnLastExpiry() override;
};

// The roots.
CTimeSource* TimeSource_GlobalRoot();
CStatefulTimeSource* TimeSource_GameRoot();
CTimeSource* TimeSource_CallLaterRoot();

// The registry.
CTimeSource* TimeSource_Find(int32_t id);
// Whether id is registered (handles read as existing).
bool TimeSource_Exists(int32_t id);
void TimeSource_ForgetIds(int32_t id);
int32_t TimeSource_Count();
int32_t TimeSource_NextId();

// Operations by id behind the built-ins; every one prints its message on
// the debug console for an unknown id or a source it may not touch.
int32_t TimeSource_Create(int32_t parentId, double period, int32_t units, const RValue* callback,
                          const RValue* arguments, int64_t repetitions, int32_t expiryType);
void TimeSource_Destroy(int32_t id);
void TimeSource_DestroyTree(int32_t id);
void TimeSource_Start(int32_t id);
void TimeSource_Stop(int32_t id);
void TimeSource_Pause(int32_t id);
void TimeSource_Resume(int32_t id);
void TimeSource_Reset(int32_t id);
void TimeSource_Reconfigure(int32_t id, double period, int32_t units, const RValue* callback,
                            const RValue* arguments, int64_t repetitions, int32_t expiryType);
// -1 for roots and unknown ids.
double TimeSource_GetPeriod(int32_t id);
double TimeSource_GetRepsCompleted(int32_t id);
double TimeSource_GetRepsRemaining(int32_t id);
double TimeSource_GetTimeRemaining(int32_t id);
int32_t TimeSource_GetUnits(int32_t id);
int32_t TimeSource_GetParent(int32_t id);
int32_t TimeSource_GetState(int32_t id);
// False (after the message) for an unknown id.
bool TimeSource_GetChildren(int32_t id, std::vector<int32_t>* ids);
int32_t TimeSource_CallLater(double period, int32_t units, const RValue* callback, bool repeat);
void TimeSource_CancelCall(int32_t id);
double Time_BpmToSeconds(double bpm);
double Time_SecondsToBpm(double seconds);

// The frame loop's wall-clock microseconds since the previous frame, for
// roots 0 and 2.
void TimeSource_AddWallClock(int64_t microseconds);
// The step's time-sources phase, with the step's delta_time.
void TimeSource_RunStep(int64_t deltaTimeMicroseconds);
// Back to the start-up state (game end, tests): every source deleted, ids
// 0 and 1 registered, the game root active, the next id 3.
void TimeSource_ResetAll();
