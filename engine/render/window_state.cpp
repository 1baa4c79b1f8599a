#include "engine/render/window_state.h"

#include "engine/platform/host_state.h"
#include "engine/render/display.h"
#include "engine/render/window_change.h"
#include "os/os_cursor.h"
#include "os/os_window.h"
#include "os/os_window_frame.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

WindowState g_window;
WindowHooks g_hooks;
// Stands in for the input layer's lock when no hook is installed.
bool g_localMouseLock = false;

OS_Window* MainWindow() { return Host_MainWindow(); }

int32_t RunMode() { return g_hooks.runMode != nullptr ? g_hooks.runMode() : 2; }
bool ShowCursorOption() { return g_hooks.showCursor == nullptr || g_hooks.showCursor(); }
bool WallpaperMode() { return g_hooks.wallpaperMode != nullptr && g_hooks.wallpaperMode(); }

bool CaptionApplies(bool force)
{
    const int32_t mode = RunMode();
    return mode == 2 || mode == 3 || force;
}

// Restyles the window keeping its client area where it is.
void Restyle(bool bordered)
{
    OS_Window* window = MainWindow();
    int x = 0;
    int y = 0;
    OS_Window_GetPosition(window, &x, &y);
    OS_Window_SetBordered(window, bordered);
    OS_Window_SetPosition(window, x, y);
}

struct Rect64 {
    int64_t left, top, right, bottom;
};

Rect64 MonitorRect(const double* list, int32_t i)
{
    const double* m = list + static_cast<std::ptrdiff_t>(i) * 8;
    return Rect64{static_cast<int64_t>(m[4]), static_cast<int64_t>(m[5]), static_cast<int64_t>(m[6]),
                  static_cast<int64_t>(m[7])};
}

} // namespace

WindowState& Window_State() { return g_window; }

void WindowState_Reset()
{
    g_window = WindowState{};
    g_localMouseLock = false;
}

void Window_SetHooks(const WindowHooks* hooks) { g_hooks = hooks != nullptr ? *hooks : WindowHooks{}; }

int32_t Window_GetClientWidth()
{
    int width = 0;
    OS_Window_GetSize(MainWindow(), &width, nullptr);
    return width;
}

int32_t Window_GetClientHeight()
{
    int height = 0;
    OS_Window_GetSize(MainWindow(), nullptr, &height);
    return height;
}

void Window_SetClientSize(int32_t width, int32_t height)
{
    g_window.clientWidth = width;
    g_window.clientHeight = height;
}

int32_t Window_GetClientScreenX()
{
    int x = 0;
    OS_Window_GetPosition(MainWindow(), &x, nullptr);
    return x;
}

int32_t Window_GetClientScreenY()
{
    int y = 0;
    OS_Window_GetPosition(MainWindow(), nullptr, &y);
    return y;
}

bool Window_GetFullscreen() { return g_window.fullscreen; }
bool Window_GetBorderlessFullscreen() { return g_window.borderlessFullscreen; }
void Window_SetBorderlessFullscreen(bool on) { g_window.borderlessFullscreen = on; }
bool Window_HasBorder() { return g_window.bordered; }

void Window_SetFullscreen(bool on)
{
    if (on == g_window.fullscreen)
        return;
    if (!g_window.fullscreen) {
        g_window.windowedWidth = Window_GetClientWidth();
        g_window.windowedHeight = Window_GetClientHeight();
    }
    g_window.fullscreen = on;
    g_window.changeCountdown = kWindowChangeFrames;
    if (!g_window.borderlessFullscreen) {
        g_window.keepPosition = true;
        return;
    }
    // Borderless full screen changes the style at once; the size follows
    // with the countdown.
    g_window.bordered = !on;
    Restyle(!on);
}

void Window_SetShowBorder(bool on)
{
    if (on == g_window.bordered)
        return;
    g_window.bordered = on;
    if (g_window.fullscreen)
        return;
    Restyle(on);
    g_window.changeCountdown = kWindowChangeFrames;
}

void Window_SetSize(int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0)
        return;
    g_window.requestedWidth = width;
    g_window.requestedHeight = height;
    if (Window_GetClientWidth() == width && Window_GetClientHeight() == height)
        return;
    if (g_window.fullscreen)
        return;
    if (g_window.changeCountdown != 1 && g_window.changeCountdown <= kWindowChangeFrames)
        g_window.changeCountdown = kWindowChangeFrames;
    g_window.keepPosition = true;
    Graphics_ApplyPendingWindowSize();
}

void Window_SetPosition(int32_t x, int32_t y)
{
    if (g_window.fullscreen || WallpaperMode())
        return;
    OS_Window_SetPosition(MainWindow(), x, y);
}

void Window_SetRectangle(int32_t x, int32_t y, int32_t width, int32_t height)
{
    Window_SetPosition(x, y);
    Window_SetSize(width, height);
    g_window.keepPosition = true;
}

void Window_Center()
{
    if (g_window.fullscreen || WallpaperMode())
        return;
    OS_Window* window = MainWindow();
    const OS_Borders borders = OS_Window_GetBorders(window);
    const int64_t outerWidth = int64_t{Window_GetClientWidth()} + borders.left + borders.right;
    const int64_t outerHeight = int64_t{Window_GetClientHeight()} + borders.top + borders.bottom;
    const int64_t left = (int64_t{Display_GetWidth()} - outerWidth) / 2;
    const int64_t top = (int64_t{Display_GetHeight()} - outerHeight) / 2;
    OS_Window_SetPosition(window, static_cast<int>(left + borders.left), static_cast<int>(top + borders.top));
}

void Window_SetMinWidth(int32_t n) { g_window.minWidth = n; }
void Window_SetMaxWidth(int32_t n) { g_window.maxWidth = n; }
void Window_SetMinHeight(int32_t n) { g_window.minHeight = n; }
void Window_SetMaxHeight(int32_t n) { g_window.maxHeight = n; }

void Window_SetCaption(const char* text, bool force)
{
    if (!CaptionApplies(force))
        return;
    g_window.caption = text != nullptr ? text : "";
    Window_ApplyCaption(force);
}

const char* Window_GetCaption() { return g_window.caption.c_str(); }

void Window_ApplyCaption(bool force)
{
    if (!CaptionApplies(force))
        return;
    OS_Window_SetCaption(MainWindow(), g_window.caption.c_str());
    if (g_hooks.captionChanged != nullptr)
        g_hooks.captionChanged(g_window.caption.c_str());
}

void Window_SetColour(uint32_t colour) { g_window.colour = 0xFF000000u | colour; }
uint32_t Window_GetColour() { return g_window.colour & 0x00FFFFFFu; }

int32_t Window_CursorSlotFor(int32_t constant)
{
    switch (constant) {
    case 0:
    case -2: return 0;
    case -1:
    case -5: return 1;
    case -3: return 2;
    case -4: return 3;
    case -6: return 4;
    case -7: return 5;
    case -8: return 6;
    case -9: return 7;
    case -10: return 8;
    case -11: return 9;
    case -12:
    case -21: return 10;
    case -13:
    case -14:
    case -15:
    case -16:
    case -17:
    case -18: return 11;
    case -19: return 12;
    case -22: return 14;
    default: return -1;
    }
}

void Window_SetCursor(int32_t constant)
{
    g_window.cursor = constant;
    const int32_t slot = Window_GetMouseLocked() ? 1 : Window_CursorSlotFor(constant);
    if (slot < 0 || !ShowCursorOption())
        return;
    g_window.cursorSlot = slot;
    OS_SetCursor(static_cast<OS_Cursor>(slot));
}

int32_t Window_GetCursor() { return g_window.cursor; }

void Window_ReapplyCursor() { OS_SetCursor(static_cast<OS_Cursor>(g_window.cursorSlot)); }

void Window_SetMouseLocked(bool locked)
{
    if (locked == Window_GetMouseLocked())
        return;
    if (g_hooks.setMouseLocked != nullptr)
        g_hooks.setMouseLocked(locked);
    else
        g_localMouseLock = locked;
    OS_SetRelativeMouseMode(locked);
    Window_SetCursor(g_window.cursor);
}

bool Window_GetMouseLocked() { return g_hooks.mouseLocked != nullptr ? g_hooks.mouseLocked() : g_localMouseLock; }
int32_t Window_GetMouseDeltaX() { return g_hooks.mouseDeltaX != nullptr ? g_hooks.mouseDeltaX() : 0; }
int32_t Window_GetMouseDeltaY() { return g_hooks.mouseDeltaY != nullptr ? g_hooks.mouseDeltaY() : 0; }

void Window_SetMousePosition(int32_t x, int32_t y)
{
    if (Window_HasFocus())
        OS_Window_WarpMouse(MainWindow(), x, y);
}

int32_t Window_GetWindowedWidth() { return g_window.windowedWidth; }
int32_t Window_GetWindowedHeight() { return g_window.windowedHeight; }

bool Window_HasFocus() { return OS_Window_HasFocus(MainWindow()); }
void Window_SetActive(bool active) { g_window.active = active; }

void Window_KeepOnMonitor()
{
    int32_t x = Window_GetClientScreenX();
    int32_t y = Window_GetClientScreenY();
    const int32_t width = g_window.clientWidth;
    const int32_t height = g_window.clientHeight;
    std::vector<double> monitors;
    const int32_t count = Monitor_GetRects(x, y, x + width, y + height, &monitors);
    const int32_t best = Monitor_FindBest(x, y, width, height, count, monitors.data(), true);
    if (best >= 0) {
        const Rect64 m = MonitorRect(monitors.data(), best);
        if (int64_t{x} + width < m.left)
            x = static_cast<int32_t>(m.left);
        else if (x > m.right)
            x = static_cast<int32_t>(m.right - width);
        if (int64_t{y} + height < m.top)
            y = static_cast<int32_t>(m.top);
        else if (y > m.bottom)
            y = static_cast<int32_t>(m.bottom - height);
    }
    Window_SetPosition(x, y);
    Window_SetSize(width, height);
    g_window.keepPosition = true;
}

void Window_RunChangeCountdown()
{
    if (g_window.changeCountdown > 1) {
        Graphics_ApplyPendingWindowSize();
        --g_window.changeCountdown;
    } else if (g_window.changeCountdown == 1) {
        Graphics_ApplyWindowChange();
        g_window.changeCountdown = 0;
    }
}

int32_t Window_GetChangeCountdown() { return g_window.changeCountdown; }
void Window_SetChangeCountdown(int32_t frames) { g_window.changeCountdown = std::max(frames, 0); }

int32_t Monitor_GetRects(int32_t x1, int32_t y1, int32_t x2, int32_t y2, std::vector<double>* out)
{
    const std::vector<OS_MonitorRect> monitors = OS_GetMonitorRects();
    const auto count = static_cast<int32_t>(monitors.size());
    if (out == nullptr)
        return count;
    out->assign(monitors.size() * 8, 0.0);
    for (size_t i = 0; i < monitors.size(); ++i) {
        const OS_MonitorRect& m = monitors[i];
        const int64_t left = m.x;
        const int64_t top = m.y;
        const int64_t right = left + m.width;
        const int64_t bottom = top + m.height;
        double* row = out->data() + i * 8;
        row[4] = static_cast<double>(left);
        row[5] = static_cast<double>(top);
        row[6] = static_cast<double>(right);
        row[7] = static_cast<double>(bottom);
        if (x2 > left && x1 < right && y2 > top && y1 < bottom) {
            row[0] = static_cast<double>(std::max<int64_t>(x1, left));
            row[1] = static_cast<double>(std::max<int64_t>(y1, top));
            row[2] = static_cast<double>(std::min<int64_t>(x2, right));
            row[3] = static_cast<double>(std::min<int64_t>(y2, bottom));
        }
    }
    return count;
}

int32_t Monitor_FindBest(int32_t x, int32_t y, int32_t w, int32_t h, int32_t count, const double* list, bool nearest)
{
    if (list == nullptr || count <= 0)
        return -1;
    const int64_t left = x;
    const int64_t top = y;
    const int64_t right = left + w;
    const int64_t bottom = top + h;
    int32_t bestOverlap = -1;
    int64_t bestArea = 0;
    int32_t bestNear = -1;
    double bestDistance = 0.0;
    for (int32_t i = 0; i < count; ++i) {
        const Rect64 m = MonitorRect(list, i);
        if (right > m.left && left < m.right && bottom > m.top && top < m.bottom) {
            const int64_t area = (std::min(right, m.right) - std::max(left, m.left)) *
                                 (std::min(bottom, m.bottom) - std::max(top, m.top));
            if (bestOverlap < 0 || area > bestArea) {
                bestOverlap = i;
                bestArea = area;
            }
            continue;
        }
        const double dx = static_cast<double>(std::max<int64_t>({m.left - right, left - m.right, 0}));
        const double dy = static_cast<double>(std::max<int64_t>({m.top - bottom, top - m.bottom, 0}));
        const double distance = std::sqrt(dx * dx + dy * dy);
        if (bestNear < 0 || distance < bestDistance) {
            bestNear = i;
            bestDistance = distance;
        }
    }
    if (bestOverlap >= 0)
        return bestOverlap;
    return nearest ? bestNear : -1;
}
