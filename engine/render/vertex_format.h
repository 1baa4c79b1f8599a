// Vertex format handles as the batch sees them (least form: the format
// registry comes with scripts' vertex formats, so no handle is registered
// yet and every handle resolves to none).
// Main thread only.
#pragma once

#include <cstdint>

constexpr uint32_t kVertexFormatHandleBit = 0x1000000;

struct VertexFormat {
    int32_t stride = 0;
    uint32_t usageMask = 0;  // bit n for usage n: 1 position, 2 colour, 3 normal, 4 uv
};

inline bool VertexFormat_IsHandle(uint32_t format) { return (format & kVertexFormatHandleBit) != 0; }
// The registered format of a handle; null when none is registered.
const VertexFormat* VertexFormat_Get(uint32_t handle);
