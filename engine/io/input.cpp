#include "engine/io/input.h"

void IO_Init() {}
void IO_End() {}
void IO_Update() {}
void IO_PauseEvent() {}
void IO_Clear() {}
void Run_KeyboardEvents() {}
void IO_JoystickEvents() {}
void HandleMouse() {}
void Video_Step() {}
void VirtualKeys_Draw() {}

void Input_CloseRecording() {}
