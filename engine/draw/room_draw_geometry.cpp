#include "engine/draw/room_draw_geometry.h"

#include "engine/world/room.h"

#include <algorithm>
#include <cmath>

PictureRect AppSurface_Letterbox(int32_t surfaceWidth, int32_t surfaceHeight, int32_t width, int32_t height,
                                 bool keepAspect)
{
    if (surfaceWidth <= 0 || surfaceHeight <= 0 || width <= 0 || height <= 0)
        return PictureRect{};
    const float tw = static_cast<float>(width);
    const float th = static_cast<float>(height);
    PictureRect picture{0.0f, 0.0f, tw, th};
    if (!keepAspect)
        return picture;
    const float sw = static_cast<float>(surfaceWidth);
    const float sh = static_cast<float>(surfaceHeight);
    const float fullHeight = tw / (sw / sh);
    if (th > fullHeight) {
        picture.height = sh / sw * tw;
        picture.y = (th - picture.height) / 2.0f;
    } else if (th < fullHeight) {
        picture.width = sw / sh * th;
        picture.x = (tw - picture.width) / 2.0f;
    }
    return picture;
}

namespace {

// floor/ceil of a GUI edge, kept in int32 (NaN and huge values saturate).
float WholeEdge(double value)
{
    if (std::isnan(value))
        return 0.0f;
    value = std::clamp(value, -2147483648.0, 2147483647.0);
    return static_cast<float>(static_cast<int32_t>(value));
}

} // namespace

GuiTransform Gui_ComputeTransform(const GuiSettings& settings, int32_t windowWidth, int32_t windowHeight,
                                  int32_t appWidth, int32_t appHeight, float left, float top, float right,
                                  float bottom)
{
    const int32_t guiWidth = settings.width >= 0 ? settings.width : (appWidth >= 0 ? appWidth : windowWidth);
    const int32_t guiHeight = settings.height >= 0 ? settings.height : (appHeight >= 0 ? appHeight : windowHeight);
    const float halfWidth = static_cast<float>(windowWidth) / 2.0f;
    const float halfHeight = static_cast<float>(windowHeight) / 2.0f;
    GuiTransform t;
    if (settings.maximise) {
        const float baseX = -std::floor(halfWidth);
        const float baseY = -std::floor(halfHeight);
        t.translateX = settings.maximiseOffsetX != kGuiOffsetUnset ? settings.maximiseOffsetX + baseX : baseX;
        t.translateY = settings.maximiseOffsetY != kGuiOffsetUnset ? settings.maximiseOffsetY + baseY : baseY;
        t.scaleX = settings.maximiseScaleX;
        t.scaleY = settings.maximiseScaleY;
    } else {
        t.scaleX = guiWidth != 0 ? (right - left) / static_cast<float>(guiWidth) : 1.0f;
        t.scaleY = guiHeight != 0 ? (bottom - top) / static_cast<float>(guiHeight) : 1.0f;
        t.translateX = -(right - left) / 2.0f;
        t.translateY = -(bottom - top) / 2.0f;
    }
    if (t.scaleX == 0.0f || !std::isfinite(t.scaleX))
        t.scaleX = 1.0f;
    if (t.scaleY == 0.0f || !std::isfinite(t.scaleY))
        t.scaleY = 1.0f;
    t.inverseScaleX = 1.0f / t.scaleX;
    t.inverseScaleY = 1.0f / t.scaleY;
    t.inverseTranslateX = -(halfWidth + t.translateX) / t.scaleX;
    t.inverseTranslateY = -(halfHeight + t.translateY) / t.scaleY;
    t.cullLeft = WholeEdge(std::floor((-halfWidth - t.translateX) / t.scaleX));
    t.cullRight = WholeEdge(std::ceil((halfWidth - t.translateX) / t.scaleX));
    t.cullTop = WholeEdge(std::floor((-halfHeight - t.translateY) / t.scaleY));
    t.cullBottom = WholeEdge(std::ceil((halfHeight - t.translateY) / t.scaleY));
    return t;
}

PortScaleXY Views_ComputePortScale(const RoomView* views, int32_t count, int32_t appWidth, int32_t appHeight)
{
    int64_t right = -999999;
    int64_t bottom = -999999;
    int64_t left = 999999;
    int64_t top = 999999;
    bool any = false;
    for (int32_t i = 0; i < count; ++i) {
        const RoomView& view = views[i];
        if (!view.visible)
            continue;
        any = true;
        right = std::max(right, static_cast<int64_t>(view.xport) + view.wport);
        bottom = std::max(bottom, static_cast<int64_t>(view.yport) + view.hport);
        left = std::min<int64_t>(left, view.xport);
        top = std::min<int64_t>(top, view.yport);
    }
    PortScaleXY scale;
    if (!any)
        return scale;
    const int64_t width = right - left;
    const int64_t height = bottom - top;
    if (width != 0)
        scale.x = static_cast<float>(appWidth) / static_cast<float>(width);
    if (height != 0)
        scale.y = static_cast<float>(appHeight) / static_cast<float>(height);
    return scale;
}

void Room_WantedRenderSize(bool viewsEnabled, const RoomView* views, int32_t count, int32_t roomWidth,
                           int32_t roomHeight, int32_t clientWidth, int32_t clientHeight, int32_t* width,
                           int32_t* height)
{
    int64_t w = roomWidth;
    int64_t h = roomHeight;
    if (viewsEnabled) {
        w = 8;
        h = 8;
        for (int32_t i = 0; i < count; ++i) {
            if (!views[i].visible)
                continue;
            w = std::max(w, static_cast<int64_t>(views[i].xport) + views[i].wport);
            h = std::max(h, static_cast<int64_t>(views[i].yport) + views[i].hport);
        }
    }
    *width = static_cast<int32_t>(std::min<int64_t>(w, clientWidth));
    *height = static_cast<int32_t>(std::min<int64_t>(h, clientHeight));
}
