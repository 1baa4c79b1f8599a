#include "engine/render/window_change.h"

#include "engine/platform/console.h"
#include "engine/platform/host_state.h"
#include "engine/render/display.h"
#include "engine/render/gpu_texture.h"
#include "engine/render/render_state.h"
#include "engine/render/surface.h"
#include "engine/render/vertex_batch.h"
#include "engine/render/window_state.h"
#include "os/os_gl.h"
#include "os/os_window.h"
#include "os/os_window_frame.h"

#include <algorithm>

namespace {

constexpr uint32_t kClearAll = 3;  // colour, depth and stencil

void PlaceCentred(OS_Window* window, int32_t width, int32_t height)
{
    int32_t monitorWidth = 0;
    int32_t monitorHeight = 0;
    Display_GetMonitorSize(&monitorWidth, &monitorHeight);
    OS_Window_SetClientSize(window, width, height);
    OS_Window_SetPosition(window, (monitorWidth - width) / 2, (monitorHeight - height) / 2);
}

} // namespace

void Graphics_ApplyPendingWindowSize()
{
    const WindowState& state = Window_State();
    if (state.fullscreen || state.exclusiveFullscreen || state.requestedWidth == -1 || state.requestedHeight == -1)
        return;
    OS_Window* window = Host_MainWindow();
    if (window == nullptr)
        return;
    OS_Window_SetClientSize(window, state.requestedWidth, state.requestedHeight);
    Graphics_SetRenderSize(state.requestedWidth, state.requestedHeight);
}

void Display_GetMonitorSize(int32_t* width, int32_t* height)
{
    *width = 0;
    *height = 0;
    const std::vector<OS_MonitorRect> monitors = OS_GetMonitorRects();
    const int index = OS_GL_DisplayIndex(Host_MainWindow());
    if (index >= 0 && static_cast<size_t>(index) < monitors.size()) {
        *width = monitors[static_cast<size_t>(index)].width;
        *height = monitors[static_cast<size_t>(index)].height;
        return;
    }
    int w = 0;
    int h = 0;
    OS_GetScreenSize(&w, &h);
    *width = w;
    *height = h;
}

void Display_ApplyWindowChange()
{
    WindowState& state = Window_State();
    Display_ResetVBlankTiming();
    OS_Window* window = Host_MainWindow();
    int32_t width = 0;
    int32_t height = 0;
    Display_GetBackBufferSize(&width, &height);
    if (state.fullscreen) {
        OS_Window_SetFullscreen(window, true, state.borderlessFullscreen);
        state.exclusiveFullscreen = !state.borderlessFullscreen;
        Display_GetMonitorSize(&width, &height);
        if (state.borderlessFullscreen)
            state.keepPosition = false;
    } else {
        const bool leaving = state.exclusiveFullscreen || OS_Window_IsFullscreen(window);
        if (leaving)
            OS_Window_SetFullscreen(window, false, false);
        state.exclusiveFullscreen = false;
        if (state.requestedWidth > 0 && state.requestedHeight > 0) {
            width = state.requestedWidth;
            height = state.requestedHeight;
            state.windowedWidth = width;
            state.windowedHeight = height;
        } else if (leaving && state.windowedWidth > 0 && state.windowedHeight > 0) {
            width = state.windowedWidth;
            height = state.windowedHeight;
        }
        state.clientWidth = std::max(width, 1);
        state.clientHeight = std::max(height, 1);
        if (state.keepPosition) {
            OS_Window_SetClientSize(window, width, height);
        } else {
            DebugConsole->Output("Resizing window...\n");
            PlaceCentred(window, width, height);
        }
        Window_KeepOnMonitor();
    }
    width = std::max(width, 1);
    height = std::max(height, 1);
    state.clientWidth = width;
    state.clientHeight = height;
    state.keepPosition = false;
    if (Display_HasDevice()) {
        Display_CreateSwapChain(window, width, height, Display_GetFlags());
        GPUTexture_RecreateScreenTexture();
        Graphics_SetRenderSize(width, height);
        Graphics_Clear(0, 1.0f, kClearAll);
    }
    state.requestedWidth = -1;
    state.requestedHeight = -1;
}

bool Graphics_ApplyWindowChange()
{
    // Surfaces belong to the old size.
    Surface_FreeAll();
    Display_ApplyWindowChange();
    if (Display_HasDevice()) {
        Graphics_Clear(0, 1.0f, kClearAll);
        RenderStateManager_Flush();
    }
    return true;
}
