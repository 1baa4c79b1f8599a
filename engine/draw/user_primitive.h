// The user primitive builder behind draw_primitive_begin ... _end: a kind, a
// texture (none, a texture id or a texture page entry), and up to 1001
// vertices in the batch's 24-byte layout, submitted as they stand.
// Invariant: the builder has no begun or ended state: Begin resets the
// count, End submits what is there and keeps it (a second End draws again).
// Main thread only.
// May call: the vertex batch, the texture table, the draw state, the
// run-time error report.
#pragma once

#include <cstdint>

constexpr int32_t kPrimitiveMaxVertices = 1001;

struct PrimitiveBuilderInfo {
    int32_t kind = 0;
    int32_t textureId = -1;
    bool pageEntry = false;
    int32_t vertexCount = 0;
};

// texture: -1 for none, a ready texture id, or a script texture value naming
// a texture page entry; anything else reports "Illegal texture supplied.".
void Primitive_Begin(int32_t kind, int64_t texture);
void Primitive_AddVertex(float x, float y);
void Primitive_AddVertexColour(float x, float y, uint32_t colour, float alpha);
void Primitive_AddVertexTexture(float x, float y, float u, float v);
void Primitive_AddVertexTextureColour(float x, float y, float u, float v, uint32_t colour, float alpha);
void Primitive_End();
PrimitiveBuilderInfo Primitive_GetInfo();
