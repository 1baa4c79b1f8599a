// The input entries that the runner's start-up, step and shutdown call:
// set-up and release of the keyboard and mouse state, the once-per-step
// update (the latch, or a record read back in playback, and the recording),
// the pause request of a deactivated window, and the entries of video
// playback and the virtual keys.
// Least forms: game controllers, the virtual keys (128 idle records), video
// playback and the buffer-based input recorder come with their own work;
// the pause event is requested and taken, but delivering it comes with the
// pause built-ins.
// Main thread only. May call: the input state, the record file, the run
// options.
#pragma once

#include <cstdint>

#include "engine/io/input_state.h"

void IO_Init();
void IO_End();
void IO_Update();
// Takes the pause request of the window's deactivation (once per step).
void IO_PauseEvent();
void IO_RequestPauseEvent();
bool IO_PauseEventPending();
void Video_Step();
void VirtualKeys_Draw();
// The window's client size, for the centre of the locked mouse.
void IO_SetClientSize(int32_t width, int32_t height);
// The number of virtual-key records (128 between IO_Init and IO_End).
int32_t VirtualKeys_Count();

// Closes the input record ("-record") or playback ("-playback") file.
void Input_CloseRecording();
// Whether the step reads its input from a playback file (which then need not
// be open: a file that did not open plays no input at all).
bool Input_IsPlayingBack();
