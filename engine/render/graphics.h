// The renderer as the runner drives it: start-up and shutdown of the
// graphics on the main window, the start and end of each frame, and the
// display globals the frame loop paces itself by. The display, batch,
// states and textures behind these live in display.h and its neighbours.
// Invariant: Start_Frame and End_Frame pair up (a second Start_Frame before
// End_Frame does nothing); every call is a safe no-op without a device.
// Main thread only, inside the frame lock while the game runs.
// May call: the display, os/os_window, the consoles.
#pragma once

#include <cstdint>
#include <vector>

extern bool VsyncEnabled;             // initially true
extern bool VBlankTimingUnavailable;  // vertical-blank timing fell back to sleeps (or there is no display rate)
extern float DisplayRefreshRate;      // Hz; 60 until the display tells
extern int32_t VBlanksPerFrame;       // vertical blanks per present while vsync is on

// Starts the graphics on the main window with the game's display flags;
// false (with the reason printed) when there is no main window or no usable
// OpenGL.
bool Runner_InitGraphics(uint32_t displayFlags = 0);
void Runner_ShutdownGraphics();
bool Graphics_IsReady();

// Opens a frame: the ScreenTexture becomes the render target. False without
// a device.
bool Start_Frame();
// Closes the frame; present false only waits for the vertical blank.
// False without a device.
bool End_Frame(bool present);

// The ScreenTexture's pixels (resolved), RGBA, top row first; false without
// a device.
bool Graphics_ReadScreenPixels(std::vector<uint8_t>* rgba, int32_t* width, int32_t* height);
// One ScreenTexture pixel as 0xAARRGGBB, counted from the top-left corner;
// false without a device or outside it.
bool Graphics_ReadPixel(int32_t x, int32_t y, uint32_t* argb);
