// The interaction family's table and registrar, and the pointer-device
// table that the miscellaneous family enters.
#include "engine/input/interaction_builtins.h"
#include "engine/input/interaction_handlers.h"

#include "engine/input/dialogs.h"
#include "engine/vm/builtin_registry.h"

#include <iterator>

namespace {

constexpr InteractionBuiltin kInteractionBuiltins[] = {
    {"show_message", F_ShowMessage, 1},
    {"show_question", F_ShowQuestion, 1},
    {"show_message_async", F_ShowMessageAsync, 1},
    {"show_question_async", F_ShowQuestionAsync, 1},
    {"show_error", F_ShowError, 2},
    {"show_info", F_ShowInfo, 0},
    {"load_info", F_LoadInfo, 1},
    {"highscore_clear", F_HighscoreClear, 0},
    {"highscore_add", F_HighscoreAdd, 2},
    {"highscore_value", F_HighscoreValue, 1},
    {"highscore_name", F_HighscoreName, 1},
    {"draw_highscore", F_DrawHighscore, 4},
    {"get_integer", F_GetInteger, 2},
    {"get_integer_async", F_GetIntegerAsync, 2},
    {"get_string", F_GetString, 2},
    {"get_string_async", F_GetStringAsync, 2},
    {"get_login_async", F_GetLoginAsync, 2},
    {"get_open_filename", F_GetOpenFilename, 2},
    {"get_save_filename", F_GetSaveFilename, 2},
    {"get_open_filename_ext", F_GetOpenFilenameExt, 4},
    {"get_save_filename_ext", F_GetSaveFilenameExt, 4},
    {"keyboard_get_numlock", F_KeyboardGetNumlock, 0},
    {"keyboard_set_numlock", F_KeyboardSetNumlock, 1},
    {"keyboard_key_press", F_KeyboardKeyPress, 1},
    {"keyboard_key_release", F_KeyboardKeyRelease, 1},
    {"keyboard_set_map", F_KeyboardSetMap, 2},
    {"keyboard_get_map", F_KeyboardGetMap, 1},
    {"keyboard_unset_map", F_KeyboardUnsetMap, 0},
    {"keyboard_check", F_KeyboardCheck, 1},
    {"keyboard_check_pressed", F_KeyboardCheckPressed, 1},
    {"keyboard_check_released", F_KeyboardCheckReleased, 1},
    {"keyboard_check_direct", F_KeyboardCheckDirect, 1},
    {"mouse_check_button", F_MouseCheckButton, 1},
    {"mouse_check_button_pressed", F_MouseCheckButtonPressed, 1},
    {"mouse_check_button_released", F_MouseCheckButtonReleased, 1},
    {"mouse_wheel_up", F_MouseWheelUp, 0},
    {"mouse_wheel_down", F_MouseWheelDown, 0},
    {"keyboard_virtual_show", F_KeyboardVirtualShow, 4},
    {"keyboard_virtual_hide", F_KeyboardVirtualNothing, 0},
    {"keyboard_virtual_status", F_KeyboardVirtualNothing, 0},
    {"keyboard_virtual_height", F_KeyboardVirtualNothing, 0},
    {"keyboard_clear", F_KeyboardClear, 1},
    {"mouse_clear", F_MouseClear, 1},
    {"io_clear", F_IoClear, 0},
    {"device_mouse_dbclick_enable", F_DeviceMouseDbclickEnable, 0},
    {"browser_input_capture", F_BrowserInputCapture, 1},
};

constexpr InteractionBuiltin kDeviceInputBuiltins[] = {
    {"device_mouse_check_button", F_DeviceMouseCheckButton, 2},
    {"device_mouse_check_button_pressed", F_DeviceMouseCheckButtonPressed, 2},
    {"device_mouse_check_button_released", F_DeviceMouseCheckButtonReleased, 2},
    {"device_mouse_x", F_DeviceMouseX, 1},
    {"device_mouse_y", F_DeviceMouseY, 1},
    {"device_mouse_raw_x", F_DeviceMouseRawX, 1},
    {"device_mouse_raw_y", F_DeviceMouseRawY, 1},
    {"device_mouse_x_to_gui", F_DeviceMouseXToGui, 1},
    {"device_mouse_y_to_gui", F_DeviceMouseYToGui, 1},
    {"device_get_tilt_x", F_DeviceGetTilt, 0},
    {"device_get_tilt_y", F_DeviceGetTilt, 0},
    {"device_get_tilt_z", F_DeviceGetTilt, 0},
    {"device_is_keypad_open", F_DeviceIsKeypadOpen, 0},
    {"Ruxo_IsKeypadOpen", F_DeviceIsKeypadOpen, 0},
};

} // namespace

const InteractionBuiltin* Interaction_Builtins(int32_t* count)
{
    *count = static_cast<int32_t>(std::size(kInteractionBuiltins));
    return kInteractionBuiltins;
}

const InteractionBuiltin* DeviceInput_Builtins(int32_t* count)
{
    *count = static_cast<int32_t>(std::size(kDeviceInputBuiltins));
    return kDeviceInputBuiltins;
}

void Interaction_RegisterBuiltins()
{
    Dialog_SetCaption("Made with Vantor");
    for (const InteractionBuiltin& builtin : kInteractionBuiltins)
        BuiltinFunction_Register(builtin.name, builtin.handler, builtin.argumentCount);
    // The gesture built-ins join here when gestures exist.
}
