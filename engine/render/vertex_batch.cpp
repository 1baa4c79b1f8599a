#include "engine/render/vertex_batch.h"

#include "engine/platform/console.h"
#include "engine/render/default_shaders.h"
#include "engine/render/display.h"
#include "engine/render/gpu_texture.h"
#include "engine/render/matrix.h"
#include "engine/render/render_state.h"
#include "engine/render/state_apply.h"
#include "engine/render/vertex_format.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

struct RingElement {
    GLuint buffer = 0;
    uint32_t format = 0;
    int32_t stride = 0;
    int64_t used = 0;
    int64_t size = 0;
    int32_t lastFrame = 0;
};

struct Batch {
    int32_t kind = -1;
    GPUTexture* texture = nullptr;
    uint32_t format = 0;
    int32_t stride = 0;
    bool drawable = true;  // false for a format without a layout: reserved, never drawn
    int64_t count = 0;
    std::unique_ptr<uint8_t[], FreeDeleter> cpu;
    int64_t cpuBytes = 0;
    int64_t capacity = 0;
    bool stripOrFan = true;
    std::vector<RingElement> ring;
    int32_t current = -1;
    std::vector<uint8_t> fanScratch;
    BatchStats stats;
};

Batch g_batch;
VertexBatchObserver g_batchObserver = nullptr;

int64_t BatchBytesPowerOfTwo(int64_t value)
{
    int64_t result = 1;
    while (result < value)
        result <<= 1;
    return result;
}

// Stride of a format word; 0 when the format cannot be drawn.
int32_t ResolveStride(uint32_t format)
{
    if (!VertexFormat_IsHandle(format))
        return static_cast<int32_t>(format);
    if (const VertexFormat* registered = VertexFormat_Get(format))
        return registered->stride;
    DebugConsole->Output("Invalid vertex format: 0x%x\n", format);
    return 0;
}

void GrowCpu(int64_t bytes)
{
    if (bytes <= g_batch.cpuBytes)
        return;
    const int64_t size = BatchBytesPowerOfTwo(bytes);
    auto* grown = static_cast<uint8_t*>(std::realloc(g_batch.cpu.get(), static_cast<size_t>(size)));
    if (grown == nullptr)
        return;
    (void)g_batch.cpu.release();
    g_batch.cpu.reset(grown);
    g_batch.cpuBytes = size;
}

void UpdateCapacity()
{
    g_batch.capacity = g_batch.stride > 0 ? g_batch.cpuBytes / g_batch.stride : g_batch.cpuBytes;
}

// The ring element that takes `needed` bytes, made current; its write offset in *offset.
RingElement* TakeRing(int64_t needed, uint32_t format, int32_t stride, int64_t* offset)
{
    const int32_t frame = g_batch.stats.frameNumber;
    if (g_batch.current >= 0) {
        RingElement& current = g_batch.ring[g_batch.current];
        current.used = (current.used + stride - 1) / stride * stride;
        if (current.used + needed <= current.size) {
            *offset = current.used;
            return &current;
        }
    }
    const int32_t count = static_cast<int32_t>(g_batch.ring.size());
    for (int32_t step = 1; step <= count; ++step) {
        const int32_t index = (g_batch.current + step) % count;
        RingElement& element = g_batch.ring[index];
        if (element.size >= needed && element.lastFrame < frame) {
            g_batch.current = index;
            element.used = 0;
            *offset = 0;
            return &element;
        }
    }
    RingElement element;
    element.format = format;
    element.stride = stride;
    element.size = std::max<int64_t>(needed, kVertexBatchMaxBytes) / stride * stride;
    glGenBuffers(1, &element.buffer);
    glBindBuffer(GL_ARRAY_BUFFER, element.buffer);
    glBufferData(GL_ARRAY_BUFFER, element.size, nullptr, GL_STREAM_DRAW);
    HResult_CheckGL("GR_D3D_Device->CreateBuffer", __FILE__, __LINE__);
    g_batch.ring.push_back(element);
    g_batch.current = static_cast<int32_t>(g_batch.ring.size()) - 1;
    *offset = 0;
    return &g_batch.ring.back();
}

void Draw()
{
    Batch& b = g_batch;
    if (g_batchObserver != nullptr)
        g_batchObserver(b.kind, b.texture, b.format, b.cpu.get(), b.count);
    b.stats.largest = std::max(b.stats.largest, b.count);
    const bool fan = b.kind == kPrimTriangleFan;
    const int64_t vertices = fan ? (b.count >= 3 ? 3 * (b.count - 2) : 0) : b.count;
    const int64_t needed = vertices * b.stride;
    if (vertices > 0 && b.drawable && b.stride > 0 && Display_HasDevice()) {
        int64_t offset = 0;
        RingElement* element = TakeRing(needed, b.format, b.stride, &offset);
        glBindBuffer(GL_ARRAY_BUFFER, element->buffer);
        const GLbitfield access = GL_MAP_WRITE_BIT | (offset > 0 ? GL_MAP_UNSYNCHRONIZED_BIT : GL_MAP_INVALIDATE_BUFFER_BIT);
        void* mapped = glMapBufferRange(GL_ARRAY_BUFFER, offset, needed, access);
        element->lastFrame = b.stats.frameNumber;
        if (mapped != nullptr) {
            auto* out = static_cast<uint8_t*>(mapped);
            if (fan) {
                const uint8_t* in = b.cpu.get();
                const size_t s = static_cast<size_t>(b.stride);
                for (int64_t i = 1; i + 1 < b.count; ++i) {
                    std::memcpy(out, in, s);
                    std::memcpy(out + s, in + i * s, s);
                    std::memcpy(out + 2 * s, in + (i + 1) * s, s);
                    out += 3 * s;
                }
            } else {
                std::memcpy(out, b.cpu.get(), static_cast<size_t>(needed));
            }
            glUnmapBuffer(GL_ARRAY_BUFFER);
            Graphics_SetTexture(0, b.texture);
            Graphics_DrawPrimitives(fan ? kPrimTriangles : b.kind, vertices, offset, b.format, element->buffer);
            b.stats.lastDrawRingElement = b.current;
        } else {
            HResult_CheckGL("GR_D3D_Context->Map", __FILE__, __LINE__);
        }
        element->used = offset + needed;
        ++b.stats.drawsThisFrame;
        b.stats.lastDrawKind = fan ? kPrimTriangles : b.kind;
        b.stats.lastDrawVertices = vertices;
        b.stats.lastDrawOffset = offset;
    }
    b.stats.verticesThisFrame += b.count;
}

} // namespace

void* VertexBatch_Reserve(int32_t kind, GPUTexture* texture, uint32_t format, int32_t n)
{
    Batch& b = g_batch;
    ++b.stats.reservationsThisFrame;
    n = std::max(n, 0);
    const bool continues = texture == b.texture && kind == b.kind && format == b.format &&
                           g_RenderStates.AnyDirty() == 0 && !b.stripOrFan && b.count + n <= b.capacity;
    int64_t keep = b.count;
    if (!continues) {
        const int64_t oldCount = b.count;
        VertexBatch_Flush();
        b.kind = kind;
        b.texture = texture;
        b.format = format;
        const int32_t stride = ResolveStride(format);
        b.drawable = stride > 0;
        b.stride = stride > 0 ? stride : 1;
        b.stripOrFan = kind == kPrimLineStrip || kind == kPrimTriangleStrip || kind == kPrimTriangleFan;
        keep = oldCount + n > b.capacity && oldCount + n <= kVertexBatchMaxVertices ? oldCount : 0;
        GrowCpu((keep + n) * b.stride);
        UpdateCapacity();
    } else if ((b.count + n) * b.stride > b.cpuBytes) {
        GrowCpu((b.count + n) * b.stride);
        UpdateCapacity();
    }
    uint8_t* result = b.cpu.get() + b.count * b.stride;
    b.count += n;
    return result;
}

void VertexBatch_Unreserve(int32_t n) { g_batch.count = std::max<int64_t>(g_batch.count - std::max(n, 0), 0); }

void VertexBatch_Flush()
{
    Batch& b = g_batch;
    if (b.kind != -1) {
        Draw();
        b.count = 0;
        b.kind = -1;
        b.stripOrFan = true;
    }
    g_RenderStates.FlushDirty();
}

void VertexBatch_EndFrame()
{
    Batch& b = g_batch;
    ++b.stats.frameNumber;
    b.stats.largest = std::max(b.stats.largest, b.stats.verticesThisFrame);
    b.kind = -1;
    b.count = 0;
    VertexBatch_ResetFrameCounters();
    b.stats.verticesThisFrame = 0;
}

int32_t VertexBatch_MaxVertices() { return kVertexBatchMaxVertices; }
int64_t VertexBatch_MaxBytes() { return kVertexBatchMaxBytes; }
bool VertexBatch_CanDrawFrozen(int32_t kind) { return kind != kPrimTriangleFan; }
bool VertexBatch_FrozenBufferValid() { return true; }
bool VertexBatch_HasPositionAndColour(uint32_t usageMask) { return (usageMask & 6) == 6; }

void VertexBatch_ForgetTexture(GPUTexture* texture)
{
    if (g_batch.texture == texture)
        g_batch.texture = nullptr;
}

const BatchStats& VertexBatch_Stats() { return g_batch.stats; }
void VertexBatch_SetObserver(VertexBatchObserver observer) { g_batchObserver = observer; }

void VertexBatch_ResetFrameCounters()
{
    g_batch.stats.drawsThisFrame = 0;
    g_batch.stats.reservationsThisFrame = 0;
}

int32_t VertexBatch_RingCount() { return static_cast<int32_t>(g_batch.ring.size()); }

RingElementInfo VertexBatch_RingElement(int32_t index)
{
    if (index < 0 || index >= VertexBatch_RingCount())
        return {};
    const RingElement& element = g_batch.ring[index];
    return RingElementInfo{element.size, element.used, element.lastFrame};
}

void Graphics_DrawPrimitives(int32_t kind, int64_t count, int64_t offset, uint32_t format, unsigned buffer)
{
    const int32_t stride = ResolveStride(format);
    if (stride <= 0 || count <= 0)
        return;
    DefaultShaderPair pair = kShaderColour;
    BuiltinLayout layout = kLayout36;
    const bool lit = g_DeviceStates.lighting != 0;
    if (VertexFormat_IsHandle(format)) {
        // No registered format has a layout yet: such draws never get here.
        DebugConsole->Output("Draw failed due to invalid input layout\n");
        return;
    }
    switch (stride) {
    case 16: layout = kLayout16; pair = kShaderColour; break;
    case 24: layout = kLayout24; pair = kShaderTexture; break;
    case 36: layout = kLayout36; pair = lit ? kShaderLitNormal : kShaderNormal; break;
    default: layout = kLayout36; pair = kShaderColour; break;
    }
    const GLuint program = DefaultShaders_Program(pair);
    if (program == 0) {
        DebugConsole->Output("Draw failed due to invalid input layout\n");
        return;
    }
    DefaultShaders_BindLayout(layout, buffer);
    glUseProgram(program);
    StateManager_Apply(true);
    GLenum topology = GL_POINTS;
    switch (kind) {
    case kPrimLines: topology = GL_LINES; break;
    case kPrimLineStrip: topology = GL_LINE_STRIP; break;
    case kPrimTriangles: topology = GL_TRIANGLES; break;
    case kPrimTriangleStrip: topology = GL_TRIANGLE_STRIP; break;
    default: break;
    }
    const int32_t layoutStride = layout == kLayout16 ? 16 : layout == kLayout24 ? 24 : 36;
    if (layoutStride != stride)
        return;  // a stride without a matching layout would read past the vertices
    glDrawArrays(topology, static_cast<GLint>(offset / stride), static_cast<GLsizei>(count));
}

void Graphics_Clear(uint32_t colour, float depth, uint32_t flags)
{
    if (!Display_HasDevice() || flags == 0)
        return;
    VertexBatch_Flush();
    int32_t width = 0;
    int32_t height = 0;
    RenderTarget_Size(&width, &height);
    int32_t colourTargets = 0;
    for (int32_t slot = 0; slot < 4; ++slot) {
        GPUTexture* target = RenderTarget_Get(slot);
        if (target != nullptr) {
            GPUTexture_EnsureDeviceTexture(target, false, -1);
            ++colourTargets;
        }
    }
    const DeviceViewport viewport = Display_GetDeviceViewport();
    if (viewport.x == 0 && viewport.y == 0 && viewport.width == width && viewport.height == height) {
        // A clear is not limited by the scissor or the write masks.
        glDisable(GL_SCISSOR_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDepthMask(GL_TRUE);
        glStencilMask(0xFF);
        GLbitfield bits = 0;
        if ((flags & 1) != 0) {
            glClearColor(static_cast<float>(colour & 0xFF) / 255.0f, static_cast<float>((colour >> 8) & 0xFF) / 255.0f,
                         static_cast<float>((colour >> 16) & 0xFF) / 255.0f, static_cast<float>(colour >> 24) / 255.0f);
            bits |= GL_COLOR_BUFFER_BIT;
        }
        if ((flags & 2) != 0) {
            glClearDepth(1.0);
            glClearStencil(0);
            bits |= GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
        }
        glClear(bits);
        glEnable(GL_SCISSOR_TEST);
        // The masks go back to what the block says at the next draw.
        StateManager_MarkDirty(kGroupBlend | kGroupDepthStencil);
        return;
    }
    Matrix saved[3];
    Matrix_Get(kMatrixWorld, &saved[0]);
    Matrix_Get(kMatrixView, &saved[1]);
    Matrix_Get(kMatrixProjection, &saved[2]);
    const Matrix identity = Matrix_Identity();
    Matrix_SetWorldViewProj(&identity, &identity, &identity);
    DeviceStates_Save();
    DeviceStateBlock& block = g_DeviceStates;
    block.cullMode = 0;
    block.alphaTestEnable = 0;
    block.blendEnable = 0;
    block.fogEnable = 0;
    block.colourWriteMask = (flags & 1) != 0 ? 15 : 0;
    if ((flags & 2) != 0) {
        block.zTestEnable = 1;
        block.zFunc = 8;
        block.zWriteEnable = 1;
    } else {
        block.zTestEnable = 0;
    }
    block.stencilEnable = 0;
    StateManager_MarkDirty(kGroupAllDevice);
    struct V16 {
        float x, y, z;
        uint32_t colour;
    };
    const V16 corners[4] = {{-1, -1, depth, colour}, {-1, 1, depth, colour}, {1, -1, depth, colour}, {1, 1, depth, colour}};
    auto* out = static_cast<V16*>(VertexBatch_Reserve(kPrimTriangleStrip, nullptr, 16, 4));
    std::memcpy(out, corners, sizeof corners);
    VertexBatch_Flush();
    DeviceStates_Restore();
    Matrix_SetWorldViewProj(&saved[0], &saved[1], &saved[2]);
}

void VertexBatch_CreateDeviceObjects()
{
    VertexBatch_ReleaseDeviceObjects();
    DefaultShaders_Create();
}

void VertexBatch_ReleaseDeviceObjects()
{
    if (Display_HasDevice()) {
        for (RingElement& element : g_batch.ring)
            glDeleteBuffers(1, &element.buffer);
    }
    g_batch.ring.clear();
    g_batch.current = -1;
    DefaultShaders_Release();
}

void VertexBatch_ForgetDeviceObjects()
{
    g_batch.ring.clear();
    g_batch.current = -1;
    DefaultShaders_Forget();
}

bool FrozenVertexBuffer_Create(FrozenVertexBuffer* object, uint32_t format, int64_t count, uint32_t flags)
{
    if (object == nullptr || !Display_HasDevice())
        return false;
    object->format = format;
    object->stride = std::max(ResolveStride(format), 1);
    object->flags = flags;
    object->size = std::max<int64_t>(count, 0) * object->stride;
    glGenBuffers(1, &object->buffer);
    glBindBuffer(GL_ARRAY_BUFFER, object->buffer);
    glBufferData(GL_ARRAY_BUFFER, object->size, nullptr, (flags & 2) != 0 ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
    HResult_CheckGL("GR_D3D_Device->CreateBuffer", __FILE__, __LINE__);
    return true;
}

void FrozenVertexBuffer_Upload(FrozenVertexBuffer* object, const void* data, int64_t length)
{
    if (object == nullptr || object->buffer == 0 || data == nullptr || length <= 0)
        return;
    glBindBuffer(GL_ARRAY_BUFFER, object->buffer);
    glBufferSubData(GL_ARRAY_BUFFER, 0, std::min(length, object->size), data);
}

void FrozenVertexBuffer_Release(FrozenVertexBuffer* object)
{
    if (object == nullptr || object->buffer == 0)
        return;
    if (Display_HasDevice())
        glDeleteBuffers(1, &object->buffer);
    object->buffer = 0;
}

void FrozenVertexBuffer_Draw(int32_t kind, int64_t count, int64_t offset, uint32_t format, GPUTexture* texture,
                             FrozenVertexBuffer* object)
{
    if (object == nullptr)
        return;
    VertexBatch_Flush();
    Graphics_SetTexture(0, texture);
    Graphics_DrawPrimitives(kind, count, offset, format, object->buffer);
    ++g_batch.stats.drawsThisFrame;
}
