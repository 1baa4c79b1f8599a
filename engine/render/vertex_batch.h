// The vertex batch through which every draw passes: callers reserve n
// vertices of one primitive kind, texture and layout and write them in place;
// consecutive compatible reservations share one draw. A flush copies the
// vertices into a ring of GL vertex buffers (unsynchronized maps while a
// buffer fills within a frame, invalidating maps when it is taken up again in
// a later frame) and draws them with the built-in default shaders chosen by
// the layout. Also Graphics_Clear and the device buffers of frozen vertex
// buffers.
// Layouts: 16 bytes {x, y, z, colour}, 24 bytes {u, v, colour, x, y, z},
// 36 bytes {x, y, z, nx, ny, nz, colour, u, v}; colour 0xAABBGGRR.
// Primitive kinds: 1 points, 2 lines, 3 line strip, 4 triangles, 5 triangle
// strip, 6 triangle fan (drawn as a triangle list).
// Invariant: a ring element written in frame f is taken up again (with an
// invalidating map) only in a later frame; byte counts are 64-bit.
// Main thread only.
// May call: the render state manager, GPU textures, the display, the
// default shaders, the debug console.
#pragma once

#include <cstddef>
#include <cstdint>

struct GPUTexture;

enum PrimitiveKind : int32_t {
    kPrimPoints = 1,
    kPrimLines = 2,
    kPrimLineStrip = 3,
    kPrimTriangles = 4,
    kPrimTriangleStrip = 5,
    kPrimTriangleFan = 6,
};

constexpr int32_t kVertexBatchMaxVertices = 16384;
constexpr int64_t kVertexBatchMaxBytes = 589824;

struct BatchStats {
    int32_t drawsThisFrame = 0;
    int32_t reservationsThisFrame = 0;
    int64_t verticesThisFrame = 0;
    int64_t largest = 0;
    int32_t frameNumber = 1;
    // The last draw issued: its kind as drawn, vertex count and byte offset.
    int32_t lastDrawKind = 0;
    int64_t lastDrawVertices = 0;
    int64_t lastDrawOffset = 0;
    int32_t lastDrawRingElement = -1;
};

struct RingElementInfo {
    int64_t size = 0;
    int64_t used = 0;
    int32_t lastFrame = 0;
};

// Writable room for n vertices; never null (an unusable reservation gets
// scratch room and draws nothing).
void* VertexBatch_Reserve(int32_t kind, GPUTexture* texture, uint32_t format, int32_t n);
void VertexBatch_Unreserve(int32_t n);
void VertexBatch_Flush();
void VertexBatch_EndFrame();
int32_t VertexBatch_MaxVertices();
int64_t VertexBatch_MaxBytes();
bool VertexBatch_CanDrawFrozen(int32_t kind);
bool VertexBatch_FrozenBufferValid();
bool VertexBatch_HasPositionAndColour(uint32_t usageMask);
// The batch stops naming a texture that goes away.
void VertexBatch_ForgetTexture(GPUTexture* texture);
const BatchStats& VertexBatch_Stats();
// Test support: called with every batch as it is flushed (its kind, texture,
// format and vertices as written, fans not yet expanded), device or not.
using VertexBatchObserver = void (*)(int32_t kind, GPUTexture* texture, uint32_t format, const void* vertices,
                                     int64_t count);
void VertexBatch_SetObserver(VertexBatchObserver observer);
// Zeroes the per-frame draw and reservation counters (the overlay's frame start).
void VertexBatch_ResetFrameCounters();
int32_t VertexBatch_RingCount();
RingElementInfo VertexBatch_RingElement(int32_t index);

// One draw of count vertices at a byte offset of a GL buffer.
void Graphics_DrawPrimitives(int32_t kind, int64_t count, int64_t offset, uint32_t format, unsigned buffer);
// flags: bit 0 colour, bit 1 depth and stencil; colour 0xAABBGGRR.
void Graphics_Clear(uint32_t colour, float depth, uint32_t flags);

void VertexBatch_CreateDeviceObjects();
void VertexBatch_ReleaseDeviceObjects();
// Forgets the GL objects without GL calls (the context is gone).
void VertexBatch_ForgetDeviceObjects();

// The device side of a frozen vertex buffer.
struct FrozenVertexBuffer {
    unsigned buffer = 0;
    uint32_t format = 0;
    int32_t stride = 0;
    uint32_t flags = 0;  // bit 1: dynamic
    int64_t size = 0;
};
bool FrozenVertexBuffer_Create(FrozenVertexBuffer* object, uint32_t format, int64_t count, uint32_t flags);
void FrozenVertexBuffer_Upload(FrozenVertexBuffer* object, const void* data, int64_t length);
void FrozenVertexBuffer_Release(FrozenVertexBuffer* object);
void FrozenVertexBuffer_Draw(int32_t kind, int64_t count, int64_t offset, uint32_t format, GPUTexture* texture,
                             FrozenVertexBuffer* object);
