// The handlers of the interaction family, shared between the files that
// define them and the registrar's table. Not for other callers: scripts
// reach them through the built-in table.
#pragma once

#include <cstdint>

class CInstance;
struct RValue;

#define INTERACTION_HANDLER(name) void name(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args)

// Keyboard and mouse.
INTERACTION_HANDLER(F_KeyboardCheck);
INTERACTION_HANDLER(F_KeyboardCheckPressed);
INTERACTION_HANDLER(F_KeyboardCheckReleased);
INTERACTION_HANDLER(F_KeyboardCheckDirect);
INTERACTION_HANDLER(F_KeyboardClear);
INTERACTION_HANDLER(F_KeyboardSetMap);
INTERACTION_HANDLER(F_KeyboardGetMap);
INTERACTION_HANDLER(F_KeyboardUnsetMap);
INTERACTION_HANDLER(F_KeyboardKeyPress);
INTERACTION_HANDLER(F_KeyboardKeyRelease);
INTERACTION_HANDLER(F_KeyboardGetNumlock);
INTERACTION_HANDLER(F_KeyboardSetNumlock);
INTERACTION_HANDLER(F_KeyboardVirtualShow);
INTERACTION_HANDLER(F_KeyboardVirtualNothing);
INTERACTION_HANDLER(F_MouseCheckButton);
INTERACTION_HANDLER(F_MouseCheckButtonPressed);
INTERACTION_HANDLER(F_MouseCheckButtonReleased);
INTERACTION_HANDLER(F_MouseWheelUp);
INTERACTION_HANDLER(F_MouseWheelDown);
INTERACTION_HANDLER(F_MouseClear);
INTERACTION_HANDLER(F_IoClear);
INTERACTION_HANDLER(F_DeviceMouseDbclickEnable);
INTERACTION_HANDLER(F_BrowserInputCapture);

// Dialogs and high scores.
INTERACTION_HANDLER(F_ShowMessage);
INTERACTION_HANDLER(F_ShowQuestion);
INTERACTION_HANDLER(F_ShowMessageAsync);
INTERACTION_HANDLER(F_ShowQuestionAsync);
INTERACTION_HANDLER(F_ShowError);
INTERACTION_HANDLER(F_ShowInfo);
INTERACTION_HANDLER(F_LoadInfo);
INTERACTION_HANDLER(F_GetInteger);
INTERACTION_HANDLER(F_GetIntegerAsync);
INTERACTION_HANDLER(F_GetString);
INTERACTION_HANDLER(F_GetStringAsync);
INTERACTION_HANDLER(F_GetLoginAsync);
INTERACTION_HANDLER(F_GetOpenFilename);
INTERACTION_HANDLER(F_GetSaveFilename);
INTERACTION_HANDLER(F_GetOpenFilenameExt);
INTERACTION_HANDLER(F_GetSaveFilenameExt);
INTERACTION_HANDLER(F_HighscoreClear);
INTERACTION_HANDLER(F_HighscoreAdd);
INTERACTION_HANDLER(F_HighscoreValue);
INTERACTION_HANDLER(F_HighscoreName);
INTERACTION_HANDLER(F_DrawHighscore);

// Pointer devices.
INTERACTION_HANDLER(F_DeviceMouseCheckButton);
INTERACTION_HANDLER(F_DeviceMouseCheckButtonPressed);
INTERACTION_HANDLER(F_DeviceMouseCheckButtonReleased);
INTERACTION_HANDLER(F_DeviceMouseX);
INTERACTION_HANDLER(F_DeviceMouseY);
INTERACTION_HANDLER(F_DeviceMouseRawX);
INTERACTION_HANDLER(F_DeviceMouseRawY);
INTERACTION_HANDLER(F_DeviceMouseXToGui);
INTERACTION_HANDLER(F_DeviceMouseYToGui);
INTERACTION_HANDLER(F_DeviceGetTilt);
INTERACTION_HANDLER(F_DeviceIsKeypadOpen);

// Runs the pump the runner installed (nothing before it does).
void Interaction_PumpMessages();
// Whether the double-click setting is on.
bool Interaction_DoubleClicksEnabled();
