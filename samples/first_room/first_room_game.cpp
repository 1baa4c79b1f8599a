#include "samples/first_room/first_room_game.h"

#include "engine/corelib/misc_support.h"
#include "engine/vm/compiled_game.h"
#include "engine/world/event_dispatch.h"
#include "engine/world/instance_commands.h"
#include "engine/world/room_navigation.h"
#include "engine/world/room_table.h"
#include "engine/world/room_transitions.h"
#include "engine/runtime/compiled_frame.h"
#include "engine/runtime/global_object.h"
#include "engine/world/instance.h"
#include "engine/runtime/script_stack.h"
#include "engine/runtime/strings.h"
#include "engine/vm/code.h"
#include "engine/vm/compiled_api.h"

#include <cstdarg>
#include <cstdio>

namespace {

// Object and room indices, as first_room.json lists them.
constexpr int32_t kObjectSpark = 3;
constexpr int32_t kRoomSecond = 1;
constexpr int32_t kFramesToRun = 40;

// Prints one line of the game through show_debug_message's routine.
void Say(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Say(const char* format, ...)
{
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    RValue message;
    message.flags = 0;
    RValue_InitStringCopy(&message, text);
    DebugMessage_Output(&message);
    RValue_Release(&message);
}

void SetAlarm(CInstance* self, int32_t alarm, double steps)
{
    RValue value;
    value.flags = 0;
    RValue_InitReal(&value, steps);
    Var_SetElement(self, Var("alarm"), alarm, value);
}

double GetReal(KZObjectBase* object, const char* name)
{
    RValue value;
    value.flags = 0;
    RValue_InitUnset(&value);
    Var_Get(object, Var(name), &value);
    const double real = RValue_AsReal(&value);
    RValue_Release(&value);
    return real;
}

void SetReal(KZObjectBase* object, const char* name, double real)
{
    RValue value;
    value.flags = 0;
    RValue_InitReal(&value, real);
    Var_Set(object, Var(name), value);
}

const char* CurrentRoomName() { return Room_GetName(g_CurrentRoomIndex); }

} // namespace

// Run once at start, on the global object.
RValue* vsl_GlobalScript_first_room(CInstance* self, CInstance* other, RValue* result, int32_t, RValue**)
{
    CompiledFrame frame("vsl_GlobalScript_first_room", self, result);
    frame.Line(1);
    SetReal(g_GlobalObject, "frames", 0);
    Say("global script: the game starts");
    return result;
}

// Run once when the game ends.
RValue* vsl_GlobalScript_goodbye(CInstance* self, CInstance* other, RValue* result, int32_t, RValue**)
{
    CompiledFrame frame("vsl_GlobalScript_goodbye", self, result);
    frame.Line(1);
    Say("game end code: goodbye after %g frames", GetReal(g_GlobalObject, "frames"));
    return result;
}

void vsl_Object_objController_Create_0(CInstance* self, CInstance* other)
{
    CompiledFrame frame("vsl_Object_objController_Create_0", self);
    frame.Line(1);
    Say("controller %d: created in %s", self->i_id, CurrentRoomName());
    SetAlarm(self, 0, 5);
}

void vsl_Object_objController_Alarm_0(CInstance* self, CInstance* other)
{
    CompiledFrame frame("vsl_Object_objController_Alarm_0", self);
    frame.Line(1);
    Say("controller %d: alarm 0 rang at frame %g, making a spark", self->i_id, GetReal(g_GlobalObject, "frames"));
    Command_CreateInstanceDepth(kObjectSpark, 100, 100, 0, nullptr, nullptr);
    frame.Line(3);
    Event_User(self, other, 0);
    SetAlarm(self, 1, 10);
}

void vsl_Object_objController_Other_10(CInstance* self, CInstance* other)
{
    CompiledFrame frame("vsl_Object_objController_Other_10", self);
    frame.Line(1);
    Say("controller %d: user event 0", self->i_id);
}

void vsl_Object_objController_Alarm_1(CInstance* self, CInstance* other)
{
    CompiledFrame frame("vsl_Object_objController_Alarm_1", self);
    frame.Line(1);
    Say("controller %d: alarm 1 rang at frame %g, going to rmSecond", self->i_id, GetReal(g_GlobalObject, "frames"));
    Command_RoomGoto(kRoomSecond);
}

void vsl_Object_objController_Other_4(CInstance* self, CInstance* other)
{
    CompiledFrame frame("vsl_Object_objController_Other_4", self);
    frame.Line(1);
    Say("controller %d: room start in %s", self->i_id, CurrentRoomName());
}

void vsl_Object_objController_Step_0(CInstance* self, CInstance* other)
{
    CompiledFrame frame("vsl_Object_objController_Step_0", self);
    frame.Line(1);
    const double frames = GetReal(g_GlobalObject, "frames") + 1;
    SetReal(g_GlobalObject, "frames", frames);
    if (frames == kFramesToRun) {
        frame.Line(4);
        Say("controller %d: %d frames, ending the game", self->i_id, kFramesToRun);
        Game_End(0);
    }
}

// objBall has objMover as its parent and inherits this event.
void vsl_Object_objMover_Create_0(CInstance* self, CInstance* other)
{
    CompiledFrame frame("vsl_Object_objMover_Create_0", self);
    frame.Line(1);
    Say("mover %d: created at (%g, %g) in %s", self->i_id, self->i_x, self->i_y, CurrentRoomName());
}

void vsl_Object_objSpark_Create_0(CInstance* self, CInstance* other)
{
    CompiledFrame frame("vsl_Object_objSpark_Create_0", self);
    frame.Line(1);
    Say("spark %d: created", self->i_id);
    SetAlarm(self, 0, 3);
}

void vsl_Object_objSpark_Alarm_0(CInstance* self, CInstance* other)
{
    CompiledFrame frame("vsl_Object_objSpark_Alarm_0", self);
    frame.Line(1);
    Say("spark %d: destroying itself", self->i_id);
    Command_DestroyInstance(self);
}

void vsl_Object_objSpark_Destroy_0(CInstance* self, CInstance* other)
{
    CompiledFrame frame("vsl_Object_objSpark_Destroy_0", self);
    frame.Line(1);
    Say("spark %d: destroyed", self->i_id);
}

namespace {
CompiledFunction AsEntry(CompiledScriptFunction script) { return CompiledEntry_FromScript(script); }

// In code-index order: the order of "code" in first_room.json.
const CompiledCodeEntry kCode[] = {
    {"vsl_GlobalScript_first_room", AsEntry(vsl_GlobalScript_first_room), nullptr},
    {"vsl_GlobalScript_goodbye", AsEntry(vsl_GlobalScript_goodbye), nullptr},
    {"vsl_Object_objController_Create_0", vsl_Object_objController_Create_0, nullptr},
    {"vsl_Object_objController_Alarm_0", vsl_Object_objController_Alarm_0, nullptr},
    {"vsl_Object_objController_Other_10", vsl_Object_objController_Other_10, nullptr},
    {"vsl_Object_objController_Alarm_1", vsl_Object_objController_Alarm_1, nullptr},
    {"vsl_Object_objController_Other_4", vsl_Object_objController_Other_4, nullptr},
    {"vsl_Object_objController_Step_0", vsl_Object_objController_Step_0, nullptr},
    {"vsl_Object_objMover_Create_0", vsl_Object_objMover_Create_0, nullptr},
    {"vsl_Object_objSpark_Create_0", vsl_Object_objSpark_Create_0, nullptr},
    {"vsl_Object_objSpark_Alarm_0", vsl_Object_objSpark_Alarm_0, nullptr},
    {"vsl_Object_objSpark_Destroy_0", vsl_Object_objSpark_Destroy_0, nullptr},
};
} // namespace

const CompiledGameInfo* FirstRoom_CompiledInfo()
{
    static const CompiledGameInfo info = [] {
        CompiledGameInfo game;
        game.codeCount = static_cast<int32_t>(sizeof kCode / sizeof kCode[0]);
        game.codeTable = kCode;
        game.callStackHead = &g_ScriptStackHead;
        return game;
    }();
    return &info;
}
