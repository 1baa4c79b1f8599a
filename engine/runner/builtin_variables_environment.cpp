// The global variables of the game's surroundings: input, the window
// caption's score, lives and health, the frame rate and the clock, the
// event being run, the last error, and the drawing and audio handles.
// Input, drawing, fonts and audio keep their state here until their
// subsystems exist; those variables then read the subsystem instead.
#include <cmath>
#include <string>

#include "engine/corelib/misc_support.h"
#include "engine/draw/draw_room.h"
#include "engine/input/input_events.h"
#include "engine/io/input_state.h"
#include "engine/platform/timing.h"
#include "engine/world/event_dispatch.h"
#include "engine/world/saved_game.h"
#include "engine/runner/frame_loop.h"
#include "engine/runner/startup.h"
#include "engine/runner/step.h"
#include "engine/runtime/builtin_variables_access.h"
#include "engine/runtime/ref_types.h"
#include "engine/vm/builtin_args.h"
#include "engine/runtime/runtime_error.h"
#include "engine/runner/builtin_variable_order.h"

int32_t g_FontTexturePageSize = 1024;

using namespace BuiltinAccess;

namespace {

// The application surface's id until the surface exists.
constexpr int32_t kNoApplicationSurface = static_cast<int32_t>(0xFEEEDEADu);

struct InputState {
    int32_t cursorSprite = -1;
};
InputState s_input;
bool s_showScoreSetByGame = false;

bool GetZero(CInstance*, uint32_t, RValue* result) { return SetReal(result, 0.0); }

template <int32_t InputState::*Field>
bool GetInputInt(CInstance*, uint32_t, RValue* result)
{
    return SetReal(result, s_input.*Field);
}

template <int32_t InputState::*Field>
bool SetInputInt(CInstance*, uint32_t, const RValue* v)
{
    s_input.*Field = Int(v);
    return true;
}

bool GetMouseRoomX(CInstance*, uint32_t, RValue* result) { return SetReal(result, Mouse_GetRoomX(0)); }
bool GetMouseRoomY(CInstance*, uint32_t, RValue* result) { return SetReal(result, Mouse_GetRoomY(0)); }

// The input state's integer variables: read, and written rounded.
template <int32_t (*Get)(), void (*Set)(int32_t)>
bool GetInputValue(CInstance*, uint32_t, RValue* result)
{
    return SetReal(result, Get());
}

template <int32_t (*Get)(), void (*Set)(int32_t)>
bool SetInputValue(CInstance*, uint32_t, const RValue* v)
{
    Set(static_cast<int32_t>(std::lround(Real(v))));
    return true;
}

int32_t MouseButton() { return IO_GetMouseButton(0); }
int32_t MouseLastButton() { return IO_GetMouseLastButton(0); }
void SetMouseButton(int32_t value) { IO_SetMouseButton(value, 0); }
void SetMouseLastButton(int32_t value) { IO_SetMouseLastButton(value, 0); }

// keyboard_lastchar is one character: the code point as UTF-8.
bool GetLastChar(CInstance*, uint32_t, RValue* result)
{
    const auto code = static_cast<uint32_t>(IO_GetLastChar());
    std::string text;
    if (code == 0) {
    } else if (code < 0x80) {
        text.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        text.push_back(static_cast<char>(0xC0 | (code >> 6)));
        text.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        text.push_back(static_cast<char>(0xE0 | (code >> 12)));
        text.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        text.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x110000) {
        text.push_back(static_cast<char>(0xF0 | (code >> 18)));
        text.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        text.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        text.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
    return SetString(result, text.c_str());
}

bool SetLastChar(CInstance*, uint32_t, const RValue* v)
{
    if (const char* text = StringOrNull(v))
        IO_SetLastChar(static_cast<int8_t>(text[0]));
    return true;
}

bool GetKeyboardString(CInstance*, uint32_t, RValue* result)
{
    return SetString(result, IO_GetKeyboardString().c_str());
}

bool SetKeyboardString(CInstance*, uint32_t, const RValue* v)
{
    IO_SetKeyboardString(StringOrNull(v));
    return true;
}

template <bool RunState::*Field>
bool GetShow(CInstance*, uint32_t, RValue* result)
{
    return SetReal(result, g_RunState.*Field ? 1.0 : 0.0);
}

template <bool RunState::*Field>
bool SetShow(CInstance*, uint32_t, const RValue* v)
{
    g_RunState.*Field = Bool(v);
    if constexpr (Field == &RunState::showScore)
        s_showScoreSetByGame = true;
    return true;
}

template <std::string RunState::*Field>
bool GetCaption(CInstance*, uint32_t, RValue* result)
{
    return SetString(result, (g_RunState.*Field).c_str());
}

template <std::string RunState::*Field>
bool SetCaption(CInstance*, uint32_t, const RValue* v)
{
    const char* text = StringOrNull(v);
    g_RunState.*Field = text != nullptr ? text : "";
    return true;
}

bool GetFps(CInstance*, uint32_t, RValue* result) { return SetReal(result, FramesLastSecond); }

bool GetFpsReal(CInstance*, uint32_t, RValue* result)
{
    return SetReal(result, g_DeltaTime > 0 ? 1000000.0 / static_cast<double>(g_DeltaTime) : 0.0);
}

bool GetCurrentTime(CInstance*, uint32_t, RValue* result)
{
    return SetReal(result, static_cast<double>(Timing_GetMicroseconds() / 1000));
}

template <int32_t DateTimeParts::*Field, int32_t Offset>
bool GetDatePart(CInstance*, uint32_t, RValue* result)
{
    const DateTimeParts now = Date_CurrentTime();
    return SetReal(result, now.*Field + Offset);
}

bool GetEventType(CInstance*, uint32_t, RValue* result) { return SetReal(result, g_EventType); }
bool GetEventNumber(CInstance*, uint32_t, RValue* result) { return SetReal(result, g_EventNumber); }
bool GetEventObject(CInstance*, uint32_t, RValue* result) { return SetReal(result, g_EventObject); }

bool GetErrorOccurred(CInstance*, uint32_t, RValue* result) { return SetReal(result, Error_Happened() ? 1.0 : 0.0); }

bool SetErrorOccurred(CInstance*, uint32_t, const RValue* v)
{
    Error_SetHappened(Real(v) >= 0.5);
    return true;
}

bool GetErrorLast(CInstance*, uint32_t, RValue* result) { return SetString(result, Error_GetLastText()); }

bool SetErrorLast(CInstance*, uint32_t, const RValue* v)
{
    const char* text = StringOrNull(v);
    Error_SetLastText(text != nullptr ? text : "");
    return true;
}

bool GetApplicationSurface(CInstance*, uint32_t, RValue* result)
{
    return SetRef(result, kRefTypeSurface, kNoApplicationSurface);
}

bool GetFontPageSize(CInstance*, uint32_t, RValue* result) { return SetInt64(result, g_FontTexturePageSize); }

bool SetFontPageSize(CInstance*, uint32_t, const RValue* v)
{
    g_FontTexturePageSize = KZGI32(v, 0);
    return true;
}

// The audio engine's main bus object does not exist yet.
bool GetAudioBusMain(CInstance*, uint32_t, RValue* result) { return SetUndefined(result); }

using D = DateTimeParts;

const BuiltinVariableSpec kEnvironmentVariables[] = {
    {"mouse_x", &GetMouseRoomX, nullptr},
    {"mouse_y", &GetMouseRoomY, nullptr},
    {"mouse_button", &GetInputValue<MouseButton, SetMouseButton>, &SetInputValue<MouseButton, SetMouseButton>},
    {"mouse_lastbutton", &GetInputValue<MouseLastButton, SetMouseLastButton>,
     &SetInputValue<MouseLastButton, SetMouseLastButton>},
    {"keyboard_key", &GetInputValue<IO_GetKeyboardKey, IO_SetKeyboardKey>,
     &SetInputValue<IO_GetKeyboardKey, IO_SetKeyboardKey>},
    {"keyboard_lastkey", &GetInputValue<IO_GetLastKey, IO_SetLastKey>, &SetInputValue<IO_GetLastKey, IO_SetLastKey>},
    {"keyboard_lastchar", &GetLastChar, &SetLastChar},
    {"keyboard_string", &GetKeyboardString, &SetKeyboardString},
    {"cursor_sprite", &GetInputInt<&InputState::cursorSprite>, &SetInputInt<&InputState::cursorSprite>},
    {"show_score", &GetShow<&RunState::showScore>, &SetShow<&RunState::showScore>},
    {"show_lives", &GetShow<&RunState::showLives>, &SetShow<&RunState::showLives>},
    {"show_health", &GetShow<&RunState::showHealth>, &SetShow<&RunState::showHealth>},
    {"caption_score", &GetCaption<&RunState::captionScore>, &SetCaption<&RunState::captionScore>},
    {"caption_lives", &GetCaption<&RunState::captionLives>, &SetCaption<&RunState::captionLives>},
    {"caption_health", &GetCaption<&RunState::captionHealth>, &SetCaption<&RunState::captionHealth>},
    {"fps", &GetFps, nullptr},
    {"fps_real", &GetFpsReal, nullptr},
    {"current_time", &GetCurrentTime, nullptr},
    {"current_year", &GetDatePart<&D::year, 1900>, nullptr},
    {"current_month", &GetDatePart<&D::month, 1>, nullptr},
    {"current_day", &GetDatePart<&D::day, 0>, nullptr},
    {"current_weekday", &GetDatePart<&D::weekday, 0>, nullptr},
    {"current_hour", &GetDatePart<&D::hour, 0>, nullptr},
    {"current_minute", &GetDatePart<&D::minute, 0>, nullptr},
    {"current_second", &GetDatePart<&D::second, 0>, nullptr},
    {"event_type", &GetEventType, nullptr},
    {"event_number", &GetEventNumber, nullptr},
    {"event_object", &GetEventObject, nullptr},
    // The action number is recorded by the error report; no action runs
    // outside code actions yet.
    {"event_action", &GetZero, nullptr},
    {"error_occurred", &GetErrorOccurred, &SetErrorOccurred},
    {"error_last", &GetErrorLast, &SetErrorLast},
    {"application_surface", &GetApplicationSurface, nullptr},
    {"font_texture_page_size", &GetFontPageSize, &SetFontPageSize},
    {"audio_bus_main", &GetAudioBusMain, nullptr},
};

}  // namespace

BuiltinVariableList BuiltinVariables_EnvironmentList() { return kEnvironmentVariables; }

bool BuiltinVariable_ShowScoreSetByGame() { return s_showScoreSetByGame; }

namespace {

// The run values a saved game carries that live here and in the drawing
// switches (no cursor frame is kept: it saves as 0).
int32_t GetSavedRunValue(SavedRunValue which)
{
    switch (which) {
    case SavedRunValue::CursorSprite:
        return s_input.cursorSprite;
    case SavedRunValue::CursorFrame:
        return 0;
    case SavedRunValue::DrawEvents:
        return g_DrawEventEnabled ? 1 : 0;
    case SavedRunValue::ShowScoreAssigned:
        return s_showScoreSetByGame ? 1 : 0;
    }
    return 0;
}

void SetSavedRunValue(SavedRunValue which, int32_t value)
{
    switch (which) {
    case SavedRunValue::CursorSprite:
        s_input.cursorSprite = value;
        break;
    case SavedRunValue::CursorFrame:
        break;
    case SavedRunValue::DrawEvents:
        g_DrawEventEnabled = value != 0;
        break;
    case SavedRunValue::ShowScoreAssigned:
        s_showScoreSetByGame = value != 0;
        break;
    }
}

}  // namespace

void BuiltinVariables_InstallSaveHooks() { g_SavedRunValueHooks = {&GetSavedRunValue, &SetSavedRunValue}; }

void BuiltinVariable_ResetEnvironment()
{
    s_input = InputState{};
    s_showScoreSetByGame = false;
    g_FontTexturePageSize = 1024;
}
