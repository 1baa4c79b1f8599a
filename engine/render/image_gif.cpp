// GIF through giflib 5, read from memory. Only the first image is read
// (record by record, so a later image is never decoded). It is placed at its
// offset on the logical screen, clipped to it; the rest of the screen stays
// transparent. An image claiming more pixels than its data could hold (LZW
// codes of 12 bits give at most 4096 pixels each) is refused before its
// raster is allocated.
#include "engine/platform/console.h"
#include "engine/render/image_decoders.h"
#include "engine/render/image_pixels.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

struct GIFSource {
    const uint8_t* data;
    size_t size;
    size_t cursor;
};

int ReadGIF_ReadData(GifFileType* file, GifByteType* out, int count)
{
    auto* source = static_cast<GIFSource*>(file->UserData);
    if (count < 0 || static_cast<size_t>(count) > source->size - source->cursor)
        return 0;
    std::memcpy(out, source->data + source->cursor, static_cast<size_t>(count));
    source->cursor += static_cast<size_t>(count);
    return count;
}

GifFileType* OpenGIF(GIFSource* source)
{
    int error = 0;
    return DGifOpen(source, ReadGIF_ReadData, &error);
}

// The first image's raster, its descriptor and its transparent index (the
// last graphics-control block before it that marks one); false on any error.
struct FirstImage {
    GifImageDesc desc{};
    std::vector<GifPixelType> raster;
    int32_t transparent = -1;
};

bool ReadFirstImage(GifFileType* file, const GIFSource& source, FirstImage* image)
{
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(file, &type) != GIF_OK)
            return false;
        if (type == TERMINATE_RECORD_TYPE)
            return false;
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(file, &code, &block) != GIF_OK)
                return false;
            if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] == 4 && (block[1] & 1) != 0)
                image->transparent = block[4];
            while (block != nullptr) {
                if (DGifGetExtensionNext(file, &block) != GIF_OK)
                    return false;
            }
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE)
            return false;
        if (DGifGetImageDesc(file) != GIF_OK)
            return false;
        image->desc = file->Image;
        const int64_t pixels = int64_t{image->desc.Width} * image->desc.Height;
        const int64_t remaining = static_cast<int64_t>(source.size - source.cursor);
        if (image->desc.Width <= 0 || image->desc.Height <= 0 || pixels > (remaining + 1) * 4096 ||
            !ImagePixels_SizeAllowed(image->desc.Width, image->desc.Height))
            return false;
        const int32_t width = image->desc.Width;
        const int32_t height = image->desc.Height;
        image->raster.assign(static_cast<size_t>(pixels), 0);
        if (image->desc.Interlace) {
            static const int32_t kStart[4] = {0, 4, 2, 1};
            static const int32_t kStep[4] = {8, 8, 4, 2};
            for (int pass = 0; pass < 4; ++pass)
                for (int32_t y = kStart[pass]; y < height; y += kStep[pass])
                    if (DGifGetLine(file, image->raster.data() + static_cast<size_t>(y) * width, width) != GIF_OK)
                        return false;
        } else {
            for (int32_t y = 0; y < height; ++y)
                if (DGifGetLine(file, image->raster.data() + static_cast<size_t>(y) * width, width) != GIF_OK)
                    return false;
        }
        return true;
    }
}

// Transparent pixels take the mean colour of the opaque pixels around them.
void Bleed(uint8_t* pixels, int32_t width, int32_t height)
{
    const std::vector<uint8_t> source(pixels, pixels + static_cast<size_t>(width) * height * 4);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            uint8_t* p = pixels + (static_cast<size_t>(y) * width + x) * 4;
            if (p[3] != 0)
                continue;
            int32_t sum[3] = {0, 0, 0};
            int32_t count = 0;
            for (int32_t ny = std::max(y - 1, 0); ny <= std::min(y + 1, height - 1); ++ny) {
                for (int32_t nx = std::max(x - 1, 0); nx <= std::min(x + 1, width - 1); ++nx) {
                    const uint8_t* q = source.data() + (static_cast<size_t>(ny) * width + nx) * 4;
                    if (q[3] == 0)
                        continue;
                    for (int c = 0; c < 3; ++c)
                        sum[c] += q[c];
                    ++count;
                }
            }
            if (count > 0)
                for (int c = 0; c < 3; ++c)
                    p[c] = static_cast<uint8_t>(sum[c] / count);
        }
    }
}

uint8_t* Failed(GifFileType* file, int32_t* width, int32_t* height)
{
    int error = 0;
    if (file != nullptr)
        DGifCloseFile(file, &error);
    DebugConsole->Output("ReadGIF :: a GIF error occured\n");
    return ImagePixels_Fail(width, height);
}

} // namespace

bool ReadGIF_GetSize(const void* data, size_t size, int32_t* width, int32_t* height)
{
    GIFSource source{static_cast<const uint8_t*>(data), data != nullptr ? size : 0, 0};
    GifFileType* file = OpenGIF(&source);
    if (file == nullptr) {
        ImagePixels_Fail(width, height);
        return false;
    }
    *width = file->SWidth;
    *height = file->SHeight;
    int error = 0;
    DGifCloseFile(file, &error);
    return true;
}

uint8_t* ReadGIF(const void* data, size_t size, int32_t* width, int32_t* height, bool, bool bleed)
{
    GIFSource source{static_cast<const uint8_t*>(data), data != nullptr ? size : 0, 0};
    GifFileType* file = OpenGIF(&source);
    if (file == nullptr)
        return Failed(nullptr, width, height);
    FirstImage image;
    if (!ImagePixels_SizeAllowed(file->SWidth, file->SHeight) || !ReadFirstImage(file, source, &image))
        return Failed(file, width, height);
    const int32_t w = file->SWidth;
    const int32_t h = file->SHeight;
    uint8_t* pixels = ImagePixels_Allocate(w, h);
    if (pixels == nullptr)
        return Failed(file, width, height);
    const ColorMapObject* map = image.desc.ColorMap != nullptr ? image.desc.ColorMap : file->SColorMap;
    if (map != nullptr) {
        const GifImageDesc& desc = image.desc;
        for (int32_t y = 0; y < desc.Height; ++y) {
            const int32_t sy = desc.Top + y;
            if (sy < 0 || sy >= h)
                continue;
            for (int32_t x = 0; x < desc.Width; ++x) {
                const int32_t sx = desc.Left + x;
                if (sx < 0 || sx >= w)
                    continue;
                const int32_t index = image.raster[static_cast<size_t>(y) * desc.Width + x];
                uint8_t* p = pixels + (static_cast<size_t>(sy) * w + sx) * 4;
                if (index < map->ColorCount) {
                    p[0] = map->Colors[index].Red;
                    p[1] = map->Colors[index].Green;
                    p[2] = map->Colors[index].Blue;
                }
                p[3] = index == image.transparent ? 0 : 255;
            }
        }
    }
    int error = 0;
    DGifCloseFile(file, &error);
    if (bleed)
        Bleed(pixels, w, h);
    *width = w;
    *height = h;
    return pixels;
}
