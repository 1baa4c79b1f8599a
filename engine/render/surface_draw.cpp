// The surface drawers and the rectangle read-back of a surface.
#include "engine/render/surface_draw.h"

#include "engine/render/bitmap.h"
#include "engine/render/draw_state.h"
#include "engine/render/quad_emitters.h"
#include "engine/render/surface.h"
#include "engine/runtime/runtime_error.h"

namespace {

constexpr float kSurfaceDegreesToRadians = 0.017453292f;

} // namespace

bool Surface_DrawAt(int32_t id, float x, float y)
{
    const SurfaceRecord* record = Surface_Get(id);
    return record != nullptr && Texture_DrawAt(record->textureId, x, y);
}

bool Surface_DrawExt(int32_t id, float x, float y, float xScale, float yScale, float angle, uint32_t colour,
                     float alpha)
{
    const SurfaceRecord* record = Surface_Get(id);
    return record != nullptr && Texture_DrawExt(record->textureId, 0.0f, 0.0f, x, y, xScale, yScale,
                                                angle * kSurfaceDegreesToRadians, colour, alpha);
}

bool Surface_DrawGeneral(int32_t id, float left, float top, float width, float height, float x, float y,
                         float xScale, float yScale, float angle, uint32_t colour1, uint32_t colour2,
                         uint32_t colour3, uint32_t colour4, float alpha)
{
    const SurfaceRecord* record = Surface_Get(id);
    return record != nullptr &&
           Texture_DrawGeneral(record->textureId, left, top, width, height, x, y, xScale, yScale,
                               angle * kSurfaceDegreesToRadians, colour1, colour2, colour3, colour4, alpha);
}

bool Surface_DrawStretched(int32_t id, float x, float y, float width, float height, uint32_t colour, float alpha)
{
    const SurfaceRecord* record = Surface_Get(id);
    if (record == nullptr || !(width > 0.0f) || !(height > 0.0f) || record->width <= 0 || record->height <= 0)
        return false;
    return Texture_DrawExt(record->textureId, 0.0f, 0.0f, x, y, width / static_cast<float>(record->width),
                           height / static_cast<float>(record->height), 0.0f, colour, alpha);
}

bool Surface_DrawTiled(int32_t id, float x, float y, float xScale, float yScale, bool tileHorizontally,
                       bool tileVertically, float left, float top, float width, float height, uint32_t colour,
                       float alpha)
{
    const SurfaceRecord* record = Surface_Get(id);
    return record != nullptr && Texture_DrawTiled(record->textureId, 0.0f, 0.0f, x, y, xScale, yScale,
                                                  tileHorizontally, tileVertically, left, top, width, height,
                                                  colour, alpha);
}

bool Surface_DrawPart(int32_t id, float left, float top, float width, float height, float x, float y, float xScale,
                      float yScale, uint32_t colour, float alpha)
{
    const SurfaceRecord* record = Surface_Get(id);
    if (record == nullptr) {
        ReportRuntimeErrorText("Trying to use non-existing surface.");
        return false;
    }
    return Texture_DrawPartExt(record->textureId, left, top, width, height, x, y, xScale, yScale, 0.0f, colour,
                               alpha);
}

std::unique_ptr<TBitmap> GR_Surface_Screenshot_Part(int32_t, int32_t, int32_t, int32_t, int32_t)
{
    // Needs the texture read-back; until then nothing can be read.
    return nullptr;
}
