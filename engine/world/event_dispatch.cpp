#include "engine/world/event_dispatch.h"

#include "engine/world/objects.h"
#include "engine/world/room.h"
#include "engine/world/room_transitions.h"
#include "engine/world/instance.h"
#include "engine/runtime/object_kinds.h"
#include "engine/runtime/rvalue.h"
#include "engine/vm/builtin_args.h"
#include "engine/vm/code.h"
#include "engine/vm/exceptions.h"
#include "engine/runtime/runtime_error.h"

int64_t g_EventPass = 0;

namespace {
int32_t g_NestingDepth = 0;

// Event types that still run on a persistent instance, or in a persistent
// room, while a room change is pending: create, destroy, alarm, other,
// pre-create.
constexpr uint32_t kPendingRoomTypeMask = 0x4087u;
constexpr int32_t kPendingRoomTypeLimit = 14;

bool RunsWhileRoomChangePending(const CInstance* self, int32_t type)
{
    if (g_PendingRoom == kPendingRoomNone)
        return true;
    const bool persistent = self->HasFlag(kInstFlagPersistent) || g_CurrentRoom->m_persistent;
    return persistent && type >= 0 && type <= kPendingRoomTypeLimit && ((kPendingRoomTypeMask >> type) & 1u) != 0;
}

// Steps 4 to 8 of a dispatch: the lookup, the depth guard and the run.
void RunHandler(CInstance* self, CInstance* other, int32_t objectIndex, int32_t type, int32_t number)
{
    const CObject* object = ObjectType_Find(objectIndex);
    if (object == nullptr)
        return;
    const CEvent* event = object->GetEvent(type, number);
    if (event == nullptr)
        return;

    struct DepthGuard {
        DepthGuard() { ++g_NestingDepth; }
        ~DepthGuard() { --g_NestingDepth; }
    } depth;
    if (g_NestingDepth > kEventNestingLimit) {
        ReportRuntimeErrorText("PerformEvent recursion depth failure - check for infinite loops, check objects for parenting");
        return;
    }
    CurrentEventScope current({type, number, event->objectIndex});
    if (event->code != nullptr)
        CEvent_Run(event, self, other);
}

void ReportNotAnInstance() { ReportRuntimeErrorText("Attempt to dispatch event on non-instance object"); }
} // namespace

CurrentEvent Event_GetCurrent() { return {g_EventType, g_EventNumber, g_EventObject}; }

void Event_SetCurrent(const CurrentEvent& event)
{
    g_EventType = event.type;
    g_EventNumber = event.number;
    g_EventObject = event.objectIndex;
}

int32_t Event_NestingDepth() { return g_NestingDepth; }

void Event_ResetState()
{
    Event_SetCurrent({-1, -1, -1});
    g_NestingDepth = 0;
}

int64_t EventPass_Begin() { return g_EventPass++; }

bool EventPass_Reaches(const CInstance* instance, int64_t pass)
{
    return (instance->m_Instflags & kEventPassSkipFlags) == 0 && instance->m_createdPass <= pass;
}

bool CEvent_Run(const CEvent* event, CInstance* self, CInstance* other)
{
    if (event == nullptr || event->code == nullptr)
        return true;
    // The handler's result has nowhere to go: a one-value scratch takes it.
    RValue scratch;
    scratch.flags = 0;
    RValue_InitUnset(&scratch);
    const bool ok = Code_RunAndReport(self, other, event->code, &scratch, 1);
    RValue_Release(&scratch);
    return ok;
}

void PerformEvent(CInstance* self, CInstance* other, int32_t objectIndex, int32_t type, int32_t number)
{
    if (self == nullptr || self->m_kind != OBJECT_KIND_INSTANCE) {
        // Reported, then stopped: a struct has no instance fields to read the
        // flags from or to run an instance's handler on.
        ReportNotAnInstance();
        return;
    }
    if (g_CurrentRoom == nullptr)
        return;
    if (type == EVENT_CLEANUP) {
        if (Error_Happened())
            return;
    } else if (!RunsWhileRoomChangePending(self, type)) {
        return;
    }
    RunHandler(self, other, objectIndex, type, number);
}

void Event_Dispatch(CInstance* self, CInstance* other, int32_t type, int32_t number)
{
    if (self == nullptr)
        return;
    // A script exception that no script caught ends here: it ends the game.
    try {
        PerformEvent(self, other, self->i_objectindex, type, number);
    } catch (const KZVSLException& exception) {
        HandleUnhandledException(exception);
    }
}

void Event_DispatchAll(int32_t type, int32_t number)
{
    if (g_PendingRoom != kPendingRoomNone || g_CurrentRoom == nullptr)
        return;
    CInstance* next = nullptr;
    for (CInstance* instance = g_CurrentRoom->m_Active.m_pFirst; instance != nullptr; instance = next) {
        next = instance->m_pNext;
        if ((instance->m_Instflags & kEventPassSkipFlags) != 0)
            continue;
        PerformEvent(instance, instance, instance->i_objectindex, type, number);
    }
}

void Event_DispatchAsObject(CInstance* self, CInstance* other, int32_t objectIndex, int32_t type, int32_t number)
{
    RunHandler(self, other, objectIndex, type, number);
}

void Event_Inherited(CInstance* self, CInstance* other)
{
    const CObject* object = ObjectType_Find(g_EventObject);
    if (object == nullptr) {
        ReportNotAnInstance();
        return;
    }
    PerformEvent(self, other, object->parentIndex, g_EventType, g_EventNumber);
}

void Event_Perform(CInstance* self, CInstance* other, int32_t type, int32_t number)
{
    Event_Dispatch(self, other, type, number);
}

void Event_User(CInstance* self, CInstance* other, int32_t n)
{
    Event_Dispatch(self, other, EVENT_OTHER, OTHER_USER0 + n);
}

void F_EventInherited(RValue*, CInstance* self, CInstance* other, int32_t, RValue*)
{
    Event_Inherited(self, other);
}

void F_EventPerform(RValue*, CInstance* self, CInstance* other, int32_t, RValue* args)
{
    const int32_t type = KZGI32(args, 0);
    const int32_t number = KZGI32(args, 1);
    Event_Dispatch(self, other, type, number);
}

void F_EventPerformObject(RValue*, CInstance* self, CInstance* other, int32_t, RValue* args)
{
    const int32_t object = KZGI32(args, 0);
    const int32_t type = KZGI32(args, 1);
    const int32_t number = KZGI32(args, 2);
    PerformEvent(self, other, object, type, number);
}

void F_EventUser(RValue*, CInstance* self, CInstance* other, int32_t, RValue* args)
{
    Event_User(self, other, KZGI32(args, 0));
}

void F_AlarmGet(RValue* result, CInstance* self, CInstance*, int32_t, RValue* args)
{
    const int32_t n = KZGI32(args, 0);
    double value = -1.0;
    if (self != nullptr && n >= 0 && n < kInstanceAlarmCount)
        value = self->timer[n];
    RValue_Release(result);
    RValue_InitReal(result, value);
}

void F_AlarmSet(RValue*, CInstance* self, CInstance*, int32_t, RValue* args)
{
    const int32_t n = KZGI32(args, 0);
    const int32_t steps = KZGI32(args, 1);
    if (self != nullptr && n >= 0 && n < kInstanceAlarmCount)
        CInstance_SetAlarm(self, n, steps);
}
