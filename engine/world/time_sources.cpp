#include "engine/world/time_sources.h"

#include <cmath>
#include <unordered_map>
#include <utility>

#include "engine/platform/console.h"
#include "engine/runtime/array_record.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/global_object.h"
#include "engine/runtime/runtime_error.h"
#include "engine/vm/builtin_args.h"
#include "engine/vm/entry_points.h"
#include "engine/world/time_source_proxy.h"

namespace {

// Set while the process exits: the collector may be gone, so the sources
// still alive then must not touch its roots.
bool g_RegistryExiting = false;

struct TimeSourceRegistry {
    TimeSourceRegistry()
    {
        ids[kTimeSourceGlobal] = &globalRoot;
        ids[kTimeSourceGame] = &gameRoot;
    }
    ~TimeSourceRegistry() { g_RegistryExiting = true; }
    CTimeSource globalRoot{kTimeSourceStatelessRoot, kTimeSourceGlobal};
    CStatefulTimeSource gameRoot{kTimeSourceStatefulRoot, kTimeSourceGame, kTimeSourceActive};
    CTimeSource callLaterRoot{kTimeSourceStatelessRoot, kTimeSourceCallLater};
    std::unordered_map<int32_t, CTimeSource*> ids;
    int32_t nextId = 3;
};

TimeSourceRegistry& Registry()
{
    static TimeSourceRegistry registry;
    return registry;
}

int64_t SaturatingAdd(int64_t a, int64_t b)
{
    int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? INT64_MAX : INT64_MIN;
    return sum;
}

void NotFound(int32_t id) { DebugConsole->Output("Error: Index %d does not correspond to an existing time source\n", id); }

// Every child of a source is configurable: only the roots are not, and
// roots are never children.
CConfigurableTimeSource* AsConfigurable(CTimeSource* source)
{
    const int32_t type = source->Type();
    return type == kTimeSourceConfigurable || type == kTimeSourceSelfDestructing
               ? static_cast<CConfigurableTimeSource*>(source)
               : nullptr;
}

bool IsStateful(const CTimeSource* source)
{
    return source->Type() == kTimeSourceStatefulRoot || source->Type() == kTimeSourceConfigurable;
}

// Clears the flag however the callback leaves (a script exception too).
class CallbackFlag {
public:
    CallbackFlag(bool* flag, std::vector<TSCallback_GCProxy*>* retired) : m_flag(flag), m_retired(retired)
    {
        *m_flag = true;
    }
    ~CallbackFlag()
    {
        *m_flag = false;
        for (TSCallback_GCProxy* proxy : *m_retired)
            TSCallbackProxy_Release(proxy);
        m_retired->clear();
    }
    CallbackFlag(const CallbackFlag&) = delete;
    CallbackFlag& operator=(const CallbackFlag&) = delete;

private:
    bool* m_flag;
    std::vector<TSCallback_GCProxy*>* m_retired;
};

} // namespace

// ---------------------------------------------------------------------------
// CTimeSource

CTimeSource::~CTimeSource() = default;

void CTimeSource::DestroyChild(CTimeSource* child)
{
    if (child == this) {
        // Moved out first: a child's destructor must not see a half-cleared
        // vector.
        std::vector<std::unique_ptr<CTimeSource>> doomed = std::move(m_children);
        m_children.clear();
        return;
    }
    RemoveChild(child);
}

CTimeSource* CTimeSource::FindExecuting()
{
    for (const std::unique_ptr<CTimeSource>& child : m_children)
        if (CTimeSource* found = child->FindExecuting())
            return found;
    return nullptr;
}

void CTimeSource::MarkForDestruction(bool recursive)
{
    if (!recursive)
        return;
    for (const std::unique_ptr<CTimeSource>& child : m_children)
        child->MarkForDestruction(true);
}

CConfigurableTimeSource* CTimeSource::CreateChild(double period, int32_t units, const RValue* callback,
                                                  const RValue* arguments, int64_t repetitions, int32_t expiryType)
{
    auto child = std::make_unique<CConfigurableTimeSource>(this, Registry().nextId++);
    child->Configure(period, units, callback, arguments, repetitions, expiryType);
    CConfigurableTimeSource* made = child.get();
    Adopt(std::move(child));
    return made;
}

CSelfDestructingTimeSource* CTimeSource::CreateSelfDestructingChild(double period, int32_t units,
                                                                    const RValue* callback, bool repeat)
{
    auto child = std::make_unique<CSelfDestructingTimeSource>(this, Registry().nextId++);
    child->Configure(period, units, callback, nullptr, repeat ? -1 : 1, kTimeSourceExpireAfter);
    child->BeginRunning();
    CSelfDestructingTimeSource* made = child.get();
    Adopt(std::move(child));
    return made;
}

void CTimeSource::RemoveChild(CTimeSource* child)
{
    for (auto it = m_children.begin(); it != m_children.end(); ++it) {
        if (it->get() == child) {
            std::unique_ptr<CTimeSource> doomed = std::move(*it);
            m_children.erase(it);
            return;
        }
    }
}

CTimeSource* CTimeSource::FindById(int32_t id)
{
    if (m_id == id)
        return this;
    for (const std::unique_ptr<CTimeSource>& child : m_children)
        if (CTimeSource* found = child->FindById(id))
            return found;
    return nullptr;
}

bool CTimeSource::HasChild(int32_t id) const
{
    for (const std::unique_ptr<CTimeSource>& child : m_children)
        if (child->m_id == id)
            return true;
    return false;
}

void CTimeSource::PropagateTime()
{
    for (const std::unique_ptr<CTimeSource>& child : m_children)
        child->Tick(m_tickTime);
    m_tickTime = 0;
}

void CTimeSource::ProcessExpiries()
{
    if (m_children.empty())
        return;
    // Callbacks may add and remove children: walk a copy, and find each
    // entry again by its id (ids are never reused, addresses may be).
    std::vector<std::pair<CTimeSource*, int32_t>> copy;
    copy.reserve(m_children.size());
    for (const std::unique_ptr<CTimeSource>& child : m_children)
        copy.emplace_back(child.get(), child->m_id);
    for (const auto& [pointer, id] : copy) {
        if (!HasChild(id))
            continue;
        CConfigurableTimeSource* source = AsConfigurable(pointer);
        if (source == nullptr)
            continue;
        if (!source->IsMarked()) {
            if (source->IsDue())
                source->Expire();
            source->ProcessExpiries();
        }
        if (source->IsMarked())
            RemoveChild(source);
    }
}

// ---------------------------------------------------------------------------
// CStatefulTimeSource

template <typename F>
void CStatefulTimeSource::ForSubtree(F&& f)
{
    f(this);
    for (const std::unique_ptr<CTimeSource>& child : m_children)
        if (IsStateful(child.get()) || child->Type() == kTimeSourceSelfDestructing)
            static_cast<CStatefulTimeSource*>(child.get())->ForSubtree(f);
}

void CStatefulTimeSource::Start() { SetStateTree(kTimeSourceActive); }

void CStatefulTimeSource::Pause()
{
    ForSubtree([](CStatefulTimeSource* source) {
        if (source->m_state == kTimeSourceActive)
            source->m_state = kTimeSourcePaused;
    });
}

void CStatefulTimeSource::Resume()
{
    ForSubtree([](CStatefulTimeSource* source) {
        if (source->m_state == kTimeSourcePaused)
            source->m_state = kTimeSourceActive;
    });
}

void CStatefulTimeSource::SetStateTree(int32_t state)
{
    ForSubtree([state](CStatefulTimeSource* source) { source->m_state = state; });
}

// ---------------------------------------------------------------------------
// CConfigurableTimeSource

CConfigurableTimeSource::CConfigurableTimeSource(CTimeSource* parent, int32_t id)
    : CStatefulTimeSource(kTimeSourceConfigurable, id, kTimeSourceInitial), m_parent(parent)
{
    RValue_InitUnset(&m_callback);
    m_callback.flags = 0;
    m_argumentArray.flags = 0;
    RValue_InitUnset(&m_argumentArray);
}

CConfigurableTimeSource::~CConfigurableTimeSource()
{
    if (g_RegistryExiting)
        return;
    ReleaseCallback();
    for (TSCallback_GCProxy* proxy : m_retired)
        TSCallbackProxy_Release(proxy);
}

void CConfigurableTimeSource::Tick(int64_t time)
{
    m_tickTime = time;
    m_addedThisTick = 0;
    if (m_state == kTimeSourceActive) {
        m_addedThisTick = m_units == kTimeSourceSeconds ? time : 1;
        m_elapsed = SaturatingAdd(m_elapsed, m_addedThisTick);
    }
    for (const std::unique_ptr<CTimeSource>& child : m_children)
        child->Tick(m_tickTime);
    m_tickTime = 0;
}

CTimeSource* CConfigurableTimeSource::FindExecuting()
{
    return m_inCallback ? this : CTimeSource::FindExecuting();
}

void CConfigurableTimeSource::MarkForDestruction(bool recursive)
{
    m_markedForDestruction = true;
    CTimeSource::MarkForDestruction(recursive);
}

void CConfigurableTimeSource::Start()
{
    if (m_repetitionsRemaining == 0) {
        m_repetitionsRemaining = m_repetitions;
        m_elapsed = 0;
    }
    SetStateTree(kTimeSourceActive);
}

bool CConfigurableTimeSource::IsDue() const
{
    if (m_state != kTimeSourceActive)
        return false;
    if (m_elapsed >= m_period)
        return true;
    if (m_expiryType != kTimeSourceExpireNearest || m_units != kTimeSourceSeconds)
        return false;
    // Expire at the step nearest the exact time: now, when what is missing
    // fits in one tick and is smaller than the overshoot the next tick
    // of the same length would make.
    const int64_t missing = m_period - m_elapsed;
    const int64_t overshoot = SaturatingAdd(m_elapsed, m_addedThisTick) - m_period;
    return missing <= m_addedThisTick && missing < overshoot;
}

void CConfigurableTimeSource::Expire()
{
    ++m_repetitionsCompleted;
    if (m_repetitionsRemaining > 0)
        --m_repetitionsRemaining;
    if (m_repetitionsRemaining == 0)
        OnLastExpiry();
    else if (m_elapsed < m_period)
        m_elapsed -= m_period;  // an early expiry carries the shortfall
    else
        m_elapsed %= m_period;  // the excess carries over, one expiry per pass
    RunCallback();
}

void CConfigurableTimeSource::OnLastExpiry()
{
    m_state = kTimeSourceStopped;
    m_elapsed = m_period;
}

void CSelfDestructingTimeSource::OnLastExpiry() { m_markedForDestruction = true; }

void CConfigurableTimeSource::RunCallback()
{
    // A reconfiguration from inside the callback retires the callback's
    // holder and argument pointers instead of freeing them: the call below
    // still uses both.
    const RValue callee = m_callback;
    std::vector<RValue*> pointers = m_argumentPointers;
    CallbackFlag flag(&m_inCallback, &m_retired);
    RValue result;
    result.flags = 0;
    RValue_InitUnset(&result);
    auto* global = reinterpret_cast<CInstance*>(g_GlobalObject);
    CallMethodValue(global, global, &result, static_cast<int32_t>(pointers.size()), &callee,
                    pointers.empty() ? nullptr : pointers.data());
    RValue_Release(&result);
}

void CConfigurableTimeSource::ReleaseCallback()
{
    m_argumentPointers.clear();
    m_argumentCount = 0;
    RValue_InitUnset(&m_callback);
    RValue_InitUnset(&m_argumentArray);
    if (m_callbackProxy == nullptr)
        return;
    if (m_inCallback)
        m_retired.push_back(m_callbackProxy);
    else
        TSCallbackProxy_Release(m_callbackProxy);
    m_callbackProxy = nullptr;
}

void CConfigurableTimeSource::Configure(double period, int32_t units, const RValue* callback,
                                        const RValue* arguments, int64_t repetitions, int32_t expiryType)
{
    // The checks come first: a report that throws leaves the source as it was.
    if (units != kTimeSourceSeconds && units != kTimeSourceSteps)
        ReportRuntimeError("Illegal time source unit type: %d", units);
    const bool seconds = units == kTimeSourceSeconds;
    if (seconds) {
        if (!(period >= 0.000001))  // NaN too
            DebugConsole->Output(
                "Warning: Second-based time source period was too low and will be clipped (min: 1e-6).\n");
    } else if (units == kTimeSourceSteps) {
        if (!(period >= 1.0))
            DebugConsole->Output(
                "Warning: Frame-based time source period was too low and will be clipped (min: 1).\n");
        else if (period != std::floor(period) && std::isfinite(period))
            DebugConsole->Output(
                "Warning: Non-integral period for a frame-based time source will be converted to an integer.\n");
    } else {
        DebugConsole->Output("Error: Time source units were invalid and so the period could not be validated.\n");
        ReportRuntimeError("Illegal time source unit type: %d", units);
    }
    if (callback == nullptr || !RValue_IsMethodOrScriptIndex(callback))
        ReportRuntimeError("Time source callback must be a method or function");
    const bool arrayGiven = arguments != nullptr && RValue_GetKind(arguments) == VALUE_ARRAY &&
                            arguments->arr != nullptr &&
                            (arguments->arr->length <= 0 || arguments->arr->items != nullptr);
    if (arguments != nullptr && !arrayGiven)
        ReportRuntimeError("Time source callback arguments must be an array");
    if (repetitions == 0 || repetitions < -1)
        ReportRuntimeError("Illegal time source repetition value: %lld", static_cast<long long>(repetitions));
    if (expiryType != kTimeSourceExpireNearest && expiryType != kTimeSourceExpireAfter)
        ReportRuntimeError("Illegal time source expiry type: %d", expiryType);

    // NaN takes the minimum: it would make no sense as a 64-bit count.
    double clipped = 0.0;
    if (seconds)
        clipped = (period >= 0.000001 ? period : 0.000001) * 1000000.0;
    else
        clipped = period >= 1.0 ? period : 1.0;
    if (clipped > static_cast<double>(kTimeSourceMaxPeriod))
        m_period = kTimeSourceMaxPeriod;
    else
        m_period = clipped < 1.0 ? 1 : static_cast<int64_t>(clipped);
    m_units = static_cast<uint32_t>(units);
    m_repetitions = repetitions;
    m_expiryType = static_cast<uint32_t>(expiryType);

    ReleaseCallback();
    m_callbackProxy = TSCallbackProxy_Create(callback, arrayGiven ? arguments : nullptr);
    m_callback = *TSCallbackProxy_Callback(m_callbackProxy);
    m_argumentArray = *TSCallbackProxy_Arguments(m_callbackProxy);
    if (RValue_GetKind(&m_argumentArray) == VALUE_ARRAY && m_argumentArray.arr != nullptr) {
        ArrayRecord* copy = m_argumentArray.arr;
        m_argumentCount = copy->length;
        m_argumentPointers.reserve(static_cast<size_t>(copy->length));
        for (int32_t i = 0; i < copy->length; ++i)
            m_argumentPointers.push_back(&copy->items[i]);
    }

    SetStateTree(kTimeSourceInitial);
    m_elapsed = 0;
    m_repetitionsRemaining = repetitions;
    m_repetitionsCompleted = 0;
}

void CConfigurableTimeSource::Reset()
{
    SetStateTree(kTimeSourceInitial);
    m_repetitionsRemaining = m_repetitions;
    m_elapsed = 0;
    m_repetitionsCompleted = 0;
}

void CConfigurableTimeSource::Stop()
{
    ForSubtree([](CStatefulTimeSource* stateful) {
        auto* source = static_cast<CConfigurableTimeSource*>(stateful);
        if (source->m_state != kTimeSourceInitial && source->m_repetitionsRemaining != 0) {
            source->m_state = kTimeSourceStopped;
            source->m_elapsed = 0;
        }
    });
}

double CConfigurableTimeSource::GetPeriod() const
{
    return m_units == kTimeSourceSeconds ? static_cast<double>(m_period) / 1000000.0 : static_cast<double>(m_period);
}

double CConfigurableTimeSource::GetTimeRemaining() const
{
    const int64_t left = m_period - m_elapsed > 0 ? m_period - m_elapsed : 0;
    return m_units == kTimeSourceSeconds ? static_cast<double>(left) / 1000000.0 : static_cast<double>(left);
}

// ---------------------------------------------------------------------------
// Roots and registry

CTimeSource* TimeSource_GlobalRoot() { return &Registry().globalRoot; }
CStatefulTimeSource* TimeSource_GameRoot() { return &Registry().gameRoot; }
CTimeSource* TimeSource_CallLaterRoot() { return &Registry().callLaterRoot; }

CTimeSource* TimeSource_Find(int32_t id)
{
    const auto& ids = Registry().ids;
    const auto found = ids.find(id);
    return found != ids.end() ? found->second : nullptr;
}

bool TimeSource_Exists(int32_t id) { return TimeSource_Find(id) != nullptr; }

namespace {
void ForgetSubtree(CTimeSource* source)
{
    for (const std::unique_ptr<CTimeSource>& child : source->Children())
        ForgetSubtree(child.get());
    Registry().ids.erase(source->Id());
}
} // namespace

void TimeSource_ForgetIds(int32_t id)
{
    if (CTimeSource* source = TimeSource_Find(id))
        ForgetSubtree(source);
}

int32_t TimeSource_Count()
{
    return static_cast<int32_t>(Registry().ids.size() + Registry().callLaterRoot.ChildCount()) - 3;
}

int32_t TimeSource_NextId() { return Registry().nextId; }

int32_t TimeSource_Create(int32_t parentId, double period, int32_t units, const RValue* callback,
                          const RValue* arguments, int64_t repetitions, int32_t expiryType)
{
    CTimeSource* parent = TimeSource_Find(parentId);
    if (parent == nullptr) {
        NotFound(parentId);
        return -1;
    }
    CConfigurableTimeSource* source = parent->CreateChild(period, units, callback, arguments, repetitions, expiryType);
    if (source == nullptr) {
        DebugConsole->Output("Error: Failed to create the time source\n");
        return -1;
    }
    Registry().ids[source->Id()] = source;
    return source->Id();
}

namespace {
// Deletes the source through its parent, or only marks it while its
// callback runs (the running pass removes it).
void DestroyOrMark(CTimeSource* source, bool recursive)
{
    const CConfigurableTimeSource* configurable = AsConfigurable(source);
    const bool running = recursive ? source->FindExecuting() != nullptr
                                   : configurable != nullptr && configurable->InCallback();
    if (running)
        source->MarkForDestruction(recursive);
    else
        source->GetParent()->DestroyChild(source);
}

CConfigurableTimeSource* FindConfigurable(int32_t id, const char* refusal)
{
    CTimeSource* source = TimeSource_Find(id);
    if (source == nullptr) {
        NotFound(id);
        return nullptr;
    }
    CConfigurableTimeSource* configurable = AsConfigurable(source);
    if (configurable == nullptr)
        DebugConsole->Output("%s", refusal);
    return configurable;
}

CStatefulTimeSource* FindStateful(int32_t id)
{
    CTimeSource* source = TimeSource_Find(id);
    if (source == nullptr) {
        NotFound(id);
        return nullptr;
    }
    if (!IsStateful(source)) {
        DebugConsole->Output("Error: Cannot change the state of a stateless built-in time source\n");
        return nullptr;
    }
    return static_cast<CStatefulTimeSource*>(source);
}

constexpr const char* kCannotDestroy = "Error: Cannot destroy a built-in time source\n";
constexpr const char* kCannotReset = "Error: Cannot reset a built-in time source\n";
} // namespace

void TimeSource_Destroy(int32_t id)
{
    CConfigurableTimeSource* source = FindConfigurable(id, kCannotDestroy);
    if (source == nullptr)
        return;
    if (source->ChildCount() > 0) {
        DebugConsole->Output("Error: Cannot destroy the time source (index %d) until its children have been destroyed\n",
                             id);
        return;
    }
    TimeSource_ForgetIds(id);
    DestroyOrMark(source, false);
}

void TimeSource_DestroyTree(int32_t id)
{
    CTimeSource* source = TimeSource_Find(id);
    if (source == nullptr) {
        NotFound(id);
        return;
    }
    TimeSource_ForgetIds(id);
    DestroyOrMark(source, true);
}

void TimeSource_Start(int32_t id)
{
    if (CStatefulTimeSource* source = FindStateful(id))
        source->Start();
}

void TimeSource_Pause(int32_t id)
{
    if (CStatefulTimeSource* source = FindStateful(id))
        source->Pause();
}

void TimeSource_Resume(int32_t id)
{
    if (CStatefulTimeSource* source = FindStateful(id))
        source->Resume();
}

void TimeSource_Stop(int32_t id)
{
    if (CConfigurableTimeSource* source = FindConfigurable(id, "Error: Cannot stop a built-in time source\n"))
        source->Stop();
}

void TimeSource_Reset(int32_t id)
{
    if (CConfigurableTimeSource* source = FindConfigurable(id, kCannotReset))
        source->Reset();
}

void TimeSource_Reconfigure(int32_t id, double period, int32_t units, const RValue* callback,
                            const RValue* arguments, int64_t repetitions, int32_t expiryType)
{
    if (CConfigurableTimeSource* source = FindConfigurable(id, kCannotReset))
        source->Configure(period, units, callback, arguments, repetitions, expiryType);
}

namespace {
// The value of a configurable source; -1 for a root; the message and -1
// for an unknown id.
template <typename Get>
auto ConfigurableValue(int32_t id, Get get) -> decltype(get(static_cast<CConfigurableTimeSource*>(nullptr)))
{
    CTimeSource* source = TimeSource_Find(id);
    if (source == nullptr) {
        NotFound(id);
        return -1;
    }
    CConfigurableTimeSource* configurable = AsConfigurable(source);
    return configurable != nullptr ? get(configurable) : -1;
}
} // namespace

double TimeSource_GetPeriod(int32_t id)
{
    return ConfigurableValue(id, [](CConfigurableTimeSource* s) { return s->GetPeriod(); });
}

double TimeSource_GetRepsCompleted(int32_t id)
{
    return ConfigurableValue(id, [](CConfigurableTimeSource* s) { return static_cast<double>(s->RepetitionsCompleted()); });
}

double TimeSource_GetRepsRemaining(int32_t id)
{
    return ConfigurableValue(id, [](CConfigurableTimeSource* s) { return static_cast<double>(s->RepetitionsRemaining()); });
}

double TimeSource_GetTimeRemaining(int32_t id)
{
    return ConfigurableValue(id, [](CConfigurableTimeSource* s) { return s->GetTimeRemaining(); });
}

int32_t TimeSource_GetUnits(int32_t id)
{
    return ConfigurableValue(id, [](CConfigurableTimeSource* s) { return static_cast<int32_t>(s->Units()); });
}

int32_t TimeSource_GetParent(int32_t id)
{
    return ConfigurableValue(id, [](CConfigurableTimeSource* s) { return s->GetParent()->Id(); });
}

int32_t TimeSource_GetState(int32_t id)
{
    CTimeSource* source = TimeSource_Find(id);
    if (source == nullptr) {
        NotFound(id);
        return -1;
    }
    return IsStateful(source) ? static_cast<CStatefulTimeSource*>(source)->State() : -1;
}

bool TimeSource_GetChildren(int32_t id, std::vector<int32_t>* ids)
{
    CTimeSource* source = TimeSource_Find(id);
    if (source == nullptr) {
        NotFound(id);
        return false;
    }
    for (const std::unique_ptr<CTimeSource>& child : source->Children())
        ids->push_back(child->Id());
    return true;
}

int32_t TimeSource_CallLater(double period, int32_t units, const RValue* callback, bool repeat)
{
    CSelfDestructingTimeSource* source =
        Registry().callLaterRoot.CreateSelfDestructingChild(period, units, callback, repeat);
    if (source == nullptr) {
        DebugConsole->Output("Error: Failed to create the time source\n");
        return -1;
    }
    return source->Id();
}

void TimeSource_CancelCall(int32_t id)
{
    CTimeSource* source = Registry().callLaterRoot.FindById(id);
    if (source == nullptr) {
        NotFound(id);
        return;
    }
    if (AsConfigurable(source) == nullptr) {
        DebugConsole->Output("%s", kCannotDestroy);
        return;
    }
    DestroyOrMark(source, false);
}

double Time_BpmToSeconds(double bpm) { return bpm > 0.0 ? 60.0 / bpm : HUGE_VAL; }
double Time_SecondsToBpm(double seconds) { return seconds > 0.0 ? 60.0 / seconds : HUGE_VAL; }

void TimeSource_AddWallClock(int64_t microseconds)
{
    Registry().globalRoot.Tick(microseconds);
    Registry().callLaterRoot.Tick(microseconds);
}

void TimeSource_RunStep(int64_t deltaTimeMicroseconds)
{
    TimeSourceRegistry& registry = Registry();
    registry.globalRoot.PropagateTime();
    registry.callLaterRoot.PropagateTime();
    registry.gameRoot.Tick(deltaTimeMicroseconds);
    registry.gameRoot.PropagateTime();
    registry.globalRoot.ProcessExpiries();
    registry.callLaterRoot.ProcessExpiries();
    registry.gameRoot.ProcessExpiries();
}

void TimeSource_ResetAll()
{
    TimeSourceRegistry& registry = Registry();
    CTimeSource* roots[] = {&registry.globalRoot, &registry.gameRoot, &registry.callLaterRoot};
    for (CTimeSource* root : roots) {
        // A callback that ends the game from inside the expiry pass: the
        // pass that runs it removes the marked tree.
        if (root->FindExecuting() != nullptr)
            root->MarkForDestruction(true);
        else
            root->DestroyChild(root);
        root->DropTickTime();
    }
    registry.gameRoot.SetStateTree(kTimeSourceActive);
    registry.ids.clear();
    registry.ids[kTimeSourceGlobal] = &registry.globalRoot;
    registry.ids[kTimeSourceGame] = &registry.gameRoot;
    // Ids of sources still waiting in a running pass are not given again.
    if (registry.globalRoot.ChildCount() + registry.gameRoot.ChildCount() + registry.callLaterRoot.ChildCount() == 0)
        registry.nextId = 3;
}
