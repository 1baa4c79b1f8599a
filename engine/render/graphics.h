// The graphics device of the main window and the frame around everything
// drawn: start-up and shutdown of the OpenGL context, the start and end of
// each frame, presentation with its swap interval, the clear colour, and the
// display globals that the frame loop paces itself by.
// Invariant: Start_Frame and End_Frame pair up (a second Start_Frame before
// End_Frame does nothing); every call is a safe no-op without a device.
// The context's clip origin is the upper left (os_gl.h), so until the
// renderer draws through its own target and flips at presentation, only
// clears reach the default framebuffer.
// Main thread only, inside the frame lock while the game runs.
// May call: os/os_gl, os/os_window, engine/runner/window, the consoles.
#pragma once

#include <cstdint>

extern bool VsyncEnabled;             // initially true
extern bool VBlankTimingUnavailable;  // the display's refresh rate is unknown (no display)
extern float DisplayRefreshRate;      // Hz; 60 until the display tells
extern int32_t VBlanksPerFrame;       // vertical blanks per present while vsync is on

// Creates the context on the main window; false (with the reason printed)
// when there is no main window or no usable OpenGL.
bool Runner_InitGraphics();
void Runner_ShutdownGraphics();
bool Graphics_IsReady();

// Opens a frame on the window's framebuffer: viewport over the whole window,
// cleared to the clear colour. False without a device.
bool Start_Frame();
// Closes the frame and presents it. draw false skips drawing the
// application surface; the frame is still presented. False without a device.
bool End_Frame(bool draw);

// Makes argb (0xAARRGGBB) the clear colour and clears the framebuffer with it.
void Graphics_Clear(uint32_t argb);
uint32_t Graphics_GetClearColour();

// The back buffer's pixel at (x, y) counted from the top-left corner of the
// window as it appears on screen, as 0xAARRGGBB; valid between drawing and
// End_Frame. False without a device or outside the window.
bool Graphics_ReadPixel(int32_t x, int32_t y, uint32_t* argb);
