// The arithmetic of the room drawing that needs no device: where the
// application surface's picture lands in the window (letterboxing), the GUI
// pass's scale, translation, inverse mapping and cull rectangle, the scale
// from view ports to application-surface pixels, and the render size a room
// asks for. Pure functions of their arguments.
// Invariant: no result divides by zero: a zero or negative extent keeps a
// scale of 1 and a picture of nothing.
// May call: nothing.
#pragma once

#include <cstdint>

struct RoomView;

// A rectangle in window pixels.
struct PictureRect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};

// The picture of a surfaceWidth x surfaceHeight surface drawn into a target
// of width x height: the whole target, or with keepAspect the largest
// rectangle of the surface's aspect, centred with bars on two sides. An
// empty surface gives an empty picture.
PictureRect AppSurface_Letterbox(int32_t surfaceWidth, int32_t surfaceHeight, int32_t width, int32_t height,
                                 bool keepAspect);

// Offset value that leaves a GUI maximise offset unset.
constexpr float kGuiOffsetUnset = 2147483648.0f;

// What display_set_gui_size and display_set_gui_maximise set.
struct GuiSettings {
    int32_t width = -1;   // -1: follow the application surface
    int32_t height = -1;
    bool maximise = false;
    float maximiseScaleX = 1.0f;
    float maximiseScaleY = 1.0f;
    float maximiseOffsetX = kGuiOffsetUnset;
    float maximiseOffsetY = kGuiOffsetUnset;
};

// The GUI pass's view transform: x' = x * scale + translate (then the
// projection of the whole window centred on the origin), its inverse (a
// window position back to GUI space, for the mouse) and the
// rectangle of GUI space the window shows.
struct GuiTransform {
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    float translateX = 0.0f;
    float translateY = 0.0f;
    float inverseScaleX = 1.0f;
    float inverseScaleY = 1.0f;
    float inverseTranslateX = 0.0f;
    float inverseTranslateY = 0.0f;
    float cullLeft = 0.0f;
    float cullTop = 0.0f;
    float cullRight = 0.0f;
    float cullBottom = 0.0f;
};

// windowWidth x windowHeight is the back buffer; appWidth x appHeight the
// application surface's size, or negative when there is none; picture is
// where the application surface lies in the window (left, top, right,
// bottom). A GUI size of 0 is taken as a scale of 1.
GuiTransform Gui_ComputeTransform(const GuiSettings& settings, int32_t windowWidth, int32_t windowHeight,
                                  int32_t appWidth, int32_t appHeight, float left, float top, float right,
                                  float bottom);

// The application-surface pixels per port pixel: the application size over
// the extent of the visible views' ports. No visible view, or an extent of
// 0, keeps that axis at 1.
struct PortScaleXY {
    float x = 1.0f;
    float y = 1.0f;
};
PortScaleXY Views_ComputePortScale(const RoomView* views, int32_t count, int32_t appWidth, int32_t appHeight);

// The render size a room wants: the far corner of its visible views' ports
// (at least 8 x 8) with views, else the room's size; each limited to the
// client size.
void Room_WantedRenderSize(bool viewsEnabled, const RoomView* views, int32_t count, int32_t roomWidth,
                           int32_t roomHeight, int32_t clientWidth, int32_t clientHeight, int32_t* width,
                           int32_t* height);
