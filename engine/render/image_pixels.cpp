#include "engine/render/image_pixels.h"

#include "engine/render/image_decoders.h"

#include <cstdlib>
#include <cstring>

namespace {

thread_local bool t_inDecodeJob = false;

const uint8_t kPNGSignature[4] = {0x89, 'P', 'N', 'G'};

} // namespace

int32_t g_TextureGlobalScale = 1;

bool ImagePixels_SizeAllowed(int64_t width, int64_t height)
{
    if (width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX)
        return false;
    return width * height <= (int64_t{INT32_MAX}) / 4;
}

uint8_t* ImagePixels_Allocate(int64_t width, int64_t height)
{
    if (!ImagePixels_SizeAllowed(width, height))
        return nullptr;
    return static_cast<uint8_t*>(std::calloc(static_cast<size_t>(width * height), 4));
}

uint8_t* ImagePixels_Fail(int32_t* width, int32_t* height)
{
    if (width != nullptr)
        *width = -1;
    if (height != nullptr)
        *height = -1;
    return nullptr;
}

bool ImageJob_Running() { return t_inDecodeJob; }
void ImageJob_SetRunning(bool running) { t_inDecodeJob = running; }

void Image_FreePixels(void* pixels) { std::free(pixels); }

void Image_Downsample(int32_t dstWidth, int32_t dstHeight, uint8_t* dst, int32_t srcWidth, int32_t srcHeight,
                      const uint8_t* src)
{
    if (dstWidth <= 0 || dstHeight <= 0 || srcWidth <= 0 || srcHeight <= 0)
        return;
    const int64_t sx = (int64_t{srcWidth} << 16) / dstWidth;
    const int64_t sy = (int64_t{srcHeight} << 16) / dstHeight;
    for (int32_t y = 0; y < dstHeight; ++y) {
        const int64_t row = (y * sy) >> 16;
        const int64_t below = row + 1 < srcHeight ? row + 1 : row;
        for (int32_t x = 0; x < dstWidth; ++x) {
            const int64_t column = (x * sx) >> 16;
            const int64_t right = column + 1 < srcWidth ? column + 1 : column;
            const uint8_t* a = src + (row * srcWidth + column) * 4;
            const uint8_t* b = src + (row * srcWidth + right) * 4;
            const uint8_t* c = src + (below * srcWidth + column) * 4;
            const uint8_t* d = src + (below * srcWidth + right) * 4;
            uint8_t out[4];
            for (int k = 0; k < 4; ++k)
                out[k] = static_cast<uint8_t>((a[k] + b[k] + c[k] + d[k]) / 4);
            std::memcpy(dst + (static_cast<int64_t>(y) * dstWidth + x) * 4, out, 4);
        }
    }
}

ImageFormat Image_FormatOf(const void* data, size_t size)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (bytes == nullptr || size < 3)
        return ImageFormat::Unknown;
    if (bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF)
        return ImageFormat::JPEG;
    if (size < 4)
        return ImageFormat::Unknown;
    if (std::memcmp(bytes, "RAW ", 4) == 0)
        return ImageFormat::Raw;
    if (std::memcmp(bytes, kPNGSignature, 4) == 0)
        return ImageFormat::PNG;
    if (std::memcmp(bytes, "fioq", 4) == 0 || std::memcmp(bytes, "2zoq", 4) == 0)
        return ImageFormat::QOI;
    if (std::memcmp(bytes, "GIF8", 4) == 0)
        return ImageFormat::GIF;
    return ImageFormat::Unknown;
}

bool Image_GetSize(const void* data, size_t size, int32_t* width, int32_t* height)
{
    switch (Image_FormatOf(data, size)) {
    case ImageFormat::PNG: return ReadPNG_GetSize(data, size, width, height);
    case ImageFormat::QOI: return ReadQOI_GetSize(data, size, width, height);
    case ImageFormat::GIF: return ReadGIF_GetSize(data, size, width, height);
    case ImageFormat::JPEG: return ReadJPEG_GetSize(data, size, width, height);
    default: ImagePixels_Fail(width, height); return false;
    }
}
