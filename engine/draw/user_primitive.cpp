#include "engine/draw/user_primitive.h"

#include "engine/render/batch_vertices.h"
#include "engine/render/draw_state.h"
#include "engine/render/texture_page_entry.h"
#include "engine/render/texture_table.h"
#include "engine/render/texture_value.h"
#include "engine/render/vertex_batch.h"
#include "engine/runtime/runtime_error.h"

#include <cstring>

namespace {

struct PrimitiveBuilder {
    int32_t kind = 0;
    int32_t textureId = -1;
    bool pageEntry = false;
    float sourceX = 0.0f;
    float sourceY = 0.0f;
    float sourceWidth = 0.0f;
    float sourceHeight = 0.0f;
    float pageWidth = 1.0f;
    float pageHeight = 1.0f;
    int32_t count = 0;
    BatchVertex24 vertices[kPrimitiveMaxVertices] = {};
};

PrimitiveBuilder g_primitive;

bool TextureReady(int32_t id) { return id >= 0 && Texture_EnsureLoaded(id, false, false, false, true); }

TextureEntry* DrawableEntry(int32_t id) { return Texture_GetEntry(id, false, false, false, true); }

void AddVertex(float x, float y, uint32_t colour, float u, float v)
{
    PrimitiveBuilder& p = g_primitive;
    if (p.count >= kPrimitiveMaxVertices)
        return;
    if (p.pageEntry) {
        // 0..1 spans the entry's area on its page.
        u = (p.sourceWidth * u + p.sourceX) / p.pageWidth;
        v = (p.sourceHeight * v + p.sourceY) / p.pageHeight;
    }
    p.vertices[p.count++] = BatchVertex24{u, v, colour, x, y, Draw_GetCurrentDepth()};
}

uint32_t WithAlpha(uint32_t colour, float alpha)
{
    return static_cast<uint32_t>(Alpha_ToByte(alpha)) << 24 | (colour & kScriptColourMask);
}

// How many of the collected vertices make whole primitives of the kind; 0
// when too few (or the kind is unknown).
int32_t DrawableCount(int32_t kind, int32_t count)
{
    switch (kind) {
    case kPrimPoints: return count;
    case kPrimLines: return count / 2 * 2;
    case kPrimLineStrip: return count >= 2 ? count : 0;
    case kPrimTriangles: return count / 3 * 3;
    case kPrimTriangleStrip:
    case kPrimTriangleFan: return count >= 3 ? count : 0;
    default: return 0;
    }
}

} // namespace

void Primitive_Begin(int32_t kind, int64_t texture)
{
    PrimitiveBuilder& p = g_primitive;
    p.kind = kind;
    p.count = 0;
    p.pageEntry = false;
    p.textureId = static_cast<int32_t>(static_cast<uint32_t>(texture & 0xFFFFFFFF));
    if (TextureReady(p.textureId))
        return;
    p.textureId = -1;
    if (texture == -1)
        return;
    const TextureValue value = TextureValue_Resolve(texture);
    if (value.kind != TextureValueKind::PageEntry) {
        ReportRuntimeErrorText(kIllegalTextureMessage);
        return;
    }
    const TexturePageEntry* entry = value.pageEntry;
    p.pageEntry = true;
    p.textureId = entry->texturePage;
    p.sourceX = entry->sourceX;
    p.sourceY = entry->sourceY;
    p.sourceWidth = entry->sourceWidth;
    p.sourceHeight = entry->sourceHeight;
    p.pageWidth = 1.0f;
    p.pageHeight = 1.0f;
    if (const TextureEntry* page = DrawableEntry(p.textureId)) {
        // The size of the texture actually made, which uv values measure.
        p.pageWidth = page->textureWidth > 0 ? page->textureWidth : 1.0f;
        p.pageHeight = page->textureHeight > 0 ? page->textureHeight : 1.0f;
    }
}

void Primitive_AddVertex(float x, float y) { AddVertex(x, y, Draw_GetColour(), 0.0f, 0.0f); }

void Primitive_AddVertexColour(float x, float y, uint32_t colour, float alpha)
{
    AddVertex(x, y, WithAlpha(colour, alpha), 0.0f, 0.0f);
}

void Primitive_AddVertexTexture(float x, float y, float u, float v) { AddVertex(x, y, Draw_GetColour(), u, v); }

void Primitive_AddVertexTextureColour(float x, float y, float u, float v, uint32_t colour, float alpha)
{
    AddVertex(x, y, WithAlpha(colour, alpha), u, v);
}

void Primitive_End()
{
    const PrimitiveBuilder& p = g_primitive;
    // A list's stray vertices are left out: the batch joins lists of one
    // kind, so they would pair with the next primitive's vertices.
    const int32_t n = DrawableCount(p.kind, p.count);
    if (n == 0)
        return;
    GPUTexture* texture = nullptr;
    if (p.textureId >= 0) {
        const TextureEntry* entry = DrawableEntry(p.textureId);
        if (entry == nullptr)
            return;
        texture = entry->texture;
    }
    void* room = VertexBatch_Reserve(p.kind, texture, kBatchLayout24, n);
    std::memcpy(room, p.vertices, sizeof(BatchVertex24) * static_cast<size_t>(n));
}

PrimitiveBuilderInfo Primitive_GetInfo()
{
    return PrimitiveBuilderInfo{g_primitive.kind, g_primitive.textureId, g_primitive.pageEntry, g_primitive.count};
}
