// Vertex formats: the element lists that scripts build with vertex_format_*
// and refer to by handle (the format's id with bit 0x1000000 set). A handle
// is the key under which the batch groups vertices and each program caches
// its input layout; vertex buffers keep the handle of their contents. Owns
// the element arithmetic (sizes, offsets, stride), the registry (128 buckets
// by handle AND 127, a one-entry lookup cache, handles never reused) and the
// byte-order converter of vertex data.
// Invariant: the lookup cache holds a registered format or none; formats hold
// only type codes 1 to 6 and never usages 5 and 6 (stored as 4).
// Main thread only.
#pragma once

#include <cstdint>
#include <vector>

constexpr uint32_t kVertexFormatHandleBit = 0x1000000;
constexpr int32_t kVertexFormatMaxElements = 32;

enum VertexElementType : uint32_t {
    kVertexFloat1 = 1,
    kVertexFloat2 = 2,
    kVertexFloat3 = 3,
    kVertexFloat4 = 4,
    kVertexColour = 5,
    kVertexUByte4 = 6,
};

enum VertexUsage : uint32_t {
    kUsagePosition = 1,
    kUsageColour = 2,
    kUsageNormal = 3,
    kUsageTexcoord = 4,
};

struct VertexFormatElement {
    uint32_t offset = 0;
    uint32_t type = 0;
    uint32_t usage = 0;
    uint32_t bit = 0;
};

// One input-element description, made when the format is finished.
struct VertexInputElement {
    uint32_t usage = 0;  // semantic code
    uint32_t semanticIndex = 0;
    uint32_t elementFormat = 0;  // the element-format code of the type table
    uint32_t offset = 0;
};

struct VertexFormat {
    uint32_t handle = 0;  // 0 while being built
    std::vector<VertexFormatElement> elements;
    std::vector<VertexInputElement> inputElements;
    uint32_t elementMask = 0;
    int32_t stride = 0;
    uint32_t usageMask = 0;  // bit n for usage n
};

inline bool VertexFormat_IsHandle(uint32_t format) { return (format & kVertexFormatHandleBit) != 0; }
// The registered format of a handle; null when none is registered.
const VertexFormat* VertexFormat_Get(uint32_t handle);

uint32_t VertexFormat_TypeSize(uint32_t type);
uint32_t VertexFormat_TypeComponents(uint32_t type);
uint32_t VertexFormat_TypeComponentSize(uint32_t type);
uint32_t VertexFormat_TypeElementFormat(uint32_t type);

void VertexFormat_AddElement(VertexFormat* format, uint32_t type, uint32_t usage, uint32_t bit);
void VertexFormat_BuildInputElements(VertexFormat* format);
void VertexFormat_FreeInputElements(VertexFormat* format);
bool VertexFormat_Equals(const VertexFormat& a, const VertexFormat& b);
void VertexFormat_SwapEndian(const VertexFormat& format, uint8_t* data, int64_t count, int64_t offset, int64_t size,
                             bool wrap);

// The builder of vertex_format_begin ... vertex_format_end.
struct VertexFormatBuilder {
    VertexFormat* format = nullptr;
    uint32_t nextBit = 0;
};
VertexFormatBuilder& VertexFormat_Builder();
// Starts an empty format; false when one is being built.
bool VertexFormat_Begin();
// Registers the format being built; its handle, 0 when none was started.
uint32_t VertexFormat_End();
// Adds an element to the format being built with the next bit.
bool VertexFormat_BuilderAdd(uint32_t type, uint32_t usage);
// Unregisters and frees; false for an unregistered handle. Buffers being
// written with it stop writing first (the hook below).
bool VertexFormat_Delete(uint32_t handle);
using VertexFormatDeleteHook = void (*)(uint32_t handle);
void VertexFormat_SetDeleteHook(VertexFormatDeleteHook hook);
int32_t VertexFormat_RegisteredCount();
// Frees every format and the builder's (shutdown, a new load); the id
// counter starts again.
void VertexFormat_FreeAll();
