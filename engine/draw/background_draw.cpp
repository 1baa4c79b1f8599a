#include "engine/draw/background_draw.h"

#include <cmath>

#include "engine/render/batch_vertices.h"
#include "engine/render/matrix.h"
#include "engine/render/shader_state.h"
#include "engine/render/texture_table.h"
#include "engine/render/vertex_batch.h"
#include "engine/runtime/runtime_error.h"
#include "engine/sprites/background_table.h"
#include "engine/sprites/sprite.h"
#include "engine/sprites/sprite_table.h"
#include "engine/world/room.h"
#include "engine/world/room_layer_records.h"

namespace {

// The fill colour word: the blend colour's low 24 bits under the alpha byte.
uint32_t FillColour(uint32_t blend, float alpha)
{
    const float scaled = alpha * 255.0f;
    uint32_t alphaByte = 0;
    if (scaled > 255.0f)
        alphaByte = 0xFF;
    else if (scaled >= 0.0f)
        alphaByte = static_cast<uint32_t>(static_cast<int32_t>(scaled));
    return (blend & 0xFFFFFFu) | (alphaByte << 24);
}

// Covers clip space with the colour, whatever the matrices.
void FillTarget(uint32_t colour)
{
    Matrix saved[3];
    for (int32_t slot = 0; slot < 3; ++slot)
        Matrix_Get(slot, &saved[slot]);
    const Matrix identity = Matrix_Identity();
    Matrix_SetWorldViewProj(&identity, &identity, &identity);
    g_RenderStates.PushState();
    g_RenderStates.SetState(kRsCullMode, 0);
    g_RenderStates.SetState(kRsFogEnable, 0);
    constexpr float kCorners[4][2] = {{-1.0f, -1.0f}, {-1.0f, 1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}};
    GPUTexture* white = WhiteTexture_Get();
    if (Shader_Current() != nullptr && white != nullptr) {
        auto* v = static_cast<BatchVertex24*>(VertexBatch_Reserve(kPrimTriangleStrip, white, kBatchLayout24, 4));
        constexpr float kUv[4][2] = {{0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}};
        for (int32_t i = 0; i < 4; ++i)
            v[i] = BatchVertex24{kUv[i][0], kUv[i][1], colour, kCorners[i][0], kCorners[i][1], 1.0f};
    } else {
        auto* v = static_cast<BatchVertex16*>(VertexBatch_Reserve(kPrimTriangleStrip, nullptr, kBatchLayout16, 4));
        for (int32_t i = 0; i < 4; ++i)
            v[i] = BatchVertex16{kCorners[i][0], kCorners[i][1], 1.0f, colour};
    }
    VertexBatch_Flush();
    Matrix_SetWorldViewProj(&saved[kMatrixWorld], &saved[kMatrixView], &saved[kMatrixProjection]);
    g_RenderStates.PopState(true);
}

} // namespace

void Background_DrawElement(const CullRectangle& cull, const CRoomLayer* layer,
                            const CRoomLayerBackgroundElement* element)
{
    const CRoomLayerBackgroundData* data = element->data.get();
    if (data == nullptr || !data->visible)
        return;
    CSprite* sprite = Sprite_Get(data->sprite);
    if (sprite == nullptr) {
        FillTarget(FillColour(data->blend, data->alpha));
        return;
    }
    float xScale = data->xscale;
    float yScale = data->yscale;
    // A sprite without width or height cannot be stretched over the room.
    if (data->stretch && g_CurrentRoom != nullptr && sprite->width > 0 && sprite->height > 0) {
        xScale = static_cast<float>(g_CurrentRoom->m_width) / static_cast<float>(sprite->width);
        yScale = static_cast<float>(g_CurrentRoom->m_height) / static_cast<float>(sprite->height);
    }
    if (sprite->nineSlice != nullptr && sprite->nineSlice->enabled)
        ReportRuntimeErrorText("Background can't draw sprites that have nine-slice drawing enabled\n");
    const int32_t xOrigin = sprite->xOrigin;
    const int32_t yOrigin = sprite->yOrigin;
    sprite->xOrigin = 0;
    sprite->yOrigin = 0;
    const float frame = std::trunc(data->imageIndex);
    const int32_t index = frame > -2147483648.0f && frame < 2147483647.0f ? static_cast<int32_t>(frame) : 0;
    sprite->DrawFrameTiled(index, layer->x, layer->y, xScale, yScale, data->htiled, data->vtiled, cull.left, cull.top,
                           cull.right - cull.left, cull.bottom - cull.top, data->blend, data->alpha);
    sprite->xOrigin = xOrigin;
    sprite->yOrigin = yOrigin;
}
