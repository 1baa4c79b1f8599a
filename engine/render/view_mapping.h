// Where things are between the window, the application surface and the
// room: the 32 view slots that room drawing fills every frame, the port
// scale, the letterbox that keeps the application surface's aspect in the
// window, and the mappings of window, mouse and room positions through them.
// Float-to-integer conversions saturate (NaN gives 0); a zero-sized window,
// port or projection maps to 0 instead of dividing by zero.
// The room, its cameras and the mouse are above this layer: the runner
// installs hooks for them.
// Main thread only.
// May call: the window state (client size), the matrices.
#pragma once

#include <cstdint>

struct Matrix;

constexpr int32_t kViewSlotCount = 32;

struct ViewSlot {
    bool set = false;
    float viewX = 0.0f;
    float viewY = 0.0f;
    float viewWidth = 0.0f;
    float viewHeight = 0.0f;
    float portX = 0.0f;
    float portY = 0.0f;
    float portWidth = 0.0f;
    float portHeight = 0.0f;
    float angle = 0.0f;
    int32_t surfaceId = -1;  // -1: draws to the application surface
    int32_t cameraId = -1;
};

// Stores the slot's values and marks it set (n outside 0..31: nothing).
void ViewSlot_Set(int32_t n, const ViewSlot& values);
// Clears the set flag only; the values stay.
void ViewSlot_Clear(int32_t n);
// Every slot cleared; the application surface active.
void ViewSlots_Reset();
// Slot n (an unset empty slot for n outside 0..31).
const ViewSlot& ViewSlot_Get(int32_t n);

struct PortScale {
    float x = 1.0f;
    float y = 1.0f;
};
// From the set slots: surface width / (right-most port edge - left-most),
// likewise for heights; a zero span (or no set slot) keeps 1.
void ViewSlots_ComputePortScale(int32_t surfaceWidth, int32_t surfaceHeight);
PortScale ViewSlots_GetPortScale();
// Room drawing sets (1, 1) for the passes outside the views and restores
// the computed scale after.
void ViewSlots_SetPortScale(const PortScale& scale);

// The application surface as the frame draws it: its size, the
// keep-aspect option and whether it is active this frame.
struct AppSurfacePlacement {
    int32_t width = 0;
    int32_t height = 0;
    bool keepAspect = false;
    bool active = true;
};
void AppSurface_SetPlacement(const AppSurfacePlacement& placement);
AppSurfacePlacement AppSurface_GetPlacement();
// The letterbox bars' sizes (0 x 0 without keep-aspect or an active surface).
void AppSurface_LetterboxOffsets(int32_t* ox, int32_t* oy);
// The application surface's edges in the window.
void AppSurface_GetPosition(int32_t* x1, int32_t* y1, int32_t* x2, int32_t* y2);

// What this layer asks of the room, its cameras and the input.
struct ViewMappingHooks {
    // The current room's size; false without a room.
    bool (*roomSize)(int32_t* width, int32_t* height) = nullptr;
    // Whether room view n (0..7) is visible; false for other n.
    bool (*roomViewVisible)(int32_t n) = nullptr;
    // The camera's view-projection matrix and its inverse (rebuilt from its
    // rectangle first when it keeps one); false when no camera has the id.
    bool (*cameraMatrices)(int32_t cameraId, Matrix* viewProj, Matrix* inverseViewProj) = nullptr;
    // The window position of mouse device 0..9.
    void (*mousePosition)(int32_t device, int32_t* x, int32_t* y) = nullptr;
};
// Null removes them (no room, no cameras, the mouse at 0, 0).
void ViewMapping_SetHooks(const ViewMappingHooks* hooks);

// Saturating conversions: NaN gives 0, values beyond int32 its limits.
int32_t Float_TruncToInt32(double value);
int32_t Float_RoundToInt32(double value);

void Window_ToRoom(int32_t x, int32_t y, int32_t* roomX, int32_t* roomY);
int32_t View_IndexAt(int32_t x, int32_t y);
// Writes nothing when view n cannot map (outside 0..31, unset, zero port);
// returns whether it wrote.
bool View_WindowToRoom(int32_t n, int32_t x, int32_t y, int32_t* roomX, int32_t* roomY);
// Application-surface pixel of a room position through view n; the rounded
// room position itself when the view cannot map it.
void View_RoomToWindow(int32_t n, float x, float y, int32_t* outX, int32_t* outY);
int32_t Mouse_GetRoomX(int32_t device);
int32_t Mouse_GetRoomY(int32_t device);
int32_t Mouse_GetWindowX();
int32_t Mouse_GetWindowY();
// Mouse device 0 through view n; 0 when the view cannot map it.
int32_t View_MouseWindowToRoomX(int32_t n);
int32_t View_MouseWindowToRoomY(int32_t n);
