#include "engine/render/graphics.h"

#include "engine/platform/console.h"
#include "engine/platform/host_state.h"
#include "engine/runtime/runtime_hooks.h"
#include "os/os_gl.h"
#include "os/os_window.h"

#include <epoxy/gl.h>

#include <algorithm>

bool VsyncEnabled = true;
bool VBlankTimingUnavailable = false;
float DisplayRefreshRate = 60.0f;
int32_t VBlanksPerFrame = 1;

namespace {

struct GraphicsState {
    OS_GLContext* context = nullptr;
    OS_Window* window = nullptr;
    // The window's id at start-up: the device is usable only while that very
    // window is open (its context stops being current when it goes).
    uint32_t windowId = 0;
    bool frameOpen = false;
    int swapInterval = -1;
    uint32_t clearColour = 0;
};

GraphicsState g_gfx;

bool DeviceUsable()
{
    return g_gfx.context != nullptr && OS_Window_Id(g_gfx.window) == g_gfx.windowId;
}

void ClearNow()
{
    const uint32_t c = g_gfx.clearColour;
    glClearColor(static_cast<float>((c >> 16) & 0xFF) / 255.0f, static_cast<float>((c >> 8) & 0xFF) / 255.0f,
                 static_cast<float>(c & 0xFF) / 255.0f, static_cast<float>(c >> 24) / 255.0f);
    glClearDepth(1.0);
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

void ReportInitFailure(const char* reason)
{
    RunnerConsole->Output("Init Graphics failed: %s\n", reason);
    if (!OS_Video_IsHeadless())
        g_RuntimeHooks.showMessage(reason);
}

void RefreshDisplayRate()
{
    const float frequency = OS_GetDisplayFrequency(g_gfx.window);
    if (frequency > 0.0f)
        DisplayRefreshRate = frequency;
}

void ApplySwapInterval()
{
    const int interval = VsyncEnabled ? std::max<int32_t>(VBlanksPerFrame, 0) : 0;
    if (interval == g_gfx.swapInterval)
        return;
    // A refused interval is not asked for again every frame: the driver keeps
    // whatever it does and the frame loop paces by sleeping.
    if (!OS_GL_SetSwapInterval(interval))
        DebugConsole->Output("%s\n", OS_LastError());
    g_gfx.swapInterval = interval;
}

} // namespace

bool Runner_InitGraphics()
{
    Runner_ShutdownGraphics();
    g_SilentConsole->Output("GR_D3D_Init()\n");
    OS_Window* window = Host_MainWindow();
    if (window == nullptr) {
        ReportInitFailure("there is no main window");
        return false;
    }
    OS_GLContext* context = OS_GL_CreateContext(window);
    if (context == nullptr) {
        ReportInitFailure(OS_LastError());
        return false;
    }
    g_gfx.context = context;
    g_gfx.window = window;
    g_gfx.windowId = OS_Window_Id(window);
    g_gfx.frameOpen = false;
    g_gfx.swapInterval = -1;
    g_SilentConsole->Output("OpenGL %s: %s\n", OS_GL_Version(), OS_GL_Renderer());

    const float frequency = OS_GetDisplayFrequency(window);
    VBlankTimingUnavailable = frequency <= 0.0f;
    DisplayRefreshRate = frequency > 0.0f ? frequency : 60.0f;

    ApplySwapInterval();
    int width = 0;
    int height = 0;
    OS_GL_GetDrawableSize(window, &width, &height);
    glViewport(0, 0, width, height);
    Graphics_Clear(0);
    return true;
}

void Runner_ShutdownGraphics()
{
    if (g_gfx.context == nullptr)
        return;
    OS_GL_DestroyContext(g_gfx.context);
    g_gfx = GraphicsState{};
}

bool Graphics_IsReady() { return DeviceUsable(); }

bool Start_Frame()
{
    if (!DeviceUsable())
        return false;
    if (g_gfx.frameOpen)
        return true;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    int width = 0;
    int height = 0;
    OS_GL_GetDrawableSize(g_gfx.window, &width, &height);
    glViewport(0, 0, width, height);
    ClearNow();
    g_gfx.frameOpen = true;
    return true;
}

bool End_Frame(bool draw)
{
    (void)draw;  // no application surface yet: the frame is the back buffer
    if (!DeviceUsable())
        return false;
    g_gfx.frameOpen = false;
    RefreshDisplayRate();
    ApplySwapInterval();
    OS_GL_SwapWindow(g_gfx.window);
    return true;
}

void Graphics_Clear(uint32_t argb)
{
    g_gfx.clearColour = argb;
    if (DeviceUsable())
        ClearNow();
}

uint32_t Graphics_GetClearColour() { return g_gfx.clearColour; }

bool Graphics_ReadPixel(int32_t x, int32_t y, uint32_t* argb)
{
    if (!DeviceUsable() || argb == nullptr)
        return false;
    int width = 0;
    int height = 0;
    OS_GL_GetDrawableSize(g_gfx.window, &width, &height);
    if (x < 0 || y < 0 || x >= width || y >= height)
        return false;
    GLint previousRead = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousRead);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    unsigned char rgba[4] = {};
    // Window coordinates count rows from the bottom, whatever the clip origin.
    glReadPixels(x, height - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previousRead));
    *argb = (static_cast<uint32_t>(rgba[3]) << 24) | (static_cast<uint32_t>(rgba[0]) << 16) |
            (static_cast<uint32_t>(rgba[1]) << 8) | rgba[2];
    return true;
}
