// Surfaces: off-screen render targets that scripts draw into and then draw,
// copy, read or save. Each is a texture-table entry whose GPU texture is a
// render target (with a depth-stencil buffer while the depth flag is set),
// registered under a small integer id. Ids come from a counter that only
// grows, so a freed id is never handed out again. Also the application
// surface's record: the room is drawn into that surface, which is an
// ordinary registered surface whose size is read from this record.
// Invariant: a registered record with texture id -1 is being recreated
// (Surface_Resize); otherwise its texture entry is its own.
// Main thread only.
// May call: the texture table, GPU textures, the vertex batch, the surface
// stack, the runtime error report.
#pragma once

#include <cstdint>
#include <memory>

struct GPUTexture;

// The application surface's id while there is none.
constexpr int32_t kNoApplicationSurface = static_cast<int32_t>(0xFEEEDEADu);

// The surface the room is drawn into. The room drawing keeps it alive and
// sized; the surface code reads its size and stores resizes scripts ask for.
struct ApplicationSurface {
    int32_t surfaceId = kNoApplicationSurface;  // negative: none
    int32_t width = 0;
    int32_t height = 0;
    bool enabled = true;
    bool active = true;  // the enabled value the previous room drawing saw
    bool autoDraw = true;
    int32_t restoreWidth = -1;
    int32_t restoreHeight = -1;
    bool resizePending = false;
    int32_t pendingWidth = 0;
    int32_t pendingHeight = 0;
};
extern ApplicationSurface g_ApplicationSurface;

struct SurfaceRecord {
    int32_t id = 0;
    int32_t textureId = -1;
    int32_t width = 0;
    int32_t height = 0;
};

// Makes a render-target texture of the format for a new surface (id < 0)
// or for the registered record of id; the id, or -1 when the texture cannot
// be made (the record is then dropped, a given id too). Sizes of 0 or less,
// over the device's largest texture, and targets the device cannot render
// to fail.
int32_t Surface_Create(int32_t width, int32_t height, int32_t id, int32_t format);
bool Surface_Exists(int32_t id);
SurfaceRecord* Surface_Get(int32_t id);
// -1 for an unregistered id; the application surface's from its record.
int32_t Surface_GetWidth(int32_t id);
int32_t Surface_GetHeight(int32_t id);
int32_t Surface_GetTexture(int32_t id);
// The GPU texture of a registered surface, or null.
GPUTexture* Surface_GetGPUTexture(int32_t id);
// The format of its GPU texture; 0 for an unregistered id or none.
int32_t Surface_GetFormat(int32_t id);
bool Surface_IsValidFormat(int32_t format);
// "surface_rgba8unorm" ... ; "surface_unknown" for any other number.
const char* Surface_FormatName(int32_t format);
// Current target of any slot, or saved target of any surface-stack entry.
bool Surface_IsTarget(int32_t id);
// Pops the surface stack once when the surface is a current target, then
// frees its texture entry. The record, or null for an unregistered id.
SurfaceRecord* Surface_ReleaseTexture(int32_t id);
// The application surface is left alone unless forced.
void Surface_Free(int32_t id, bool forced);
// Every surface's texture and record; the surface stack is emptied first.
// The application surface id becomes kNoApplicationSurface.
void Surface_FreeAll();
// Recreates the surface under its id at the new size in rgba8unorm; false
// (reported) while it is a target or saved in the stack.
bool Surface_Resize(int32_t id, int32_t width, int32_t height);
// Registers a record under id (a null record leaves the id free).
void SurfaceRegistry_Insert(int32_t id, std::unique_ptr<SurfaceRecord> record);
int32_t SurfaceRegistry_Count();

// The depth flag: while set, new surfaces get a depth-stencil buffer.
void Surface_SetDepthEnabled(bool enabled);
bool Surface_GetDepthEnabled();

// The registry, the id counter, the depth flag, the stack and the targets
// back to their start-up state (tests, graphics start-up). Frees nothing.
void Surface_ResetState();
