#include "engine/render/display.h"

#include "engine/platform/console.h"
#include "engine/platform/timing.h"
#include "engine/render/debug_overlay.h"
#include "engine/render/gpu_texture.h"
#include "engine/render/graphics.h"
#include "engine/render/matrix.h"
#include "engine/render/render_state.h"
#include "engine/render/state_apply.h"
#include "engine/render/texture_table.h"
#include "engine/render/vertex_batch.h"
#include "engine/runtime/runtime_error.h"
#include "engine/runtime/runtime_hooks.h"
#include "os/os_gl.h"
#include "os/os_window.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

constexpr int32_t kHistorySize = 60;
constexpr int32_t kOverlongLimit = 10;

struct DisplayState {
    OS_GLContext* context = nullptr;
    OS_Window* window = nullptr;
    uint32_t windowId = 0;
    uint32_t flags = 0;
    bool deviceLost = false;
    bool deviceReady = false;
    bool forceLoss = false;
    int32_t backWidth = 0;
    int32_t backHeight = 0;
    int32_t renderWidth = 0;
    int32_t renderHeight = 0;
    int32_t displayWidth = 0;
    int32_t displayHeight = 0;
    bool vsync = false;
    int32_t multisampleCaps = 0;
    int32_t aaLevel = 0;
    float compositionRate = 60.0f;
    float pacingRate = 60.0f;
    int64_t history[kHistorySize] = {};
    int32_t writeIndex = 0;
    int32_t readIndex = 0;
    int32_t overlong = 0;
    int64_t carry = 0;
    int64_t lastFrameTime = -1;
    int32_t monitor = -1;
    bool fallback = false;
    int64_t lastVBlankWait = 0;
    bool frameOpen = false;
    int32_t presentCount = 0;
    bool firstShow = true;
    int64_t lastPresent = 0;
    int swapInterval = -1;
    DeviceViewport viewport;
    std::vector<uint8_t>* capture = nullptr;
    int32_t* captureWidth = nullptr;
    int32_t* captureHeight = nullptr;
    int32_t captureAt = -1;  // -1: the next present
};

DisplayState g_display;

int32_t DefaultTimingMethod() { return 1; }
float DefaultFramesPerSecond() { return 60.0f; }
int32_t DefaultVBlanks() { return VBlanksPerFrame; }
int32_t DefaultCountdown() { return 0; }
const DisplayPacingSource kDefaultPacing{DefaultTimingMethod, DefaultFramesPerSecond, DefaultVBlanks,
                                         DefaultCountdown};
const DisplayPacingSource* g_pacing = &kDefaultPacing;

float RealRefreshRate() { return OS_GetDisplayFrequency(g_display.window); }
int32_t RealMonitor() { return OS_GL_DisplayIndex(g_display.window); }

// Sleeps to the next tick of the refresh rate, counted from the clock's zero.
bool RealWaitForVBlank(float rate)
{
    if (rate <= 0.0f)
        return false;
    const int64_t period = static_cast<int64_t>(1000000.0f / rate);
    if (period <= 0)
        return false;
    const int64_t now = Timing_GetMicroseconds();
    const int64_t next = (now / period + 1) * period;
    Timing_SleepFor(next - now, true);
    return true;
}

const VBlankBackend kRealVBlank{RealRefreshRate, RealMonitor, RealWaitForVBlank};
const VBlankBackend* g_vblank = &kRealVBlank;

void ResetHistory()
{
    g_display.writeIndex = 0;
    g_display.readIndex = 0;
    g_display.overlong = 0;
}

void ClientSize(int32_t* width, int32_t* height)
{
    int w = 0;
    int h = 0;
    OS_GL_GetDrawableSize(g_display.window, &w, &h);
    *width = w;
    *height = h;
}

void ApplySwapInterval(int interval)
{
    if (interval == g_display.swapInterval)
        return;
    // A refused interval is not asked for again every frame.
    if (!OS_GL_SetSwapInterval(interval))
        DebugConsole->Output("%s\n", OS_LastError());
    g_display.swapInterval = interval;
}

void ProbeMultisampling()
{
    g_display.multisampleCaps = 0;
    const int counts[4] = {2, 4, 8, 16};
    for (int i = 0; i < 4; ++i) {
        GLint colour[16] = {};
        GLint depth[16] = {};
        GLint colourCount = 0;
        GLint depthCount = 0;
        glGetInternalformativ(GL_RENDERBUFFER, GL_RGBA8, GL_NUM_SAMPLE_COUNTS, 1, &colourCount);
        glGetInternalformativ(GL_RENDERBUFFER, GL_RGBA8, GL_SAMPLES, std::min(colourCount, 16), colour);
        glGetInternalformativ(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, GL_NUM_SAMPLE_COUNTS, 1, &depthCount);
        glGetInternalformativ(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, GL_SAMPLES, std::min(depthCount, 16), depth);
        const auto has = [](const GLint* list, GLint n, int count) {
            for (GLint k = 0; k < std::min<GLint>(n, 16); ++k) {
                if (list[k] == count)
                    return true;
            }
            return false;
        };
        if (has(colour, colourCount, counts[i]) && has(depth, depthCount, counts[i]))
            g_display.multisampleCaps |= 1 << (i + 1);
    }
}

void CreateDeviceObjects()
{
    GPUTexture_SetMaxSize();
    GPUTexture_CreateDefaults();
    VertexBatch_CreateDeviceObjects();
}

// Forgets every GL object of the renderer: the context they lived in is gone.
void ForgetDeviceObjects()
{
    GPUTexture_ForgetAllDeviceObjects();
    VertexBatch_ForgetDeviceObjects();
    StateManager_Forget();
    RenderTarget_ReleaseDeviceObjects();
}

void DrawScreenTexture()
{
    GPUTexture* screen = GPUTexture_Screen();
    if (screen == nullptr || screen->device == nullptr)
        return;
    VertexBatch_Flush();
    GPUTexture_EnsureDeviceTexture(screen, true, -1);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, screen->device->resolveFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // The window's framebuffer counts rows from the bottom: swap them.
    glBlitFramebuffer(0, 0, screen->width, screen->height, 0, g_display.backHeight, g_display.backWidth, 0,
                      GL_COLOR_BUFFER_BIT, screen->width == g_display.backWidth && screen->height == g_display.backHeight
                                               ? GL_NEAREST
                                               : GL_LINEAR);
    if (g_display.capture != nullptr && (g_display.captureAt < 0 || g_display.captureAt == g_display.presentCount + 1)) {
        const int32_t w = g_display.backWidth;
        const int32_t h = g_display.backHeight;
        std::vector<uint8_t> rows(static_cast<size_t>(w) * h * 4);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
        g_display.capture->assign(rows.size(), 0);
        for (int32_t y = 0; y < h; ++y)
            std::memcpy(g_display.capture->data() + static_cast<size_t>(y) * w * 4,
                        rows.data() + static_cast<size_t>(h - 1 - y) * w * 4, static_cast<size_t>(w) * 4);
        *g_display.captureWidth = w;
        *g_display.captureHeight = h;
        g_display.capture = nullptr;
    }
    glEnable(GL_SCISSOR_TEST);
    StateManager_MarkDirty(kGroupBlend);
    RenderTarget_Apply();
}

} // namespace

void Display_UpdateDisplayRate()
{
    const float frequency = g_vblank->refreshRate();
    const int32_t monitor = g_vblank->monitor();
    if (monitor != g_display.monitor) {
        g_display.monitor = monitor;
        g_display.fallback = false;
        ResetHistory();
    }
    if (frequency > 0.0f) {
        const float rate = g_display.pacingRate;
        if (std::max(frequency / rate, rate / frequency) > 1.01f)
            g_display.pacingRate = frequency;
        g_display.compositionRate = frequency;
    }
    if (g_display.compositionRate <= g_display.pacingRate)
        g_display.pacingRate = g_display.compositionRate;
    DisplayRefreshRate = g_display.pacingRate;
    VBlankTimingUnavailable = g_display.fallback;
}

namespace {

bool DeviceUsable()
{
    return g_display.context != nullptr && OS_Window_Id(g_display.window) == g_display.windowId;
}

} // namespace

bool Display_HasDevice() { return g_display.deviceReady && DeviceUsable(); }

bool GR_D3D_Init(OS_Window* window, int32_t width, int32_t height, uint32_t flags)
{
    g_display.window = window;
    int32_t clientWidth = 0;
    int32_t clientHeight = 0;
    ClientSize(&clientWidth, &clientHeight);
    width = width >= clientWidth ? clientWidth : width;
    height = height >= clientHeight ? clientHeight : height;
    g_display.renderWidth = width;
    g_display.renderHeight = height;
    const bool result = Display_Init(window, width, height, flags);
    if (!result)
        return false;
    const Matrix identity = Matrix_Identity();
    Matrix_Set(kMatrixWorld, identity);
    TextureTable_Reset();
    g_RenderStates.SetDefaults();
    Graphics_SetTexture(0, nullptr);
    DeviceStates_SetDefaults();
    g_RenderStates.SetState(kRsBlendEnable, 1);
    Graphics_SetTextureFiltering((flags & kDisplayInterpolate) != 0);
    VertexBatch_Flush();
    g_RenderStates.Flush();
    Graphics_Clear(0, 1.0f, 3);
    VertexBatch_Flush();
    Graphics_SetDeviceViewport(0, 0, g_display.backWidth, g_display.backHeight);
    Graphics_SetView2D(0.0f, 0.0f, static_cast<float>(g_display.backWidth), static_cast<float>(g_display.backHeight),
                       0.0f);
    DebugOverlay_Init();
    TextureTable_EnsureWhiteTexture();
    return result;
}

bool Display_Init(OS_Window* window, int32_t width, int32_t height, uint32_t flags)
{
    g_display.aaLevel = 0;
    g_display.vsync = (flags & kDisplayVsync) != 0;
    g_display.window = window;
    if (!Display_CreateDevice())
        return false;
    Display_CreateSwapChain(window, width, height, flags);
    g_display.deviceReady = true;
    g_display.monitor = g_vblank->monitor();
    CreateDeviceObjects();
    StateManager_MarkDirty(kGroupAllDevice | kGroupTransformConstants | kGroupLightingConstants);
    ProbeMultisampling();
    return true;
}

bool Display_CreateDevice()
{
    g_display.deviceLost = false;
    OS_GLContext* context = OS_GL_CreateContext(g_display.window);
    if (context == nullptr)
        return false;
    g_display.context = context;
    g_display.windowId = OS_Window_Id(g_display.window);
    g_display.swapInterval = -1;
    // Clockwise triangles on screen are front faces.
    glFrontFace(GL_CW);
    glEnable(GL_SCISSOR_TEST);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    g_SilentConsole->Output("OpenGL %s: %s\n", OS_GL_Version(), OS_GL_Renderer());
    return true;
}

void Display_CreateSwapChain(OS_Window* window, int32_t width, int32_t height, uint32_t flags)
{
    g_display.window = window;
    g_display.flags = flags;
    g_display.backWidth = width;
    g_display.backHeight = height;
    int screenWidth = 0;
    int screenHeight = 0;
    if (OS_GetScreenSize(&screenWidth, &screenHeight)) {
        g_display.displayWidth = screenWidth;
        g_display.displayHeight = screenHeight;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    g_display.viewport = DeviceViewport{0, 0, width, height};
    glViewport(0, 0, width, height);
    glScissor(0, 0, width, height);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
}

void Display_RecreateDevice()
{
    OS_GL_DestroyContext(g_display.context);
    g_display.context = nullptr;
    g_display.deviceReady = false;
    ForgetDeviceObjects();
    if (!Display_CreateDevice())
        return;
    Display_CreateSwapChain(g_display.window, g_display.backWidth, g_display.backHeight, g_display.flags);
    g_display.deviceReady = true;
    CreateDeviceObjects();
    StateManager_MarkDirty(kGroupAllDevice | kGroupTransformConstants | kGroupLightingConstants |
                           kGroupAllSamplers);
    g_RenderStates.Flush();
    const DeviceViewport viewport = g_display.viewport;
    Graphics_SetDeviceViewport(viewport.x, viewport.y, viewport.width, viewport.height);
    if (g_display.frameOpen)
        RenderTarget_Set(0, GPUTexture_Screen());
}

void Graphics_Shutdown()
{
    Texture_FreeAll();
    Display_Shutdown();
}

void Display_Shutdown()
{
    if (g_display.context != nullptr && !DeviceUsable()) {
        // The window went first and took the context's objects with it.
        GPUTexture_FreeDefaults();
        GPUTexture_ForgetAllDeviceObjects();
        VertexBatch_ForgetDeviceObjects();
        StateManager_Forget();
        RenderTarget_ReleaseDeviceObjects();
        OS_GL_DestroyContext(g_display.context);
    } else if (g_display.context != nullptr) {
        GPUTexture_FreeDefaults();
        VertexBatch_ReleaseDeviceObjects();
        StateManager_Release();
        GPUTexture_FlushAll(true);
        RenderTarget_ReleaseDeviceObjects();
        OS_GL_DestroyContext(g_display.context);
    }
    // A capture asked for stays asked for across a restart of the graphics.
    DisplayState kept;
    kept.capture = g_display.capture;
    kept.captureWidth = g_display.captureWidth;
    kept.captureHeight = g_display.captureHeight;
    kept.captureAt = g_display.captureAt;
    g_display = kept;
}

bool Start_Frame()
{
    if (!DeviceUsable())
        return false;
    if (g_display.frameOpen)
        return true;
    Graphics_ResetTextureStages();
    RenderTarget_Set(0, GPUTexture_Screen());
    g_display.frameOpen = true;
    DebugOverlay_BeginFrame();
    return true;
}

bool End_Frame(bool present)
{
    if (!DeviceUsable())
        return false;
    if (g_display.frameOpen) {
        DebugOverlay_EndFrame();
        VertexBatch_Flush();
        VertexBatch_EndFrame();
        g_display.frameOpen = false;
    }
    if (present) {
        const int64_t t0 = Timing_GetMicroseconds();
        Display_Present();
        g_display.lastPresent = Timing_GetMicroseconds() - t0 - g_display.lastVBlankWait;
    } else {
        Display_WaitVBlank();
        g_display.lastPresent = 0;
    }
    return true;
}

bool Display_Present()
{
    g_display.firstShow = false;
    DrawScreenTexture();
    g_display.lastVBlankWait = 0;
    if (g_pacing->windowChangeCountdown() != 1) {
        int interval = 0;
        if (g_pacing->timingMethod() == 1 && !g_display.fallback) {
            const int64_t t0 = Timing_GetMicroseconds();
            const bool ready = Display_WaitVBlank();
            g_display.lastVBlankWait = Timing_GetMicroseconds() - t0;
            interval = !ready ? 1 : (g_pacing->vblanksPerFrame() == 0 ? 0 : 1);
        } else {
            interval = g_display.vsync ? 1 : 0;
        }
        ApplySwapInterval(interval);
        OS_GL_SwapWindow(g_display.window);
        ++g_display.presentCount;
        const bool lost = g_display.forceLoss || glGetError() == GL_CONTEXT_LOST;
        g_display.forceLoss = false;
        if (lost)
            Display_RecreateDevice();
    }
    Display_UpdateDisplayRate();
    return true;
}

bool Display_WaitVBlank()
{
    if (g_pacing->timingMethod() == 2)
        return true;
    const int64_t previous = g_display.lastFrameTime;
    const int64_t now = Timing_GetMicroseconds();
    if (g_display.lastFrameTime < 0)
        g_display.lastFrameTime = now;
    const float fps = g_pacing->framesPerSecond();
    const int64_t frame = fps > 0.0f ? static_cast<int64_t>(1000000.0f / fps) : 0;
    const float period = 1000000.0f / (g_display.pacingRate > 0.0f ? g_display.pacingRate : 60.0f);
    bool result = false;
    if (g_pacing->windowChangeCountdown() == 1) {
        result = false;
    } else if (g_pacing->vblanksPerFrame() <= 0) {
        result = true;
    } else if (now - g_display.lastFrameTime - g_display.carry >= frame) {
        result = true;
    } else {
        const float wanted = static_cast<float>(frame - 1500 - (now - g_display.lastFrameTime) + g_display.carry);
        const int64_t sleep = std::clamp<int64_t>(static_cast<int64_t>(wanted), 0, 1000000);
        Timing_SleepFor(sleep, true);
        const float rate = g_vblank->refreshRate();
        const int64_t t0 = Timing_GetMicroseconds();
        if (rate <= 0.0f || !g_vblank->waitForVBlank(rate)) {
            DebugConsole->Output(
                "Vsync timing not supported in this output configuration - reverting to sleep-based timing\n");
            g_display.fallback = true;
            ResetHistory();
        } else {
            const int64_t d = Timing_GetMicroseconds() - t0;
            const float limit = 1.1f * period;
            const int32_t next = (g_display.writeIndex + 1) % kHistorySize;
            if (next == g_display.readIndex) {
                if (static_cast<float>(g_display.history[g_display.readIndex]) > limit)
                    --g_display.overlong;
                g_display.readIndex = (g_display.readIndex + 1) % kHistorySize;
            }
            g_display.history[g_display.writeIndex] = d;
            if (static_cast<float>(d) > limit)
                ++g_display.overlong;
            g_display.writeIndex = next;
            if (g_display.overlong >= kOverlongLimit) {
                DebugConsole->Output("Vsync wait times out of bounds - reverting to sleep based timing\n");
                g_display.fallback = true;
                ResetHistory();
            }
        }
        result = false;
    }
    const int64_t after = Timing_GetMicroseconds();
    g_display.lastFrameTime = after;
    if (previous >= 0) {
        const int64_t limit = static_cast<int64_t>(period);
        g_display.carry = std::clamp<int64_t>(previous + g_display.carry + frame - after, -limit, limit);
    }
    VBlankTimingUnavailable = g_display.fallback;
    return result;
}

void Graphics_SetRenderSize(int32_t width, int32_t height)
{
    int32_t clientWidth = 0;
    int32_t clientHeight = 0;
    ClientSize(&clientWidth, &clientHeight);
    width = std::min(width, clientWidth);
    height = std::min(height, clientHeight);
    if (width == g_display.renderWidth && height == g_display.renderHeight)
        return;
    g_display.renderWidth = width;
    g_display.renderHeight = height;
    if (Display_HasDevice()) {
        VertexBatch_Flush();
        Graphics_SetDeviceViewport(0, 0, width, height);
    }
    Graphics_SetView2D(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height), 0.0f);
}

void Graphics_GetRenderSize(int32_t* width, int32_t* height)
{
    *width = g_display.renderWidth;
    *height = g_display.renderHeight;
}

void Graphics_SetViewport(int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (!Display_HasDevice())
        return;
    VertexBatch_Flush();
    Graphics_SetDeviceViewport(x, y, width, height);
}

void Graphics_SetDeviceViewport(int32_t x, int32_t y, int32_t width, int32_t height)
{
    g_display.viewport = DeviceViewport{x, y, width, height};
    if (!Display_HasDevice())
        return;
    glViewport(x, y, width, height);
    glDepthRange(0.0, 1.0);
    glScissor(x, y, std::max(width, 0), std::max(height, 0));
}

DeviceViewport Display_GetDeviceViewport() { return g_display.viewport; }

void Display_GetBackBufferSize(int32_t* width, int32_t* height)
{
    *width = g_display.backWidth;
    *height = g_display.backHeight;
}

void Display_SetAALevel(int32_t level)
{
    g_display.aaLevel = level != 0 && (level & g_display.multisampleCaps) != 0 ? level : 0;
}

int32_t Display_GetAALevel() { return g_display.aaLevel; }
int32_t Display_MultisampleCaps() { return g_display.multisampleCaps; }
void Display_SetVsync(bool on) { g_display.vsync = on; }
bool Display_GetVsync() { return g_display.vsync; }
uint32_t Display_GetFlags() { return g_display.flags; }
int32_t Display_GetWidth() { return g_display.displayWidth; }
int32_t Display_GetHeight() { return g_display.displayHeight; }
bool Display_ShadersSupported() { return true; }
void Display_BeforeModalDialog() {}
int64_t Display_LastPresentDuration() { return g_display.lastPresent; }
int32_t Display_PresentCount() { return g_display.presentCount; }

void HResult_Check(uint32_t result, const char* call, const char* file, int line)
{
    if (result == 0 || g_display.deviceLost)
        return;
    const char* name = file != nullptr ? std::strrchr(file, '/') : nullptr;
    char text[1024];
    std::snprintf(text, sizeof text, "Win32 function failed: HRESULT: 0x%x\n\nCall: %s at line %d in file %s", result,
                  call != nullptr ? call : "", line, name != nullptr ? name : (file != nullptr ? file : ""));
    if (result == GL_CONTEXT_LOST) {
        g_display.deviceLost = true;
        char lost[1100];
        std::snprintf(lost, sizeof lost, "%s\nDevice lost - reason: 0x%x\n", text, result);
        DebugConsole->Output("%s", lost);
        return;
    }
    Display_ShowMessage("%s", text);
}

bool HResult_CheckGL(const char* call, const char* file, int line)
{
    if (g_display.context == nullptr)
        return true;
    const GLenum error = glGetError();
    if (error == GL_NO_ERROR)
        return true;
    while (glGetError() != GL_NO_ERROR) {
    }
    HResult_Check(error, call, file, line);
    return false;
}

bool Display_DeviceLost() { return g_display.deviceLost; }

void Display_ShowMessage(const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    DebugConsole->Output("%s\n", text);
    if (!OS_Video_IsHeadless())
        g_RuntimeHooks.showMessage(text);
}

void Display_ReportRuntimeError(const char* text) { ReportRuntimeErrorText(text); }

void Display_SetPacingSource(const DisplayPacingSource* source) { g_pacing = source != nullptr ? source : &kDefaultPacing; }

void Display_SetVBlankBackend(const VBlankBackend* backend)
{
    g_vblank = backend != nullptr ? backend : &kRealVBlank;
}

bool Display_VBlankFallback() { return g_display.fallback; }
int32_t Display_OverlongCount() { return g_display.overlong; }

void Display_ResetVBlankTiming()
{
    g_display.fallback = false;
    ResetHistory();
    g_display.lastFrameTime = -1;
    g_display.carry = 0;
    VBlankTimingUnavailable = false;
}

void Display_ForceDeviceLoss() { g_display.forceLoss = true; }

void Display_CaptureNextPresent(std::vector<uint8_t>* rgba, int32_t* width, int32_t* height)
{
    Display_CapturePresent(-1, rgba, width, height);
}

void Display_CapturePresent(int32_t presentNumber, std::vector<uint8_t>* rgba, int32_t* width, int32_t* height)
{
    g_display.captureAt = presentNumber;
    g_display.capture = rgba;
    g_display.captureWidth = width;
    g_display.captureHeight = height;
}
