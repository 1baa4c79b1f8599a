// libFuzzer target over the image decoders: every input is taken as an
// encoded image and handed to the decoder its first bytes choose ("RAW "
// blocks through the GPU texture object that reads them), synchronously,
// through the global PNG reader with halving, as a decode job, and to the
// size readers. A failed decode is an ordinary outcome; a crash, sanitizer
// report or hang is a decoder fault. An image whose header claims more than
// 4M pixels only has its size read: decoding it is legitimate but slow, and
// the refusal of the largest sizes is the unit tests' concern.
#include "engine/platform/console.h"
#include "engine/render/gpu_texture.h"
#include "engine/render/image_decoders.h"

#include <cstddef>
#include <cstdint>

namespace {

void Discard(uint8_t* pixels, int32_t, int32_t, void*) { Image_FreePixels(pixels); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static DummyConsole quiet;
    DebugConsole = &quiet;
    int32_t width = 0;
    int32_t height = 0;
    if (Image_GetSize(data, size, &width, &height) && int64_t{width} * height > (int64_t{1} << 22))
        return 0;
    Image_FreePixels(Image_Decode(data, size, &width, &height));
    switch (Image_FormatOf(data, size)) {
    case ImageFormat::Raw: {
        TextureDescriptor descriptor;
        GPUTexture_Delete(GPUTexture_CreateFromImage(data, size, &descriptor, true));
        break;
    }
    case ImageFormat::PNG:
        g_TextureGlobalScale = 4;
        ReadPNG_Scaled(data, size, &width, &height, true);
        PNGReader_Free();
        g_TextureGlobalScale = 1;
        ReadPNG_Async(data, size, Discard, nullptr, -1, true);
        break;
    case ImageFormat::GIF:
        Image_FreePixels(ReadGIF(data, size, &width, &height, false, false));
        break;
    case ImageFormat::JPEG: ReadJPEG_Async(data, size, Discard, nullptr, -1, false); break;
    case ImageFormat::QOI: ReadQOI_Async(data, size, Discard, nullptr, -1, false); break;
    default: break;
    }
    return 0;
}
