#include "engine/runner/window.h"

#include "engine/input/dialogs.h"
#include "engine/input/joystick_events.h"
#include "engine/io/input.h"
#include "engine/platform/console.h"
#include "engine/layers/camera_registry.h"
#include "engine/layers/view_camera.h"
#include "engine/platform/host_state.h"
#include "engine/render/view_mapping.h"
#include "engine/world/room.h"
#include "os/os_cursor.h"
#include "os/os_messages.h"
#include "os/os_window.h"

#include <algorithm>
#include <string>

namespace {

constexpr const char* kInitialCaption = "Made with Vantor";

constexpr int32_t kAltF4 = 115;

struct MainWindowState {
    OS_Window* window = nullptr;
    bool headless = false;
    WindowCloseHandler closeHandler = nullptr;
    uint32_t gameFlags = 0;
    bool gameFlagsSet = false;
    int32_t captureCount = 0;
    int32_t cursorMode = kCursorModeGame;
    bool skipNextSize = false;
};

MainWindowState g_main;

bool IsMainWindowEvent(const OS_Event& event)
{
    return g_main.window != nullptr && event.window == g_main.window;
}

// The window state's size request and change countdown.
void RequestDisplayReset(int32_t width, int32_t height)
{
    WindowState& state = Window_State();
    state.requestedWidth = width;
    state.requestedHeight = height;
    state.changeCountdown = kWindowChangeFrames;
}

void OnResized(uint64_t kind)
{
    if (Window_State().fullscreen || (kind != SIZE_RESTORED && kind != SIZE_MAXIMIZED) || Window_GetChangeCountdown() > 0)
        return;
    const int32_t width = Window_GetClientWidth();
    const int32_t height = Window_GetClientHeight();
    if (width == 0 || height == 0)
        RequestDisplayReset(-1, -1);
    else
        RequestDisplayReset(width, height);
}

void CaptureButton()
{
    if (g_main.captureCount++ == 0)
        OS_CaptureMouse(true);
}

void ReleaseButton()
{
    if (g_main.captureCount > 0 && --g_main.captureCount == 0)
        OS_CaptureMouse(false);
}

bool GameShowsCursor()
{
    const uint32_t flags = g_main.gameFlagsSet ? g_main.gameFlags : 0;
    return (flags & kWindowFlagShowCursor) != 0;
}

// The window state's cursor while the game shows the cursor in the game's
// cursor mode; otherwise none.
void ApplyCursor()
{
    if (GameShowsCursor() && g_main.cursorMode == kCursorModeGame)
        Window_ReapplyCursor();
    else
        OS_SetCursor(OS_Cursor::None);
}

bool CurrentRoomSize(int32_t* width, int32_t* height)
{
    if (g_CurrentRoom == nullptr)
        return false;
    *width = g_CurrentRoom->m_width;
    *height = g_CurrentRoom->m_height;
    return true;
}

bool CurrentRoomViewVisible(int32_t n)
{
    return g_CurrentRoom != nullptr && n >= 0 && n < kRoomViewCount && g_CurrentRoom->m_views[static_cast<size_t>(n)].visible;
}

// The camera's matrices, rebuilt from its rectangle first when it keeps one.
bool CameraMatrices(int32_t cameraId, Matrix* viewProj, Matrix* inverseViewProj)
{
    CViewCamera* camera = g_CameraRegistry.FindById(cameraId);
    if (camera == nullptr)
        return false;
    if (camera->IsViewFromRect())
        camera->RebuildFromRect();
    camera->ViewProjMatrix(viewProj);
    camera->InverseViewProjMatrix(inverseViewProj);
    return true;
}

void DeviceWindowPosition(int32_t device, int32_t* x, int32_t* y)
{
    *x = IO_DeviceX(device);
    *y = IO_DeviceY(device);
}

// The button of a mouse message; 0 for other messages.
int32_t ButtonOf(uint32_t message, uint64_t wparam, bool* down)
{
    *down = message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN ||
            message == WM_XBUTTONDOWN;
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP: return 1;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP: return 2;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP: return 3;
    case WM_XBUTTONDOWN:
    case WM_XBUTTONUP: return ((wparam >> 16) & 0xFFFF) == 1 ? 4 : 5;
    default: return 0;
    }
}

// Alt and Ctrl go to the input layer twice: as themselves and as their
// left or right key.
int32_t SidedKey(int32_t key, int64_t lparam)
{
    const bool right = (lparam & kKeyExtendedBit) != 0;
    if (key == 18)
        return right ? 0xA5 : 0xA4;
    if (key == 17)
        return right ? 0xA3 : 0xA2;
    return 0;
}

} // namespace

void Window_SetHeadless(bool headless) { g_main.headless = headless; }

void Window_InstallRunnerHooks()
{
    WindowHooks window;
    window.showCursor = GameShowsCursor;
    window.captionChanged = Dialog_SetCaption;
    window.setMouseLocked = IO_SetMouseLock;
    window.mouseLocked = IO_GetMouseLock;
    window.mouseDeltaX = IO_MouseDeltaX;
    window.mouseDeltaY = IO_MouseDeltaY;
    Window_SetHooks(&window);
    ViewMappingHooks mapping;
    mapping.roomSize = CurrentRoomSize;
    mapping.roomViewVisible = CurrentRoomViewVisible;
    mapping.cameraMatrices = CameraMatrices;
    mapping.mousePosition = DeviceWindowPosition;
    ViewMapping_SetHooks(&mapping);
}

bool Win32_CreateMainWindow(int32_t width, int32_t height)
{
    Win32_DestroyMainWindow();
    Window_InstallRunnerHooks();
    g_SilentConsole->Output("AdjustWindowRectEx\n");
    g_SilentConsole->Output("RegisterClassEx\n");
    g_SilentConsole->Output("CreateWindowEx\n");
    OS_Window* window = nullptr;
    const uint32_t flags = g_main.gameFlagsSet ? g_main.gameFlags : 0;
    WindowGeometry geometry;
    if (OS_Video_Init()) {
        // Made hidden first: the frame's height is known only for a window.
        window = OS_Window_Create("", width, height, true, (flags & kWindowFlagResizable) != 0,
                                  (flags & kWindowFlagBorderless) != 0, (flags & kWindowFlagFullScreen) != 0);
        int screenWidth = 0;
        int screenHeight = 0;
        OS_GetScreenSize(&screenWidth, &screenHeight);
        geometry = Window_ChooseGeometry(width, height, screenWidth, screenHeight, OS_Window_GetFrameHeight(window), flags);
        if (window != nullptr && !geometry.fullscreen && (geometry.width != width || geometry.height != height))
            OS_Window_SetSizeCentred(window, geometry.width, geometry.height);
        if (window != nullptr && !g_main.headless)
            OS_Window_Show(window);
    }
    if (window == nullptr) {
        DebugConsole->Output("%s\n", OS_LastError());
        RunnerConsole->Output("Failed to create mainwindow\n");
        return false;
    }
    g_main.window = window;
    Window_State().fullscreen = geometry.fullscreen;
    g_main.captureCount = 0;
    Window_State().requestedWidth = -1;
    Window_State().requestedHeight = -1;
    Window_State().changeCountdown = 0;
    Host_SetMainWindow(window);
    OS_Window_GetSize(window, &Window_State().clientWidth, &Window_State().clientHeight);
    IO_SetClientSize(Window_State().clientWidth, Window_State().clientHeight);
    Window_State().active = OS_Window_HasFocus(window);
    Window_SetCaption(kInitialCaption);
    ApplyCursor();
    return true;
}

void Win32_DestroyMainWindow()
{
    if (g_main.window == nullptr)
        return;
    OS_Window_Destroy(g_main.window);
    g_main.window = nullptr;
    Host_SetMainWindow(nullptr);
    Window_State().active = false;
    Window_State().clientWidth = 0;
    Window_State().clientHeight = 0;
}

OS_Window* Window_GetMain() { return Host_MainWindow(); }

void Window_GetReportedSize(int32_t* width, int32_t* height)
{
    if (width != nullptr)
        *width = Window_State().clientWidth;
    if (height != nullptr)
        *height = Window_State().clientHeight;
}

float Win32_GetDisplayFrequency() { return OS_GetDisplayFrequency(); }

int32_t Win32_ShowMessageBox(const char* text)
{
    OS_ShowMessageBox(Window_GetCaption(), text);
    return 1;
}

bool Window_IsActive() { return g_main.window != nullptr && Window_State().active; }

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
        Window_State().active = true;
        break;
    case OS_EventKind::FocusLost:
        Window_State().active = false;
        break;
    case OS_EventKind::Resized:
        Window_State().clientWidth = event.x;
        Window_State().clientHeight = event.y;
        break;
    default:
        break;
    }
}

WindowGeometry Window_ChooseGeometry(int32_t width, int32_t height, int32_t screenWidth, int32_t screenHeight,
                                     int32_t captionHeight, uint32_t flags)
{
    WindowGeometry geometry;
    const bool keepAspect = (flags & kWindowFlagKeepAspect) != 0;
    geometry.borderless = (flags & kWindowFlagBorderless) != 0;
    geometry.resizable = (flags & kWindowFlagResizable) != 0;
    geometry.fullscreen = (flags & kWindowFlagFullScreen) != 0;
    int64_t w = width;
    int64_t h = height;
    if (screenWidth > 0 && screenWidth < w) {
        if (keepAspect)
            h = h * screenWidth / w;
        w = screenWidth;
    }
    const int64_t caption = geometry.borderless ? 0 : captionHeight;
    if (screenHeight > 0 && screenHeight - caption < h) {
        const int64_t lowered = std::max<int64_t>(screenHeight - caption, 1);
        if (keepAspect)
            w = w * lowered / h;
        h = lowered;
    }
    geometry.width = static_cast<int32_t>(std::max<int64_t>(w, 1));
    geometry.height = static_cast<int32_t>(std::max<int64_t>(h, 1));
    return geometry;
}

void Window_SetGameFlags(uint32_t flags)
{
    g_main.gameFlags = flags;
    g_main.gameFlagsSet = true;
    Window_SetCursor(GameShowsCursor() ? 0 : -1);
}

void Window_SetCursorMode(int32_t mode) { g_main.cursorMode = mode; }
int32_t Window_GetCursorMode() { return g_main.cursorMode; }

DisplayResetRequest Window_GetDisplayResetRequest()
{
    const WindowState& state = Window_State();
    return DisplayResetRequest{state.requestedWidth, state.requestedHeight, state.changeCountdown};
}
int32_t Window_GetCaptureCount() { return g_main.captureCount; }

void Win32_KeyDownMessage(int32_t key, bool repeat) { IO_OnKeyDown(key, repeat); }
void Win32_KeyUpMessage(int32_t key) { IO_OnKeyUp(key); }

void Win32_HandleMessage(uint32_t message, uint64_t wparam, int64_t lparam)
{
    switch (message) {
    case WM_ACTIVATE:
        if ((wparam & 0xFFFF) == 0 && lparam == 0)
            IO_RequestPauseEvent();
        break;
    case WM_CLOSE:
        if (g_main.closeHandler != nullptr)
            g_main.closeHandler();
        break;
    case WM_ACTIVATEAPP:
        IO_ClearKeys();
        IO_ClearMouseDevice(0);
        break;
    case WM_CHAR: IO_OnChar(static_cast<uint32_t>(wparam)); break;
    case WM_MOUSEMOVE:
        if ((wparam & kMouseMoveRelative) != 0)
            IO_OnMouseMotion(OS_LowWord(lparam), OS_HighWord(lparam));
        else
            IO_OnMouseMove(OS_LowWord(lparam), OS_HighWord(lparam));
        break;
    case WM_MOUSEWHEEL: {
        const int32_t delta = OS_HighWord(static_cast<int64_t>(wparam));
        if (delta > 0)
            IO_OnWheelUp();
        else if (delta < 0)
            IO_OnWheelDown();
        break;
    }
    case WM_DEVICECHANGE: Joystick_Redetect(); break;
    case kMessageResized: OnResized(wparam); break;
    case kMessageSizingEnded:
        RequestDisplayReset(std::max(Window_GetClientWidth(), 1), std::max(Window_GetClientHeight(), 1));
        break;
    default: break;
    }
}

int64_t Win32_WindowProc(OS_Window* window, uint32_t message, uint64_t wparam, int64_t lparam)
{
    // Messages of other windows (a window being destroyed, a test's) and
    // process-wide ones other than a device change are not the game's.
    if (message != WM_DEVICECHANGE && (g_main.window == nullptr || window != g_main.window))
        return 0;
    bool down = false;
    if (const int32_t button = ButtonOf(message, wparam, &down)) {
        const int32_t x = OS_LowWord(lparam);
        const int32_t y = OS_HighWord(lparam);
        if (down) {
            CaptureButton();
            IO_OnMouseButtonDown(button, x, y);
        } else {
            ReleaseButton();
            IO_OnMouseButtonUp(button, x, y);
        }
        return 0;
    }
    switch (message) {
    case WM_DESTROY:
        g_main.window = nullptr;
        if (g_main.closeHandler != nullptr)
            g_main.closeHandler();
        return 0;
    case WM_SIZE:
        if (g_main.skipNextSize) {
            g_main.skipNextSize = false;
            return 0;
        }
        Window_State().clientWidth = OS_LowWord(lparam) & 0xFFFF;
        Window_State().clientHeight = OS_HighWord(lparam) & 0xFFFF;
        if (wparam != SIZE_MINIMIZED)
            IO_SetClientSize(Window_State().clientWidth, Window_State().clientHeight);
        Win32_HandleMessage(kMessageResized, wparam, 0);
        return 0;
    case WM_ACTIVATE: Win32_HandleMessage(message, wparam, lparam); return 0;
    case WM_SETFOCUS: Window_State().active = true; return 0;
    case WM_KILLFOCUS:
        Window_State().active = false;
        // Nothing may stay pressed: the releases go to another window.
        IO_ClearKeys();
        IO_ClearMouseDevice(0);
        return 0;
    case WM_CLOSE: Win32_HandleMessage(message, wparam, lparam); return 0;
    case WM_SETCURSOR:
        // Over the frame the system's own cursors apply.
        if (OS_LowWord(lparam) != kHitClient)
            return 0;
        ApplyCursor();
        return 1;
    case WM_ACTIVATEAPP:
        Win32_HandleMessage(message, wparam, lparam);
        Window_State().active = wparam != 0;
        return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
        const auto key = static_cast<int32_t>(wparam);
        if (message == WM_SYSKEYDOWN && key == kAltF4) {
            Win32_HandleMessage(WM_CLOSE, 0, 0);
            return 0;
        }
        const bool repeat = (lparam & kKeyRepeatBit) != 0;
        Win32_KeyDownMessage(key, repeat);
        if (const int32_t sided = SidedKey(key, lparam))
            Win32_KeyDownMessage(sided, repeat);
        return 0;
    }
    case WM_KEYUP:
    case WM_SYSKEYUP: {
        const auto key = static_cast<int32_t>(wparam);
        Win32_KeyUpMessage(key);
        if (const int32_t sided = SidedKey(key, lparam))
            Win32_KeyUpMessage(sided);
        return 0;
    }
    case WM_MOUSEMOVE:
    case WM_CHAR:
    case WM_DEVICECHANGE: Win32_HandleMessage(message, wparam, lparam); return 0;
    case WM_MOUSEWHEEL:
        if (OS_HighWord(static_cast<int64_t>(wparam)) == 0)
            return 1;
        Win32_HandleMessage(message, wparam, lparam);
        return 0;
    case WM_POINTERDOWN:
        IO_PointerDown(static_cast<int32_t>(wparam & 0xFFFF), OS_LowWord(lparam), OS_HighWord(lparam));
        return 0;
    case WM_POINTERUPDATE:
        IO_PointerUpdate(static_cast<int32_t>(wparam & 0xFFFF), OS_LowWord(lparam), OS_HighWord(lparam));
        return 0;
    case WM_POINTERUP:
        IO_PointerUp(static_cast<int32_t>(wparam & 0xFFFF), OS_LowWord(lparam), OS_HighWord(lparam));
        return 0;
    default: return 0;
    }
}
