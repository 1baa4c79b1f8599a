// The display device: the OpenGL context of the main window (os_gl.h) with
// the frame around everything drawn. Every frame goes into the ScreenTexture
// (a window-sized framebuffer object, row 0 on top); presenting blits it,
// resolved, into the window's framebuffer with its rows swapped and swaps
// with the sync interval. Also frame pacing by vertical blanks (a sleep to
// the next tick of the display mode's refresh rate; displays that report no
// rate cannot be waited on), the device viewport and scissor, re-creation of
// the context on the same window after a loss, and the one routine through
// which GL failures are reported.
// Invariant: Start_Frame and End_Frame pair up; every entry is a safe no-op
// without a device.
// Main thread only, inside the frame lock while the game runs.
// May call: os/os_gl, os/os_window, every renderer part, the consoles.
#pragma once

#include <cstdint>
#include <vector>

struct OS_Window;

// DisplayFlags bits.
enum : uint32_t {
    kDisplayFullScreen = 1u << 0,
    kDisplayVsync = 1u << 1,
    kDisplayInterpolate = 1u << 3,
    kDisplayKeepAspect = 1u << 4,
    kDisplayBorderless = 1u << 14,
};

struct DeviceViewport {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

bool Display_HasDevice();
bool GR_D3D_Init(OS_Window* window, int32_t width, int32_t height, uint32_t flags);
bool Display_Init(OS_Window* window, int32_t width, int32_t height, uint32_t flags);
bool Display_CreateDevice();
void Display_CreateSwapChain(OS_Window* window, int32_t width, int32_t height, uint32_t flags);
void Display_RecreateDevice();
void Graphics_Shutdown();
void Display_Shutdown();
bool Display_Present();
bool Display_WaitVBlank();
void Graphics_SetRenderSize(int32_t width, int32_t height);
void Graphics_GetRenderSize(int32_t* width, int32_t* height);
void Graphics_SetViewport(int32_t x, int32_t y, int32_t width, int32_t height);
void Graphics_SetDeviceViewport(int32_t x, int32_t y, int32_t width, int32_t height);
DeviceViewport Display_GetDeviceViewport();
void Display_GetBackBufferSize(int32_t* width, int32_t* height);
void Display_SetAALevel(int32_t level);
int32_t Display_GetAALevel();
int32_t Display_MultisampleCaps();
void Display_SetVsync(bool on);
bool Display_GetVsync();
uint32_t Display_GetFlags();
int32_t Display_GetWidth();
int32_t Display_GetHeight();
bool Display_ShadersSupported();
void Display_BeforeModalDialog();
int64_t Display_LastPresentDuration();
int32_t Display_PresentCount();

// Reports a failure: "Win32 function failed: HRESULT: 0x%x ..." with the GL
// code as the result; a lost context is device removal.
void HResult_Check(uint32_t result, const char* call, const char* file, int line);
// glGetError after a creation; false (and reported) when it failed.
bool HResult_CheckGL(const char* call, const char* file, int line);
bool Display_DeviceLost();

// A message the user must see: a message box, or the debug console headless.
void Display_ShowMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Display_ReportRuntimeError(const char* text);

// What the pacing reads from the frame loop.
struct DisplayPacingSource {
    int32_t (*timingMethod)();        // 0 sleep, 1 vertical-blank counting, 2 no wait
    float (*framesPerSecond)();
    int32_t (*vblanksPerFrame)();
    int32_t (*windowChangeCountdown)();
};
void Display_SetPacingSource(const DisplayPacingSource* source);

// The vertical-blank clock: the display mode's refresh rate (0 when the
// display reports none), the monitor the window is on, and the wait for the
// next blank (false when it cannot be waited on). Null restores the real one.
struct VBlankBackend {
    float (*refreshRate)();
    int32_t (*monitor)();
    bool (*waitForVBlank)(float rate);
};
void Display_SetVBlankBackend(const VBlankBackend* backend);
// The display rate and monitor check that follows each present.
void Display_UpdateDisplayRate();
bool Display_VBlankFallback();
int32_t Display_OverlongCount();
// Clears the fallback and the history (a window change enables vertical-blank timing again).
void Display_ResetVBlankTiming();

// Test hooks: the next present finds the context lost and re-creates it;
// the next present (or present number `presentNumber`, counted from 1 since
// start-up) copies the window's framebuffer, top row first, as RGBA.
void Display_ForceDeviceLoss();
void Display_CaptureNextPresent(std::vector<uint8_t>* rgba, int32_t* width, int32_t* height);
void Display_CapturePresent(int32_t presentNumber, std::vector<uint8_t>* rgba, int32_t* width, int32_t* height);
