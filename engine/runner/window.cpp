#include "engine/runner/window.h"

#include "engine/platform/console.h"
#include "engine/platform/host_state.h"
#include "os/os_window.h"

#include <string>

namespace {

constexpr const char* kInitialCaption = "Made with Vantor";

struct MainWindowState {
    OS_Window* window = nullptr;
    bool headless = false;
    bool active = false;
    int32_t reportedWidth = 0;
    int32_t reportedHeight = 0;
    WindowCloseHandler closeHandler = nullptr;
};

MainWindowState g_main;
std::string g_caption;

bool IsMainWindowEvent(const OS_Event& event)
{
    return g_main.window != nullptr && event.window == g_main.window;
}

} // namespace

void Window_SetHeadless(bool headless) { g_main.headless = headless; }

bool Win32_CreateMainWindow(int32_t width, int32_t height)
{
    Win32_DestroyMainWindow();
    g_SilentConsole->Output("AdjustWindowRectEx\n");
    g_SilentConsole->Output("RegisterClassEx\n");
    g_SilentConsole->Output("CreateWindowEx\n");
    OS_Window* window = nullptr;
    if (OS_Video_Init())
        window = OS_Window_Create("", width, height, g_main.headless, false, false, false);
    if (window == nullptr) {
        DebugConsole->Output("%s\n", OS_LastError());
        RunnerConsole->Output("Failed to create mainwindow\n");
        return false;
    }
    g_main.window = window;
    Host_SetMainWindow(window);
    OS_Window_GetSize(window, &g_main.reportedWidth, &g_main.reportedHeight);
    g_main.active = OS_Window_HasFocus(window);
    Window_SetCaption(kInitialCaption);
    return true;
}

void Win32_DestroyMainWindow()
{
    if (g_main.window == nullptr)
        return;
    OS_Window_Destroy(g_main.window);
    g_main.window = nullptr;
    Host_SetMainWindow(nullptr);
    g_main.active = false;
    g_main.reportedWidth = 0;
    g_main.reportedHeight = 0;
}

OS_Window* Window_GetMain() { return Host_MainWindow(); }

void Window_SetCaption(const char* text, bool force)
{
    // The game's run mode can later make unforced captions a no-op; until the
    // run mode is read every caption applies.
    (void)force;
    g_caption = text != nullptr ? text : "";
    OS_Window_SetCaption(g_main.window, g_caption.c_str());
}

const char* Window_GetCaption() { return g_caption.c_str(); }

int32_t Window_GetClientWidth()
{
    int width = 0;
    OS_Window_GetSize(g_main.window, &width, nullptr);
    return width;
}

int32_t Window_GetClientHeight()
{
    int height = 0;
    OS_Window_GetSize(g_main.window, nullptr, &height);
    return height;
}

void Window_GetReportedSize(int32_t* width, int32_t* height)
{
    if (width != nullptr)
        *width = g_main.reportedWidth;
    if (height != nullptr)
        *height = g_main.reportedHeight;
}

float Win32_GetDisplayFrequency() { return OS_GetDisplayFrequency(); }

int32_t Win32_ShowMessageBox(const char* text)
{
    OS_ShowMessageBox(g_caption.c_str(), text);
    return 1;
}

bool Window_IsActive() { return g_main.window != nullptr && g_main.active; }

void Window_SetCloseHandler(WindowCloseHandler handler) { g_main.closeHandler = handler; }

void Window_HandleEvent(const OS_Event& event)
{
    if (!IsMainWindowEvent(event))
        return;
    switch (event.kind) {
    case OS_EventKind::Close:
        if (g_main.closeHandler != nullptr)
            g_main.closeHandler();
        break;
    case OS_EventKind::FocusGained:
        g_main.active = true;
        break;
    case OS_EventKind::FocusLost:
        g_main.active = false;
        break;
    case OS_EventKind::Resized:
        g_main.reportedWidth = event.x;
        g_main.reportedHeight = event.y;
        break;
    default:
        break;
    }
}
