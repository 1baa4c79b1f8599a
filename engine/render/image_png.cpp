// PNG through libpng 1.6: palettes, transparency chunks, grey, interlaced
// and 16-bit images all come out as 8-bit RGBA (16-bit channels are reduced
// to 8 bits, so a job's buffer of width x height x 4 always holds the image).
#include "engine/platform/console.h"
#include "engine/render/image_decoders.h"
#include "engine/render/image_pixels.h"

#include <png.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

struct PNGReader {
    bool error = false;
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t cursor = 8;  // the signature counts as read
    int32_t width = 0;
    int32_t height = 0;
    png_structp read = nullptr;
    png_infop info = nullptr;
    png_infop endInfo = nullptr;
    uint8_t* pixels = nullptr;  // owned unless handed out
    std::vector<png_bytep> rows;

    ~PNGReader()
    {
        DestroyLibrary();
        std::free(pixels);
    }
    void DestroyLibrary()
    {
        if (read != nullptr)
            png_destroy_read_struct(&read, &info, &endInfo);
        read = nullptr;
        info = endInfo = nullptr;
    }
};

std::unique_ptr<PNGReader> g_reader;

void PNGReader_ReadData(png_structp read, png_bytep out, png_size_t count)
{
    auto* reader = static_cast<PNGReader*>(png_get_io_ptr(read));
    if (count > reader->size - reader->cursor)
        png_error(read, "read past the end of the data");
    std::memcpy(out, reader->data + reader->cursor, count);
    reader->cursor += count;
}

void PNGReader_Error(png_structp read, png_const_charp) { png_longjmp(read, 1); }
void PNGReader_Warning(png_structp, png_const_charp) {}

// Steps up to the header (and, when `full`, the whole image). The setjmp
// frame lives here, so nothing in this function needs unwinding.
bool ReadPNGSteps(PNGReader* reader, bool full)
{
    if (reader->size < 8 || png_sig_cmp(reader->data, 0, 8) != 0) {
        DebugConsole->Output("Not a PNG\n");
        return false;
    }
    reader->read = png_create_read_struct(PNG_LIBPNG_VER_STRING, reader, PNGReader_Error, PNGReader_Warning);
    if (reader->read == nullptr)
        return false;
    reader->info = png_create_info_struct(reader->read);
    reader->endInfo = png_create_info_struct(reader->read);
    if (reader->info == nullptr || reader->endInfo == nullptr)
        return false;
    if (setjmp(png_jmpbuf(reader->read)) != 0)
        return false;
    png_set_read_fn(reader->read, reader, PNGReader_ReadData);
    png_set_sig_bytes(reader->read, 8);
    png_read_info(reader->read, reader->info);
    const png_uint_32 width = png_get_image_width(reader->read, reader->info);
    const png_uint_32 height = png_get_image_height(reader->read, reader->info);
    if (!ImagePixels_SizeAllowed(width, height))
        return false;
    const int colourType = png_get_color_type(reader->read, reader->info);
    // Palettes, grey below 8 bits and transparency chunks expand to 8-bit
    // channels with alpha; 16-bit channels drop to 8 bits.
    png_set_expand(reader->read);
    png_set_strip_16(reader->read);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(reader->read);
    if ((colourType & PNG_COLOR_MASK_ALPHA) == 0 && !png_get_valid(reader->read, reader->info, PNG_INFO_tRNS))
        png_set_filler(reader->read, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(reader->read);
    png_read_update_info(reader->read, reader->info);
    reader->width = static_cast<int32_t>(width);
    reader->height = static_cast<int32_t>(height);
    if (!full)
        return true;
    const size_t rowBytes = png_get_rowbytes(reader->read, reader->info);
    if (rowBytes != static_cast<size_t>(width) * 4)
        return false;
    if (reader->pixels == nullptr)
        reader->pixels = ImagePixels_Allocate(width, height);
    if (reader->pixels == nullptr)
        return false;
    reader->rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y)
        reader->rows[y] = reader->pixels + static_cast<size_t>(y) * rowBytes;
    png_read_image(reader->read, reader->rows.data());
    return true;
}

bool ReadPNG(PNGReader* reader, bool full)
{
    if (ReadPNGSteps(reader, full))
        return true;
    reader->DestroyLibrary();
    reader->error = true;
    if (reader->size >= 8 && png_sig_cmp(reader->data, 0, 8) == 0)
        DebugConsole->Output("ReadPNG :: a PNG error occured\n");
    return false;
}

// Halves as the global texture scale allows.
void ScaleDown(uint8_t* pixels, int32_t* width, int32_t* height)
{
    for (int32_t s = g_TextureGlobalScale; s >= 2; s /= 2) {
        if (*width < 2 || *height < 2)
            break;
        Image_Downsample(*width / 2, *height / 2, pixels, *width, *height, pixels);
        *width /= 2;
        *height /= 2;
    }
}

} // namespace

bool ReadPNG_GetSize(const void* data, size_t size, int32_t* width, int32_t* height)
{
    PNGReader reader;
    reader.data = static_cast<const uint8_t*>(data);
    reader.size = data != nullptr ? size : 0;
    if (!ReadPNG(&reader, false)) {
        ImagePixels_Fail(width, height);
        return false;
    }
    *width = reader.width;
    *height = reader.height;
    return true;
}

uint8_t* ReadPNG_Scaled(const void* data, size_t size, int32_t* width, int32_t* height, bool scale)
{
    if (g_reader == nullptr) {
        g_reader = std::make_unique<PNGReader>();
        g_reader->data = static_cast<const uint8_t*>(data);
        g_reader->size = data != nullptr ? size : 0;
        if (!ReadPNG(g_reader.get(), true)) {
            g_reader.reset();
            return ImagePixels_Fail(width, height);
        }
        g_reader->DestroyLibrary();
        if (scale)
            ScaleDown(g_reader->pixels, &g_reader->width, &g_reader->height);
    }
    *width = g_reader->width;
    *height = g_reader->height;
    return g_reader->pixels;
}

void PNGReader_Free() { g_reader.reset(); }

// A decode of its own (jobs, Image_Decode): a header pass, one buffer, then
// the image straight into it.
uint8_t* ReadPNG_Owned(const void* data, size_t size, int32_t* width, int32_t* height, bool scale)
{
    int32_t w = 0;
    int32_t h = 0;
    if (!ReadPNG_GetSize(data, size, &w, &h))
        return ImagePixels_Fail(width, height);
    PNGReader reader;
    reader.data = static_cast<const uint8_t*>(data);
    reader.size = size;
    reader.pixels = ImagePixels_Allocate(w, h);
    if (reader.pixels == nullptr || !ReadPNG(&reader, true))
        return ImagePixels_Fail(width, height);
    uint8_t* pixels = reader.pixels;
    reader.pixels = nullptr;
    *width = reader.width;
    *height = reader.height;
    if (scale)
        ScaleDown(pixels, width, height);
    return pixels;
}
