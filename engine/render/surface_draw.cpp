// The surface drawers and the rectangle read-back of a surface.
#include "engine/render/surface_draw.h"

#include "engine/platform/console.h"
#include "engine/render/bitmap.h"
#include "engine/render/display.h"
#include "engine/render/draw_state.h"
#include "engine/render/quad_emitters.h"
#include "engine/render/read_back.h"
#include "engine/render/surface.h"
#include "engine/render/vertex_batch.h"
#include "engine/runtime/runtime_error.h"

#include <climits>
#include <cstdlib>
#include <cstring>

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

std::unique_ptr<TBitmap> GR_Surface_Screenshot_Part(int32_t id, int32_t x, int32_t y, int32_t width, int32_t height)
{
    GPUTexture* texture = Surface_GetGPUTexture(id);
    if (!Display_HasDevice() || texture == nullptr)
        return nullptr;
    VertexBatch_Flush();
    if (texture->format != kFormatRGBA8) {
        g_SilentConsole->Output("GR_Surface_Screenshot_Part - can't add surface with format %s, must be %s\n",
                                Surface_FormatName(texture->format), Surface_FormatName(kFormatRGBA8));
        return nullptr;
    }
    // The bitmap counts its bytes in 32 bits: larger pictures are refused.
    const size_t bytes = ReadBack_ByteSize(width, height, 4);
    if (bytes == 0 || bytes > static_cast<size_t>(INT32_MAX) - kBitmapHeaderSize)
        return nullptr;
    const bool inside = x >= 0 && y >= 0 && int64_t{x} + width <= texture->width &&
                        int64_t{y} + height <= texture->height;
    if (!inside)
        g_SilentConsole->Output("Trying to grab data from outside surface bounds: x = %d, y = %d, w = %d, h = %d\n",
                                x, y, width, height);
    // The read-back leaves the part outside the texture 0; a rectangle
    // wholly outside reads nothing and stays 0 whole.
    PixelBlock pixels = texture->ReadPixelsEx(x, y, width, height);
    if (pixels == nullptr && inside)
        return nullptr;
    if (pixels == nullptr) {
        pixels.reset(static_cast<uint8_t*>(std::calloc(bytes, 1)));
        if (pixels == nullptr)
            return nullptr;
    }
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetFormat(7);
    bitmap->SetWidth(width);
    bitmap->SetHeight(height);
    uint8_t* row = nullptr;
    int32_t stride = 0;
    uint8_t* base = bitmap->Lock(0, &row, &stride);
    if (base == nullptr || row == nullptr)
        return nullptr;
    const size_t rowBytes = ReadBack_ByteSize(width, 1, 4);
    for (int32_t i = 0; i < height; ++i)
        std::memcpy(row + static_cast<size_t>(i) * static_cast<size_t>(stride), pixels.get() + i * rowBytes, rowBytes);
    bitmap->Unlock(base);
    return bitmap;
}
