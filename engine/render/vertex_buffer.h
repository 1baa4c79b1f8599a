// Vertex buffers: geometry that scripts write once, element by element in a
// vertex format, and submit many times. A buffer can be frozen (its data
// moves to a GL buffer and the CPU copy goes) and filled from binary buffers
// or other vertex buffers. Submission goes through the vertex batch: a frozen
// buffer is one draw; any other is copied into the batch, in chunks of whole
// primitives when it is too large for one batch.
// Invariant: no writer (strict or fast) writes outside a buffer's data; every
// size is 64-bit before it is checked against 32-bit fields; formats with no
// elements (stride 0) are refused wherever a count is divided by the stride.
// Main thread only.
// May call: the vertex formats, the vertex batch, the shader state, GPU
// textures and the texture values, the consoles.
#pragma once

#include "engine/render/vertex_batch.h"

#include <cstdint>
#include <memory>
#include <vector>

struct VertexFormat;

struct VertexBuffer {
    std::vector<uint8_t> data;  // empty once frozen
    uint32_t capacity = 0;
    uint32_t usedBytes = 0;
    uint32_t elementCounter = 0;
    uint32_t elementsPerVertex = 0;
    int32_t writtenMask = 0;
    int32_t vertexCount = 0;
    bool frozen = false;
    int32_t builderFormatHandle = -1;
    int32_t contentsFormatHandle = -1;
    const VertexFormat* builderFormat = nullptr;
    FrozenVertexBuffer device;
};

constexpr uint32_t kVertexBufferDefaultCapacity = 32768;
constexpr uint32_t kVertexBufferMinimumCapacity = 256;

int32_t VertexBuffer_Create(uint32_t capacity);
VertexBuffer* VertexBuffer_Get(int32_t id);
// Valid: a slot that holds a buffer; writable: valid and not frozen.
bool VertexBuffer_IsValid(int32_t id);
bool VertexBuffer_IsWritable(int32_t id);
void VertexBuffer_Delete(int32_t id);
int32_t VertexBuffer_TableSize();

void VertexBuffer_Begin(VertexBuffer* buffer, const VertexFormat* format);
void VertexBuffer_End(VertexBuffer* buffer);
// Sets the capacity to exactly `capacity` bytes, contents kept.
void VertexBuffer_Reserve(VertexBuffer* buffer, uint32_t capacity);

// The strict element writers: the element of usage and type (usage 0: any
// usage, by type only). Results of the element search.
enum class VertexWriteResult { Written, FormatInvalid, AlreadyWritten, NotInFormat };
VertexWriteResult VertexBuffer_WriteElement(VertexBuffer* buffer, uint32_t usage, uint32_t type, const void* value,
                                            const char* builtinName);
// The fast writers: the next element in format order, no search; nothing for
// a missing, frozen or unbegun buffer.
void VertexBuffer_WriteFast(int32_t id, const void* value, uint32_t bytes);
void VertexBuffer_WritePosition(int32_t id, float x, float y);
void VertexBuffer_WriteColour(int32_t id, uint32_t colour, float alpha);
uint32_t VertexBuffer_ColourWord(uint32_t colour, float alpha);

// Submits count vertices from first (negative count: to the end). texture is
// a script texture value (-1: none).
void VertexBuffer_Submit(int32_t id, int32_t kind, int64_t texture, int64_t first, int64_t count);
// 0 when frozen, -1 otherwise.
int32_t VertexBuffer_Freeze(VertexBuffer* buffer);

// Fills from bytes of a binary buffer (data, used bytes, size and whether it
// wraps); false when the format has stride 0 or the count is refused.
struct BinarySource {
    const uint8_t* data = nullptr;
    int64_t usedBytes = 0;
    int64_t size = 0;
    bool wraps = false;
};
bool VertexBuffer_FillFromBuffer(VertexBuffer* buffer, const BinarySource& source, const VertexFormat* format,
                                 int64_t offset, int64_t count);

// Releases every frozen buffer's GL buffer (graphics shutdown).
void VertexBuffers_ReleaseDevice();
// The context is gone: frozen buffers forget their GL buffers (they draw
// nothing until written and frozen again).
void VertexBuffers_ForgetDevice();
// Frees every buffer (a new load, shutdown).
void VertexBuffers_FreeAll();
