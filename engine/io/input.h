// Input, video and virtual-key entries as the step calls them. Least form:
// keyboard, mouse, game controllers, video playback and virtual keys come with
// the platform-services subsystem; until then no input arrives.
#pragma once

void IO_Init();
void IO_End();
void IO_Update();
void IO_PauseEvent();
void IO_Clear();
void Run_KeyboardEvents();
void IO_JoystickEvents();
void HandleMouse();
void Video_Step();
void VirtualKeys_Draw();
// Closes the input record ("-record") or playback ("-playback") file.
// Least form: input is neither recorded nor played back yet, so no file is
// ever open.
void Input_CloseRecording();
