// The step's input event passes: keyboard (5), key press (9), key release
// (10) and mouse events (6, including enter, leave and the wheel) made from
// the latched input, and the room position of the mouse that the mouse pass
// tests instances against.
// Invariant: a pass reaches only instances that existed when it began and
// are not deleted, deactivated or being destroyed; objects are visited in
// the per-event list's order.
// Main thread only. May call: event dispatch, the object lists, instance
// geometry, the input state, the main window's visibility (os/os_window).
#pragma once

#include "engine/render/view_mapping.h"

#include <cstdint>

// Every instance of every object listed for (type, number) gets the event.
void InputEvent_PerformAll(int32_t type, int32_t number);
// The same over mouse event (6, number), for instances whose mask holds the
// mouse's room position.
void MouseEvent_PerformAtPoint(int32_t number);
void MouseEvent_EnterLeave();
void Run_KeyboardEvents();
// The mouse pass; nothing while the main window is not visible or the debug
// overlay has the mouse.
void HandleMouse();
// Whether the mouse pass runs for the main window: true while it is shown and
// not minimised, in a headless run (whose window is never shown), and when
// there is no main window (nothing hides the game).
bool MainWindow_IsVisible();

// The device's position in the room is the view mapping's Mouse_GetRoomX
// and Mouse_GetRoomY (engine/render/view_mapping.h).

// Whether the debug overlay takes the keyboard or the mouse. Least form: it
// never does (there is no overlay yet).
bool DebugOverlay_WantsKeyboard();
bool DebugOverlay_WantsMouse();

// The mouse pass's memory (room positions, instances' mouse-over states)
// back to its start (game start, tests).
void InputEvents_Reset();
