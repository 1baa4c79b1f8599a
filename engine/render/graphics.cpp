#include "engine/render/graphics.h"

#include "engine/platform/console.h"
#include "engine/platform/host_state.h"
#include "engine/render/display.h"
#include "engine/render/gpu_texture.h"
#include "engine/render/read_back.h"
#include "engine/render/vertex_batch.h"
#include "engine/runtime/runtime_hooks.h"
#include "os/os_gl.h"
#include "os/os_window.h"

#include <epoxy/gl.h>

bool VsyncEnabled = true;
bool VBlankTimingUnavailable = false;
float DisplayRefreshRate = 60.0f;
int32_t VBlanksPerFrame = 1;

namespace {

void ReportInitFailure(const char* reason)
{
    RunnerConsole->Output("Init Graphics failed: %s\n", reason);
    if (!OS_Video_IsHeadless())
        g_RuntimeHooks.showMessage(reason);
}

} // namespace

bool Runner_InitGraphics(uint32_t displayFlags)
{
    Runner_ShutdownGraphics();
    g_SilentConsole->Output("GR_D3D_Init()\n");
    OS_Window* window = Host_MainWindow();
    if (window == nullptr) {
        ReportInitFailure("there is no main window");
        return false;
    }
    int width = 0;
    int height = 0;
    OS_GL_GetDrawableSize(window, &width, &height);
    if (!GR_D3D_Init(window, width, height, displayFlags)) {
        ReportInitFailure(OS_LastError());
        Runner_ShutdownGraphics();
        return false;
    }
    const float frequency = OS_GetDisplayFrequency(window);
    VBlankTimingUnavailable = frequency <= 0.0f;
    DisplayRefreshRate = frequency > 0.0f ? frequency : 60.0f;
    return true;
}

void Runner_ShutdownGraphics() { Graphics_Shutdown(); }

bool Graphics_IsReady()
{
    OS_Window* window = Host_MainWindow();
    return Display_HasDevice() && window != nullptr && OS_Window_Handle(window) != nullptr;
}

bool Graphics_ReadScreenPixels(std::vector<uint8_t>* rgba, int32_t* width, int32_t* height)
{
    GPUTexture* screen = GPUTexture_Screen();
    if (!Graphics_IsReady() || screen == nullptr || rgba == nullptr || screen->format != kFormatRGBA8)
        return false;
    const PixelBlock pixels = Graphics_ReadScreenPixels(0, 0, screen->width, screen->height, nullptr);
    if (pixels == nullptr)
        return false;
    const size_t bytes = ReadBack_ByteSize(screen->width, screen->height, 4);
    rgba->assign(pixels.get(), pixels.get() + bytes);
    *width = screen->width;
    *height = screen->height;
    return true;
}

bool Graphics_ReadPixel(int32_t x, int32_t y, uint32_t* argb)
{
    std::vector<uint8_t> rgba;
    int32_t width = 0;
    int32_t height = 0;
    if (argb == nullptr || !Graphics_ReadScreenPixels(&rgba, &width, &height))
        return false;
    if (x < 0 || y < 0 || x >= width || y >= height)
        return false;
    const uint8_t* p = rgba.data() + (static_cast<size_t>(y) * width + x) * 4;
    *argb = (static_cast<uint32_t>(p[3]) << 24) | (static_cast<uint32_t>(p[0]) << 16) |
            (static_cast<uint32_t>(p[1]) << 8) | p[2];
    return true;
}
