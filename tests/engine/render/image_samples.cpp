#include "tests/engine/render/image_samples.h"

#include <png.h>

#include <cstdio>
#include <gif_lib.h>
#include <jpeglib.h>

#include <cstdlib>
#include <cstring>

namespace {

void PNGWriteToVector(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

int GIFWriteToVector(GifFileType* file, const GifByteType* data, int length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(file->UserData);
    out->insert(out->end(), data, data + length);
    return length;
}

} // namespace

std::vector<uint8_t> EncodePNG(const PNGSample& sample)
{
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, PNGWriteToVector, nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(sample.width), static_cast<png_uint_32>(sample.height),
                 sample.bitDepth, sample.colourType,
                 sample.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette;
    for (size_t i = 0; i + 2 < sample.palette.size(); i += 3)
        palette.push_back({sample.palette[i], sample.palette[i + 1], sample.palette[i + 2]});
    if (!palette.empty())
        png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    if (!sample.trns.empty())
        png_set_tRNS(png, info, sample.trns.data(), static_cast<int>(sample.trns.size()), nullptr);
    png_write_info(png, info);
    const size_t rowBytes = png_get_rowbytes(png, info);
    std::vector<png_bytep> rows(static_cast<size_t>(sample.height));
    for (int32_t y = 0; y < sample.height; ++y)
        rows[static_cast<size_t>(y)] = const_cast<uint8_t*>(sample.samples.data()) + y * rowBytes;
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::vector<uint8_t> EncodeRGBAPNG(const std::vector<uint8_t>& rgba, int32_t width, int32_t height)
{
    PNGSample sample;
    sample.width = width;
    sample.height = height;
    sample.samples = rgba;
    return EncodePNG(sample);
}

std::vector<uint8_t> EncodeGIF(const GIFSample& sample)
{
    std::vector<uint8_t> out;
    int error = 0;
    GifFileType* file = EGifOpen(&out, GIFWriteToVector, &error);
    std::vector<GifColorType> colours;
    for (size_t i = 0; i + 2 < sample.colours.size(); i += 3)
        colours.push_back({sample.colours[i], sample.colours[i + 1], sample.colours[i + 2]});
    ColorMapObject* map = GifMakeMapObject(static_cast<int>(colours.size()), colours.data());
    EGifSetGifVersion(file, true);
    EGifPutScreenDesc(file, sample.screenWidth, sample.screenHeight, 8, 0, map);
    if (sample.transparent >= 0) {
        const GifByteType control[4] = {1, 0, 0, static_cast<GifByteType>(sample.transparent)};
        EGifPutExtension(file, GRAPHICS_EXT_FUNC_CODE, 4, control);
    }
    EGifPutImageDesc(file, sample.left, sample.top, sample.width, sample.height, sample.interlaced, nullptr);
    std::vector<int32_t> rows;
    if (sample.interlaced) {
        const int32_t start[4] = {0, 4, 2, 1};
        const int32_t step[4] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass)
            for (int32_t y = start[pass]; y < sample.height; y += step[pass])
                rows.push_back(y);
    } else {
        for (int32_t y = 0; y < sample.height; ++y)
            rows.push_back(y);
    }
    for (int32_t y : rows)
        EGifPutLine(file, const_cast<GifPixelType*>(sample.indices.data()) + y * sample.width, sample.width);
    EGifCloseFile(file, &error);
    GifFreeMapObject(map);
    return out;
}

std::vector<uint8_t> EncodeJPEG(const std::vector<uint8_t>& pixels, int32_t width, int32_t height, int components)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = components;
    info.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 100, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<uint8_t*>(pixels.data()) + info.next_scanline * width * components;
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    std::vector<uint8_t> out(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return out;
}
