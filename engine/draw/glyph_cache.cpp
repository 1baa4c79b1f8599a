// The glyph cache of FreeType fonts: equal cells on the font's texture, each
// holding one rasterised glyph, handed out least recently used first. The
// batch is flushed before a cell drawn from in this frame is overwritten and
// before the whole cache is laid out again.
#include "engine/draw/font.h"
#include "engine/platform/console.h"
#include "engine/render/gpu_texture.h"
#include "engine/render/texture_table.h"
#include "engine/render/vertex_batch.h"

#include <epoxy/gl.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>

namespace {

constexpr uint32_t kClearTexel = 0x00FFFFFFu;

int32_t CellRoundUp26(FT_Pos value) { return static_cast<int32_t>((value + 63) >> 6); }

GPUTexture* CacheTexture(int32_t id)
{
    TextureEntry* entry = Texture_Find(id);
    return entry != nullptr ? entry->texture : nullptr;
}

// Sends a rectangle of the CPU copy to the GL texture (when it exists yet;
// otherwise it is made from the whole copy on first use).
void UploadRegion(GPUTexture* texture, int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (texture == nullptr || texture->device == nullptr || texture->device->texture == 0 || width <= 0 ||
        height <= 0)
        return;
    const uint8_t* pixels = texture->cpuPixels.get() + (static_cast<size_t>(y) * texture->width + x) * 4;
    glBindTexture(GL_TEXTURE_2D, texture->device->texture);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, texture->width);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    // Unit 0's binding changed under the stage record.
    Graphics_BindTexture(0, Graphics_StageTexture(0), true);
}

uint8_t Coverage(const FT_Bitmap& bitmap, const uint8_t* row, uint32_t x)
{
    switch (bitmap.pixel_mode) {
    case FT_PIXEL_MODE_MONO:
        return (row[x >> 3] & (0x80 >> (x & 7))) != 0 ? 255 : 0;
    case FT_PIXEL_MODE_GRAY2:
        return static_cast<uint8_t>(((row[x >> 2] >> (6 - 2 * (x & 3))) & 3) * 85);
    case FT_PIXEL_MODE_GRAY4:
        return static_cast<uint8_t>(((row[x >> 1] >> (4 - 4 * (x & 1))) & 15) * 17);
    default:
        return row[x];
    }
}

bool CopiesPixels(const FT_Bitmap& bitmap)
{
    switch (bitmap.pixel_mode) {
    case FT_PIXEL_MODE_MONO:
    case FT_PIXEL_MODE_GRAY:
    case FT_PIXEL_MODE_GRAY2:
    case FT_PIXEL_MODE_GRAY4:
    case FT_PIXEL_MODE_LCD:
    case FT_PIXEL_MODE_LCD_V:
        return true;
    default:
        return false;
    }
}

} // namespace

void GlyphCache::Layout()
{
    VertexBatch_Flush();
    for (GlyphCacheSlot& slot : slots) {
        if (slot.glyph != nullptr)
            slot.glyph->x = slot.glyph->y = -1;
    }
    slots.clear();
    if (slotTable != nullptr)
        std::fill(slotTable->begin(), slotTable->end(), nullptr);
    if (largestWidth <= 0 || largestHeight <= 0)
        return;
    const int32_t cellWidth = largestWidth + 2 * marginX;
    const int32_t cellHeight = largestHeight + 2 * marginY;
    const int32_t count = std::max(1, (textureHeight / cellHeight) * (textureWidth / cellWidth));
    // A cell is handed out only when it fits whole, margins included (the
    // edge test on x alone let the last column's margin run off the
    // texture, and such cells could never take a glyph).
    int32_t x = marginX;
    int32_t y = marginY;
    for (int32_t i = 0; i < count; ++i) {
        if (x + largestWidth + marginX > textureWidth) {
            x = marginX;
            y += cellHeight;
        }
        if (y + largestHeight + marginY > textureHeight)
            break;
        slots.push_back(GlyphCacheSlot{nullptr, x, y, 0});
        x += cellWidth;
    }
}

GlyphCacheSlot* GlyphCache::CacheGlyph(FontGlyph* glyph, int32_t frame, bool antialias)
{
    glyph->x = glyph->y = -1;
    if (face == nullptr)
        return nullptr;
    bool rendered = false;
    if (FT_Load_Glyph(face, FT_Get_Char_Index(face, glyph->Code()), FT_LOAD_DEFAULT) == 0)
        rendered = FT_Render_Glyph(face->glyph, antialias ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO) == 0;
    if (rendered && sdf)
        rendered = FT_Render_Glyph(face->glyph, FT_RENDER_MODE_SDF) == 0;
    int32_t top = 0;
    if (rendered) {
        const FT_Bitmap& bitmap = face->glyph->bitmap;
        top = std::max(0, CellRoundUp26(face->size->metrics.ascender - face->glyph->metrics.horiBearingY));
        const int64_t width = bitmap.width;
        const int64_t height = int64_t{top} + bitmap.rows;
        const int64_t shift = CellRoundUp26(face->glyph->advance.x);
        const int64_t offset = CellRoundUp26(face->glyph->metrics.horiBearingX);
        // Metrics beyond the record's fields leave the glyph uncached.
        if (!Glyph_FitsField(width) || !Glyph_FitsField(height) || !Glyph_FitsField(shift) ||
            !Glyph_FitsField(offset))
            return nullptr;
        if (width > largestWidth || height > largestHeight) {
            largestWidth = std::max<int32_t>(largestWidth, static_cast<int32_t>(width));
            largestHeight = std::max<int32_t>(largestHeight, static_cast<int32_t>(height));
            Layout();
        }
    }
    if (slots.empty()) {
        // No cell fits the texture: the glyph stays uncached and draws nothing.
        if (largestWidth > 0 && largestHeight > 0)
            DebugConsole->Output("ERROR: Font cache too small for font glyph - cache size is %dx%d, glyph bounds are "
                                 "%d,%d to %d,%d\n",
                                 textureWidth, textureHeight, 0, 0, largestWidth + 2 * marginX,
                                 largestHeight + 2 * marginY);
        return nullptr;
    }
    slots.splice(slots.begin(), slots, std::prev(slots.end()));
    GlyphCacheSlot& slot = slots.front();
    if (slot.glyph != nullptr) {
        if (slot.lastUsed == frame)
            VertexBatch_Flush();
        slot.glyph->x = slot.glyph->y = -1;
    }
    slot.glyph = glyph;
    slot.lastUsed = frame;

    GPUTexture* texture = CacheTexture(textureId);
    const int32_t left = slot.x - marginX;
    const int32_t topEdge = slot.y - marginY;
    const int32_t cellWidth = largestWidth + 2 * marginX;
    const int32_t cellHeight = largestHeight + 2 * marginY;
    if (texture == nullptr || texture->cpuPixels == nullptr || left < 0 || topEdge < 0 ||
        left + cellWidth > textureWidth || topEdge + cellHeight > textureHeight ||
        textureWidth > texture->width || textureHeight > texture->height) {
        DebugConsole->Output("ERROR: Font cache too small for font glyph - cache size is %dx%d, glyph bounds are "
                             "%d,%d to %d,%d\n",
                             textureWidth, textureHeight, left, topEdge, left + cellWidth, topEdge + cellHeight);
        slot.glyph = nullptr;
        return nullptr;
    }
    auto* pixels = reinterpret_cast<uint32_t*>(texture->cpuPixels.get());
    const auto pitch = static_cast<size_t>(texture->width);
    for (int32_t row = 0; row < cellHeight; ++row)
        std::fill_n(pixels + (static_cast<size_t>(topEdge + row)) * pitch + left, cellWidth, kClearTexel);
    glyph->x = static_cast<int16_t>(slot.x);
    glyph->y = static_cast<int16_t>(slot.y);
    if (rendered) {
        const FT_Bitmap& bitmap = face->glyph->bitmap;
        glyph->width = static_cast<int16_t>(bitmap.width);
        glyph->shift = static_cast<int16_t>(CellRoundUp26(face->glyph->advance.x));
        glyph->offset = static_cast<int16_t>(CellRoundUp26(face->glyph->metrics.horiBearingX));
        glyph->height = static_cast<int16_t>(top + static_cast<int32_t>(bitmap.rows));
        const int32_t rows = std::min(static_cast<int32_t>(bitmap.rows), largestHeight - top);
        const int32_t columns = std::min(static_cast<int32_t>(bitmap.width), largestWidth);
        if (CopiesPixels(bitmap) && bitmap.buffer != nullptr) {
            for (int32_t row = 0; row < rows; ++row) {
                const uint8_t* source = bitmap.buffer + static_cast<ptrdiff_t>(row) * bitmap.pitch;
                uint32_t* dest = pixels + static_cast<size_t>(slot.y + top + row) * pitch + slot.x;
                for (int32_t column = 0; column < columns; ++column)
                    dest[column] =
                        0x00FFFFFFu | static_cast<uint32_t>(Coverage(bitmap, source, static_cast<uint32_t>(column)))
                                          << 24;
            }
        }
    }
    UploadRegion(texture, left, topEdge, cellWidth, cellHeight);
    return &slot;
}
