// Scene helpers for the renderer's tests: vertices of the three built-in
// layouts written through the batch, in window pixels of a 2D view.
#pragma once

#include "engine/render/vertex_batch.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>

struct SceneVertex {
    float x, y, z;
    uint32_t colour;  // 0xAABBGGRR
    float u = 0.0f, v = 0.0f;
    float nx = 0.0f, ny = 0.0f, nz = -1.0f;
};

// Reserves and writes the vertices in the layout of `stride` (16, 24 or 36).
inline void Emit(int32_t kind, int32_t stride, GPUTexture* texture, std::initializer_list<SceneVertex> vertices)
{
    auto* out = static_cast<uint8_t*>(
        VertexBatch_Reserve(kind, texture, static_cast<uint32_t>(stride), static_cast<int32_t>(vertices.size())));
    for (const SceneVertex& v : vertices) {
        if (stride == 16) {
            const float f[3] = {v.x, v.y, v.z};
            std::memcpy(out, f, 12);
            std::memcpy(out + 12, &v.colour, 4);
        } else if (stride == 24) {
            const float uv[2] = {v.u, v.v};
            const float f[3] = {v.x, v.y, v.z};
            std::memcpy(out, uv, 8);
            std::memcpy(out + 8, &v.colour, 4);
            std::memcpy(out + 12, f, 12);
        } else {
            const float f[6] = {v.x, v.y, v.z, v.nx, v.ny, v.nz};
            const float uv[2] = {v.u, v.v};
            std::memcpy(out, f, 24);
            std::memcpy(out + 24, &v.colour, 4);
            std::memcpy(out + 28, uv, 8);
        }
        out += stride;
    }
}

// A quad as two triangles, uv 0..1 over it.
inline void EmitQuad(int32_t stride, GPUTexture* texture, float x0, float y0, float x1, float y1, uint32_t colour,
                     float z = 0.0f)
{
    Emit(kPrimTriangles, stride, texture,
         {{x0, y0, z, colour, 0, 0}, {x1, y0, z, colour, 1, 0}, {x1, y1, z, colour, 1, 1},
          {x1, y1, z, colour, 1, 1}, {x0, y1, z, colour, 0, 1}, {x0, y0, z, colour, 0, 0}});
}
