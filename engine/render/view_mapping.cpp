#include "engine/render/view_mapping.h"

#include "engine/render/matrix.h"
#include "engine/render/window_state.h"

#include <array>
#include <cmath>
#include <limits>

namespace {

struct MappingState {
    std::array<ViewSlot, kViewSlotCount> slots{};
    PortScale portScale;
    AppSurfacePlacement placement;
    ViewMappingHooks hooks;
};

MappingState g_map;
const ViewSlot kNoSlot{};

bool ValidSlot(int32_t n) { return n >= 0 && n < kViewSlotCount; }

double WindowWidth() { return Window_State().clientWidth; }
double WindowHeight() { return Window_State().clientHeight; }

// a / b, 0 for a zero divisor.
double SafeDivide(double a, double b) { return b != 0.0 ? a / b : 0.0; }

bool RoomSize(int32_t* width, int32_t* height)
{
    *width = 0;
    *height = 0;
    return g_map.hooks.roomSize != nullptr && g_map.hooks.roomSize(width, height);
}

bool IsCandidate(int32_t n)
{
    const ViewSlot& slot = g_map.slots[static_cast<size_t>(n)];
    return slot.set && slot.surfaceId == -1 && g_map.hooks.roomViewVisible != nullptr && g_map.hooks.roomViewVisible(n);
}

// The application-surface position of a window position (port not taken off).
void SurfacePosition(int32_t x, int32_t y, int32_t* px, int32_t* py)
{
    int32_t ox = 0;
    int32_t oy = 0;
    AppSurface_LetterboxOffsets(&ox, &oy);
    const double sx = SafeDivide(SafeDivide(g_map.placement.width, WindowWidth() - 2.0 * ox), g_map.portScale.x);
    const double sy = SafeDivide(SafeDivide(g_map.placement.height, WindowHeight() - 2.0 * oy), g_map.portScale.y);
    *px = Float_TruncToInt32((static_cast<double>(x) - ox) * sx);
    *py = Float_TruncToInt32((static_cast<double>(y) - oy) * sy);
}

bool PortContains(const ViewSlot& slot, int32_t px, int32_t py)
{
    return slot.portX <= px && px < slot.portX + slot.portWidth && slot.portY <= py && py < slot.portY + slot.portHeight;
}

void MousePosition(int32_t device, int32_t* x, int32_t* y)
{
    *x = 0;
    *y = 0;
    if (g_map.hooks.mousePosition != nullptr)
        g_map.hooks.mousePosition(device, x, y);
}

float At(const Matrix& m, int row, int column) { return m.m[row * 4 + column]; }

} // namespace

int32_t Float_TruncToInt32(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (value <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

int32_t Float_RoundToInt32(double value) { return Float_TruncToInt32(std::nearbyint(value)); }

void ViewSlot_Set(int32_t n, const ViewSlot& values)
{
    if (!ValidSlot(n))
        return;
    ViewSlot& slot = g_map.slots[static_cast<size_t>(n)];
    slot = values;
    slot.set = true;
}

void ViewSlot_Clear(int32_t n)
{
    if (ValidSlot(n))
        g_map.slots[static_cast<size_t>(n)].set = false;
}

void ViewSlots_Reset()
{
    g_map.slots.fill(ViewSlot{});
    g_map.portScale = PortScale{};
    g_map.placement.active = true;
}

const ViewSlot& ViewSlot_Get(int32_t n) { return ValidSlot(n) ? g_map.slots[static_cast<size_t>(n)] : kNoSlot; }

void ViewSlots_ComputePortScale(int32_t surfaceWidth, int32_t surfaceHeight)
{
    bool any = false;
    double left = 0.0;
    double right = 0.0;
    double top = 0.0;
    double bottom = 0.0;
    for (const ViewSlot& slot : g_map.slots) {
        if (!slot.set)
            continue;
        const double r = static_cast<double>(slot.portX) + slot.portWidth;
        const double b = static_cast<double>(slot.portY) + slot.portHeight;
        left = any ? std::min<double>(left, slot.portX) : slot.portX;
        top = any ? std::min<double>(top, slot.portY) : slot.portY;
        right = any ? std::max(right, r) : r;
        bottom = any ? std::max(bottom, b) : b;
        any = true;
    }
    g_map.portScale = PortScale{};
    if (any && right - left != 0.0)
        g_map.portScale.x = static_cast<float>(surfaceWidth / (right - left));
    if (any && bottom - top != 0.0)
        g_map.portScale.y = static_cast<float>(surfaceHeight / (bottom - top));
}

PortScale ViewSlots_GetPortScale() { return g_map.portScale; }
void ViewSlots_SetPortScale(const PortScale& scale) { g_map.portScale = scale; }

void AppSurface_SetPlacement(const AppSurfacePlacement& placement) { g_map.placement = placement; }
AppSurfacePlacement AppSurface_GetPlacement() { return g_map.placement; }

void AppSurface_LetterboxOffsets(int32_t* ox, int32_t* oy)
{
    *ox = 0;
    *oy = 0;
    const AppSurfacePlacement& p = g_map.placement;
    if (!p.keepAspect || !p.active || p.width <= 0 || p.height <= 0)
        return;
    const double sw = p.width;
    const double sh = p.height;
    const double w = WindowWidth();
    const double h = WindowHeight();
    if (h > w / (sw / sh))
        *oy = Float_TruncToInt32((h - sh / sw * w) * 0.5);
    else
        *ox = Float_TruncToInt32((w - sw / sh * h) * 0.5);
}

void AppSurface_GetPosition(int32_t* x1, int32_t* y1, int32_t* x2, int32_t* y2)
{
    const AppSurfacePlacement& p = g_map.placement;
    const double w = WindowWidth();
    const double h = WindowHeight();
    *x1 = 0;
    *y1 = 0;
    *x2 = Float_TruncToInt32(w);
    *y2 = Float_TruncToInt32(h);
    if (!p.keepAspect || !p.active || p.width <= 0 || p.height <= 0)
        return;
    const double sw = p.width;
    const double sh = p.height;
    const double a = sw / sh;
    if (h > w / a) {
        const double e = sh / sw * w;
        *y1 = Float_TruncToInt32((h - e) * 0.5);
        *y2 = Float_TruncToInt32(e + *y1);
    } else {
        *x1 = Float_TruncToInt32((w - a * h) * 0.5);
        *x2 = Float_TruncToInt32(a * h + *x1);
    }
}

void ViewMapping_SetHooks(const ViewMappingHooks* hooks) { g_map.hooks = hooks != nullptr ? *hooks : ViewMappingHooks{}; }

bool View_WindowToRoom(int32_t n, int32_t x, int32_t y, int32_t* roomX, int32_t* roomY)
{
    if (!ValidSlot(n))
        return false;
    const ViewSlot& slot = g_map.slots[static_cast<size_t>(n)];
    if (!slot.set || slot.portWidth == 0.0f || slot.portHeight == 0.0f)
        return false;
    int32_t px = 0;
    int32_t py = 0;
    SurfacePosition(x, y, &px, &py);
    px = Float_TruncToInt32(static_cast<double>(px) - Float_TruncToInt32(slot.portX));
    py = Float_TruncToInt32(static_cast<double>(py) - Float_TruncToInt32(slot.portY));
    *roomX = px;
    *roomY = py;
    Matrix viewProj{};
    Matrix inverse{};
    if (g_map.hooks.cameraMatrices == nullptr || !g_map.hooks.cameraMatrices(slot.cameraId, &viewProj, &inverse))
        return true;
    const double u = px / static_cast<double>(slot.portWidth) * 2.0 - 1.0;
    const double v = py / static_cast<double>(slot.portHeight) * 2.0 - 1.0;
    *roomX = Float_TruncToInt32(u * At(inverse, 0, 0) + v * At(inverse, 1, 0) + At(inverse, 3, 0) + 0.5);
    *roomY = Float_TruncToInt32(u * At(inverse, 0, 1) + v * At(inverse, 1, 1) + At(inverse, 3, 1) + 0.5);
    return true;
}

void View_RoomToWindow(int32_t n, float x, float y, int32_t* outX, int32_t* outY)
{
    *outX = Float_RoundToInt32(x);
    *outY = Float_RoundToInt32(y);
    if (!ValidSlot(n))
        return;
    const ViewSlot& slot = g_map.slots[static_cast<size_t>(n)];
    if (!slot.set || slot.viewWidth == 0.0f || slot.viewHeight == 0.0f)
        return;
    Matrix viewProj{};
    Matrix inverse{};
    if (g_map.hooks.cameraMatrices == nullptr || !g_map.hooks.cameraMatrices(slot.cameraId, &viewProj, &inverse))
        return;
    const Matrix& v = viewProj;
    const double w = static_cast<double>(x) * At(v, 0, 3) + static_cast<double>(y) * At(v, 1, 3) + At(v, 3, 3);
    const double cx = SafeDivide(static_cast<double>(x) * At(v, 0, 0) + static_cast<double>(y) * At(v, 1, 0) + At(v, 3, 0), w);
    const double cy = SafeDivide(static_cast<double>(x) * At(v, 0, 1) + static_cast<double>(y) * At(v, 1, 1) + At(v, 3, 1), w);
    if (w == 0.0) {
        *outX = 0;
        *outY = 0;
        return;
    }
    *outX = Float_TruncToInt32((cx * 0.5 + 0.5) * slot.portWidth + slot.portX);
    *outY = Float_TruncToInt32((cy * 0.5 + 0.5) * slot.portHeight + slot.portY);
}

void Window_ToRoom(int32_t x, int32_t y, int32_t* roomX, int32_t* roomY)
{
    int32_t roomWidth = 0;
    int32_t roomHeight = 0;
    const bool room = RoomSize(&roomWidth, &roomHeight);
    if (room) {
        bool tried = false;
        for (int32_t n = kViewSlotCount - 1; n >= 0; --n) {
            if (!IsCandidate(n))
                continue;
            tried = true;
            View_WindowToRoom(n, x, y, roomX, roomY);
            int32_t px = 0;
            int32_t py = 0;
            SurfacePosition(x, y, &px, &py);
            if (PortContains(g_map.slots[static_cast<size_t>(n)], px, py))
                return;
        }
        if (tried)
            return;
    }
    int32_t ox = 0;
    int32_t oy = 0;
    AppSurface_LetterboxOffsets(&ox, &oy);
    const double fx = room ? SafeDivide(roomWidth, WindowWidth() - 2.0 * ox) : 1.0;
    const double fy = room ? SafeDivide(roomHeight, WindowHeight() - 2.0 * oy) : 1.0;
    *roomX = Float_TruncToInt32((static_cast<double>(x) - ox) * fx);
    *roomY = Float_TruncToInt32((static_cast<double>(y) - oy) * fy);
}

int32_t View_IndexAt(int32_t x, int32_t y)
{
    int32_t roomWidth = 0;
    int32_t roomHeight = 0;
    if (!RoomSize(&roomWidth, &roomHeight))
        return -1;
    int32_t px = 0;
    int32_t py = 0;
    SurfacePosition(x, y, &px, &py);
    for (int32_t n = kViewSlotCount - 1; n >= 0; --n) {
        if (IsCandidate(n) && PortContains(g_map.slots[static_cast<size_t>(n)], px, py))
            return n;
    }
    return -1;
}

int32_t Mouse_GetRoomX(int32_t device)
{
    if (device < 0 || device > 9)
        return 0;
    int32_t x = 0;
    int32_t y = 0;
    MousePosition(device, &x, &y);
    int32_t roomWidth = 0;
    int32_t roomHeight = 0;
    if (!RoomSize(&roomWidth, &roomHeight))
        return x;
    int32_t rx = 0;
    int32_t ry = 0;
    Window_ToRoom(x, y, &rx, &ry);
    return rx;
}

int32_t Mouse_GetRoomY(int32_t device)
{
    if (device < 0 || device > 9)
        return 0;
    int32_t x = 0;
    int32_t y = 0;
    MousePosition(device, &x, &y);
    int32_t roomWidth = 0;
    int32_t roomHeight = 0;
    if (!RoomSize(&roomWidth, &roomHeight))
        return y;
    int32_t rx = 0;
    int32_t ry = 0;
    Window_ToRoom(x, y, &rx, &ry);
    return ry;
}

int32_t Mouse_GetWindowX()
{
    int32_t x = 0;
    int32_t y = 0;
    MousePosition(0, &x, &y);
    return x;
}

int32_t Mouse_GetWindowY()
{
    int32_t x = 0;
    int32_t y = 0;
    MousePosition(0, &x, &y);
    return y;
}

int32_t View_MouseWindowToRoomX(int32_t n)
{
    int32_t x = 0;
    int32_t y = 0;
    MousePosition(0, &x, &y);
    int32_t rx = 0;
    int32_t ry = 0;
    return View_WindowToRoom(n, x, y, &rx, &ry) ? rx : 0;
}

int32_t View_MouseWindowToRoomY(int32_t n)
{
    int32_t x = 0;
    int32_t y = 0;
    MousePosition(0, &x, &y);
    int32_t rx = 0;
    int32_t ry = 0;
    return View_WindowToRoom(n, x, y, &rx, &ry) ? ry : 0;
}
