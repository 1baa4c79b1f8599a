// Event dispatch: the one road by which an event (type, number) reaches an
// instance. It finds the handler in the merged event map of an object, keeps
// the current event (type, number, defining object) that `event_type` and
// friends read, limits nesting to 32 dispatches, holds back events that must
// not run while a room change is pending, and runs the handler's code.
// Invariant: every dispatch restores the current event and the nesting depth
// it found, on every path (the depth failure and a script exception too).
// The per-event passes share one pass number: a pass reads it and advances
// it, and reaches only instances whose stored value is at most what it read,
// so instances created during a pass receive nothing from it.
// May call: the object table, the room, the code executor, the run-time error
// report, the pending room code, the built-in argument getters.
#pragma once

#include "engine/vm/current_event.h"

#include <cstdint>

class CInstance;
struct CEvent;
struct RValue;

// Event types.
enum : int32_t {
    EVENT_CREATE = 0,
    EVENT_DESTROY = 1,
    EVENT_ALARM = 2,
    EVENT_STEP = 3,
    EVENT_COLLISION = 4,
    EVENT_KEYBOARD = 5,
    EVENT_MOUSE = 6,
    EVENT_OTHER = 7,
    EVENT_DRAW = 8,
    EVENT_KEYPRESS = 9,
    EVENT_KEYRELEASE = 10,
    EVENT_TRIGGER = 11,
    EVENT_CLEANUP = 12,
    EVENT_GESTURE = 13,
    EVENT_PRE_CREATE = 14,
    EVENT_TYPE_COUNT = 15,
};
// The current event's type while a room's creation code runs, and while a
// timeline moment runs (its number is then the moment's step, its object
// the timeline index).
constexpr int32_t EVENT_ROOM_CREATION_CODE = -2;
constexpr int32_t EVENT_TIMELINE_MOMENT = 100000;

// Step event numbers.
enum : int32_t { STEP_NORMAL = 0, STEP_BEGIN = 1, STEP_END = 2 };

// Other event numbers.
enum : int32_t {
    OTHER_OUTSIDE_ROOM = 0,
    OTHER_INTERSECT_BOUNDARY = 1,
    OTHER_ANIMATION_END = 7,
    OTHER_PATH_END = 8,
    OTHER_USER0 = 10,
    OTHER_OUTSIDE_VIEW0 = 40,
    OTHER_BOUNDARY_VIEW0 = 50,
};

constexpr int32_t kEventNestingLimit = 32;

// Instances every event pass and Event_DispatchAll skip: deleted,
// deactivated, destroy pending.
constexpr uint32_t kEventPassSkipFlags = 0x100003u;

// The current event. Idle: type and number -1, object -1.

struct CurrentEvent {
    int32_t type;
    int32_t number;
    int32_t objectIndex;
};
CurrentEvent Event_GetCurrent();
void Event_SetCurrent(const CurrentEvent& event);

// Sets the current event for a scope and restores the previous one on
// leaving it (room creation code, timeline moments).
class CurrentEventScope {
public:
    explicit CurrentEventScope(const CurrentEvent& event) : m_saved(Event_GetCurrent()) { Event_SetCurrent(event); }
    ~CurrentEventScope() { Event_SetCurrent(m_saved); }
    CurrentEventScope(const CurrentEventScope&) = delete;
    CurrentEventScope& operator=(const CurrentEventScope&) = delete;

private:
    CurrentEvent m_saved;
};

// Dispatches in progress (0 when idle).
int32_t Event_NestingDepth();
// Back to idle: no current event, depth 0 (game start and tests).
void Event_ResetState();

// The pass number. A new instance stores its value when made.
extern int64_t g_EventPass;
// Reads the pass number for a new pass and advances it; the pass reaches
// instances whose stored value is at most the value answered.
int64_t EventPass_Begin();
// Whether a pass that read `pass` reaches the instance: its stamp is not
// newer and it is not deleted, deactivated or destroy pending.
bool EventPass_Reaches(const CInstance* instance, int64_t pass);

// Runs the handler's code on self with other (a null code runs nothing).
bool CEvent_Run(const CEvent* event, CInstance* self, CInstance* other);

// Runs the handler of (type, number) from the event map of object
// objectIndex on self. Does not catch script exceptions.
void PerformEvent(CInstance* self, CInstance* other, int32_t objectIndex, int32_t type, int32_t number);
// PerformEvent with self's own object; nothing for a null self.
void Event_Dispatch(CInstance* self, CInstance* other, int32_t type, int32_t number);
// The event on every active instance of the current room, other = self.
void Event_DispatchAll(int32_t type, int32_t number);
// Without the instance check and the room-change filter (asynchronous
// events).
void Event_DispatchAsObject(CInstance* self, CInstance* other, int32_t objectIndex, int32_t type, int32_t number);

// Direct entries for compiled code: no argument conversion, no allocation.
void Event_Inherited(CInstance* self, CInstance* other);
void Event_Perform(CInstance* self, CInstance* other, int32_t type, int32_t number);
// User event n: other event 10 + n.
void Event_User(CInstance* self, CInstance* other, int32_t n);

// Built-in handlers, for the miscellaneous family's registrar:
// event_inherited (0), event_perform (2), event_perform_object (3),
// event_user (1), alarm_get (1), alarm_set (2).
void F_EventInherited(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_EventPerform(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_EventPerformObject(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_EventUser(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_AlarmGet(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_AlarmSet(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
