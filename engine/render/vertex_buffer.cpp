#include "engine/render/vertex_buffer.h"

#include "engine/platform/console.h"
#include "engine/render/shader_state.h"
#include "engine/render/texture_page_entry.h"
#include "engine/render/texture_table.h"
#include "engine/render/texture_value.h"
#include "engine/render/vertex_format.h"
#include "engine/runtime/runtime_error.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

constexpr int32_t kFirstTableSize = 32;
constexpr int32_t kLargestCapacity = INT32_MAX;

struct VertexBufferTable {
    std::vector<std::unique_ptr<VertexBuffer>> slots;
};
VertexBufferTable g_vertexBuffers;

// Grows the data to hold `needed` bytes: by `step` + capacity / 2 at a time.
bool GrowFor(VertexBuffer* buffer, uint64_t needed, uint64_t step)
{
    if (needed <= buffer->capacity)
        return true;
    uint64_t capacity = buffer->capacity;
    while (capacity < needed)
        capacity += std::max<uint64_t>(step, 1) + capacity / 2;
    if (capacity > uint64_t{kLargestCapacity}) {
        if (needed > uint64_t{kLargestCapacity})
            return false;
        capacity = kLargestCapacity;
    }
    VertexBuffer_Reserve(buffer, static_cast<uint32_t>(capacity));
    return true;
}

// The GPU texture a script's texture value draws with; false (reported)
// when it names a texture that is not ready.
bool ResolveTexture(int64_t value, GPUTexture** texture)
{
    *texture = nullptr;
    if (value == -1)
        return true;
    const TextureValue resolved = TextureValue_Resolve(value);
    int32_t id = -1;
    if (resolved.kind == TextureValueKind::PageEntry)
        id = resolved.pageEntry->texturePage;
    else if (resolved.kind == TextureValueKind::TextureId)
        id = resolved.textureId;
    if (id < 0 || !Texture_EnsureLoaded(id, false, false, false, true)) {
        ReportRuntimeError("vertex_submit: trying to use a texture that does not exist");
        return false;
    }
    TextureEntry* entry = Texture_GetEntry(id, false, false, false, true);
    *texture = entry != nullptr ? entry->texture : nullptr;
    return true;
}

void Submit(VertexBuffer* buffer, int32_t kind, GPUTexture* texture, int64_t first, int64_t count)
{
    const VertexFormat* format = VertexFormat_Get(static_cast<uint32_t>(buffer->contentsFormatHandle));
    if (buffer->frozen) {
        if (kind == kPrimTriangleFan)
            return;
        if (format == nullptr || format->stride <= 0) {
            ReportRuntimeError("vertex_submit: vertex format invalid");
            return;
        }
        VertexBatch_Flush();
        FrozenVertexBuffer_Draw(kind, count, first * format->stride, format->handle, texture, &buffer->device);
        return;
    }
    if (format == nullptr || format->stride <= 0) {
        ReportRuntimeError("vertex_submit: vertex format invalid");
        return;
    }
    if (Shader_Current() == nullptr && !VertexBatch_HasPositionAndColour(format->usageMask)) {
        ReportRuntimeError("vertex_submit: vertex format not supported by fixed function emulation (at a minimum "
                           "you need position and colour)");
        return;
    }
    const int64_t stride = format->stride;
    // Vertices past the written bytes are not drawn.
    const int64_t available = static_cast<int64_t>(buffer->data.size()) / stride;
    count = std::min(count, available - first);
    if (count <= 0)
        return;
    const uint8_t* source = buffer->data.data() + first * stride;
    if (count * stride < kVertexBatchMaxBytes && count < kVertexBatchMaxVertices) {
        void* out = VertexBatch_Reserve(kind, texture, format->handle, static_cast<int32_t>(count));
        std::memcpy(out, source, static_cast<size_t>(count * stride));
        return;
    }
    int64_t whole = 0;
    switch (kind) {
    case kPrimPoints: whole = 1; break;
    case kPrimLines: whole = 2; break;
    case kPrimTriangles: whole = 3; break;
    default:
        DebugConsole->Output("vertex_submit()::size exceeds maximum allowable size\n");
        return;
    }
    int64_t chunk = std::min<int64_t>(kVertexBatchMaxVertices, kVertexBatchMaxBytes / stride);
    chunk -= chunk % whole;
    if (chunk <= 0)
        return;
    while (count > 0) {
        const int64_t n = std::min(count, chunk);
        void* out = VertexBatch_Reserve(kind, texture, format->handle, static_cast<int32_t>(n));
        std::memcpy(out, source, static_cast<size_t>(n * stride));
        source += n * stride;
        count -= n;
    }
}

// Stops the writing of every buffer begun with a format that goes away.
void ForgetBuilderFormat(uint32_t handle)
{
    for (auto& slot : g_vertexBuffers.slots) {
        if (slot == nullptr || static_cast<uint32_t>(slot->builderFormatHandle) != handle)
            continue;
        slot->writtenMask = 0;
        slot->builderFormat = nullptr;
        slot->builderFormatHandle = -1;
        slot->elementCounter = 0;
    }
}

} // namespace

int32_t VertexBuffer_Create(uint32_t capacity)
{
    VertexFormat_SetDeleteHook(ForgetBuilderFormat);
    auto& slots = g_vertexBuffers.slots;
    size_t id = 0;
    while (id < slots.size() && slots[id] != nullptr)
        ++id;
    if (id == slots.size())
        slots.resize(slots.empty() ? kFirstTableSize : slots.size() * 2);
    auto buffer = std::make_unique<VertexBuffer>();
    buffer->data.assign(capacity, 0);
    buffer->capacity = capacity;
    slots[id] = std::move(buffer);
    return static_cast<int32_t>(id);
}

VertexBuffer* VertexBuffer_Get(int32_t id)
{
    return id >= 0 && id < VertexBuffer_TableSize() ? g_vertexBuffers.slots[static_cast<size_t>(id)].get() : nullptr;
}

bool VertexBuffer_IsValid(int32_t id) { return VertexBuffer_Get(id) != nullptr; }

bool VertexBuffer_IsWritable(int32_t id)
{
    const VertexBuffer* buffer = VertexBuffer_Get(id);
    return buffer != nullptr && !buffer->frozen;
}

void VertexBuffer_Delete(int32_t id)
{
    VertexBuffer* buffer = VertexBuffer_Get(id);
    if (buffer == nullptr)
        return;
    FrozenVertexBuffer_Release(&buffer->device);
    g_vertexBuffers.slots[static_cast<size_t>(id)].reset();
}

int32_t VertexBuffer_TableSize() { return static_cast<int32_t>(g_vertexBuffers.slots.size()); }

void VertexBuffer_Begin(VertexBuffer* buffer, const VertexFormat* format)
{
    buffer->writtenMask = 0;
    buffer->builderFormatHandle = static_cast<int32_t>(format->handle);
    buffer->usedBytes = 0;
    buffer->vertexCount = 0;
    buffer->elementCounter = 0;
    buffer->elementsPerVertex = static_cast<uint32_t>(format->elements.size());
    buffer->builderFormat = format;
}

void VertexBuffer_End(VertexBuffer* buffer)
{
    buffer->writtenMask = 0;
    buffer->builderFormat = nullptr;
    buffer->contentsFormatHandle = buffer->builderFormatHandle;
    buffer->builderFormatHandle = -1;
}

void VertexBuffer_Reserve(VertexBuffer* buffer, uint32_t capacity)
{
    if (buffer->capacity == capacity && buffer->data.size() == capacity)
        return;
    buffer->data.resize(capacity, 0);
    buffer->capacity = capacity;
}

VertexWriteResult VertexBuffer_WriteElement(VertexBuffer* buffer, uint32_t usage, uint32_t type, const void* value,
                                            const char* builtinName)
{
    const VertexFormat* format = VertexFormat_Get(static_cast<uint32_t>(buffer->builderFormatHandle));
    if (format == nullptr)
        return VertexWriteResult::FormatInvalid;
    if (buffer->writtenMask == 0 && !GrowFor(buffer, uint64_t{buffer->usedBytes} + format->stride,
                                             static_cast<uint64_t>(format->stride)))
        return VertexWriteResult::FormatInvalid;
    const VertexFormatElement* chosen = nullptr;
    bool passedOver = false;
    for (const VertexFormatElement& element : format->elements) {
        if (element.type != type || (usage != 0 && element.usage != usage))
            continue;
        if ((static_cast<uint32_t>(buffer->writtenMask) & element.bit) != 0) {
            passedOver = true;
            continue;
        }
        chosen = &element;
        break;
    }
    if (chosen == nullptr)
        return passedOver ? VertexWriteResult::AlreadyWritten : VertexWriteResult::NotInFormat;
    buffer->writtenMask |= static_cast<int32_t>(chosen->bit);
    if (usage != 0) {
        for (uint32_t bit = 1; bit != 0 && bit < chosen->bit; bit <<= 1) {
            if ((static_cast<uint32_t>(buffer->writtenMask) & bit) == 0)
                RunnerConsole->Output("warning - %s - vertex buffer is being filled out of order, should be filled "
                                      "in same order as format declaration\n",
                                      builtinName);
        }
    }
    const uint64_t at = uint64_t{buffer->usedBytes} + chosen->offset;
    const uint32_t bytes = VertexFormat_TypeSize(type);
    if (at + bytes <= buffer->data.size())
        std::memcpy(buffer->data.data() + at, value, bytes);
    if (static_cast<uint32_t>(buffer->writtenMask) == format->elementMask) {
        buffer->writtenMask = 0;
        buffer->usedBytes += static_cast<uint32_t>(format->stride);
        ++buffer->vertexCount;
    }
    return VertexWriteResult::Written;
}

void VertexBuffer_WriteFast(int32_t id, const void* value, uint32_t bytes)
{
    VertexBuffer* buffer = VertexBuffer_Get(id);
    if (buffer == nullptr || buffer->frozen || buffer->builderFormat == nullptr)
        return;
    const uint64_t stride = static_cast<uint64_t>(std::max(buffer->builderFormat->stride, 0));
    if (!GrowFor(buffer, uint64_t{buffer->usedBytes} + std::max<uint64_t>(stride, bytes), std::max<uint64_t>(stride, bytes)))
        return;
    std::memcpy(buffer->data.data() + buffer->usedBytes, value, bytes);
    buffer->usedBytes += bytes;
    if (++buffer->elementCounter >= buffer->elementsPerVertex) {
        ++buffer->vertexCount;
        buffer->elementCounter = 0;
    }
}

void VertexBuffer_WritePosition(int32_t id, float x, float y)
{
    const float values[2] = {x, y};
    VertexBuffer_WriteFast(id, values, sizeof values);
}

void VertexBuffer_WriteColour(int32_t id, uint32_t colour, float alpha)
{
    const uint32_t word = VertexBuffer_ColourWord(colour, alpha);
    VertexBuffer_WriteFast(id, &word, sizeof word);
}

uint32_t VertexBuffer_ColourWord(uint32_t colour, float alpha)
{
    const float scaled = alpha * 255.0f;
    uint32_t a = 0;
    if (scaled > 255.0f)
        a = 255;
    else if (scaled > 0.0f)
        a = static_cast<uint32_t>(scaled);
    return (colour & 0xFFFFFFu) | (a << 24);
}

void VertexBuffer_Submit(int32_t id, int32_t kind, int64_t texture, int64_t first, int64_t count)
{
    if (id < 0 || id >= VertexBuffer_TableSize()) {
        ReportRuntimeError("Vertex Submit being passed an invalid buffer index");
        return;
    }
    VertexBuffer* buffer = VertexBuffer_Get(id);
    if (buffer == nullptr)
        return;
    if (count < 0)
        count = buffer->vertexCount;
    if (first + count > buffer->vertexCount)
        count = buffer->vertexCount - first;
    if (count <= 0 || first < 0)
        return;
    GPUTexture* gpu = nullptr;
    if (!ResolveTexture(texture, &gpu))
        return;
    Submit(buffer, kind, gpu, first, count);
}

int32_t VertexBuffer_Freeze(VertexBuffer* buffer)
{
    if (buffer == nullptr || buffer->frozen)
        return -1;
    const VertexFormat* format = VertexFormat_Get(static_cast<uint32_t>(buffer->contentsFormatHandle));
    // A buffer without vertices or without a drawable format has nothing to move.
    if (format == nullptr || format->stride <= 0 || buffer->vertexCount <= 0)
        return -1;
    FrozenVertexBuffer device;
    if (!FrozenVertexBuffer_Create(&device, format->handle, buffer->vertexCount, 0)) {
        FrozenVertexBuffer_Release(&device);
        return -1;
    }
    const int64_t bytes = std::min<int64_t>(buffer->usedBytes, device.size);
    FrozenVertexBuffer_Upload(&device, buffer->data.data(), std::min<int64_t>(bytes, static_cast<int64_t>(buffer->data.size())));
    buffer->device = device;
    buffer->frozen = true;
    buffer->data.clear();
    buffer->data.shrink_to_fit();
    return 0;
}

bool VertexBuffer_FillFromBuffer(VertexBuffer* buffer, const BinarySource& source, const VertexFormat* format,
                                 int64_t offset, int64_t count)
{
    if (buffer == nullptr || format == nullptr || format->stride <= 0 || buffer->frozen)
        return false;
    const int64_t stride = format->stride;
    int64_t bytes = 0;
    int64_t vertices = 0;
    if (offset == 0 && count < 0) {
        bytes = std::max<int64_t>(source.usedBytes, 0);
        vertices = bytes / stride;
        if (bytes > kLargestCapacity)
            return false;
        VertexBuffer_Reserve(buffer, static_cast<uint32_t>(bytes));
        if (bytes > 0 && source.data != nullptr)
            std::memcpy(buffer->data.data(), source.data, static_cast<size_t>(bytes));
    } else {
        if (count < 0 || offset < 0)
            return false;
        bytes = stride * count;
        if (bytes > kLargestCapacity)
            return false;
        vertices = count;
        VertexBuffer_Reserve(buffer, static_cast<uint32_t>(bytes));
        std::fill(buffer->data.begin(), buffer->data.end(), 0);
        if (source.data != nullptr && source.size > 0) {
            if (source.wraps) {
                int64_t at = offset % source.size;
                for (int64_t i = 0; i < bytes; ++i) {
                    buffer->data[static_cast<size_t>(i)] = source.data[at];
                    at = at + 1 == source.size ? 0 : at + 1;
                }
            } else {
                const int64_t from = std::min(offset, source.size);
                const int64_t n = std::min(bytes, source.size - from);
                std::memcpy(buffer->data.data(), source.data + from, static_cast<size_t>(n));
            }
        }
    }
    buffer->writtenMask = 0;
    buffer->builderFormatHandle = -1;
    buffer->builderFormat = nullptr;
    buffer->contentsFormatHandle = static_cast<int32_t>(format->handle);
    buffer->usedBytes = static_cast<uint32_t>(bytes);
    buffer->vertexCount = static_cast<int32_t>(std::min<int64_t>(vertices, INT32_MAX));
    buffer->elementCounter = 0;
    buffer->elementsPerVertex = static_cast<uint32_t>(format->elements.size());
    return true;
}

void VertexBuffers_ReleaseDevice()
{
    for (auto& slot : g_vertexBuffers.slots) {
        if (slot != nullptr)
            FrozenVertexBuffer_Release(&slot->device);
    }
}

void VertexBuffers_ForgetDevice()
{
    for (auto& slot : g_vertexBuffers.slots) {
        if (slot != nullptr)
            slot->device.buffer = 0;
    }
}

void VertexBuffers_FreeAll()
{
    VertexBuffers_ReleaseDevice();
    g_vertexBuffers = VertexBufferTable{};
}
