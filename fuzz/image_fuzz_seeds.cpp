// Writes the seed corpus of the image decoders' fuzz target into the folder
// given: PNGs of every colour type, GIFs with transparency and an offset
// image, grey, RGB and CMYK JPEGs, "fioq" and "2zoq" page images and a
// "RAW " block, and a few broken ones (cut, lying sizes).
#include "tests/engine/render/image_samples.h"
#include "tools/datafile/data_file_writer.h"
#include "tools/datafile/qoi_encoder.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> Gradient(int32_t width, int32_t height, int channels)
{
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * channels);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint8_t>(i * 37 + i / 7);
    return pixels;
}

std::vector<uint8_t> Raw(uint32_t width, uint32_t height, uint32_t kind)
{
    std::vector<uint8_t> block(16 + size_t{width} * height * (kind == 1 ? 2 : 4), 0x5A);
    std::memcpy(block.data(), "RAW ", 4);
    std::memcpy(block.data() + 4, &width, 4);
    std::memcpy(block.data() + 8, &height, 4);
    std::memcpy(block.data() + 12, &kind, 4);
    return block;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    std::vector<std::pair<std::string, std::vector<uint8_t>>> seeds;
    seeds.emplace_back("rgba.png", EncodeRGBAPNG(Gradient(9, 7, 4), 9, 7));
    PNGSample palette;
    palette.width = 4;
    palette.colourType = PNG_COLOR_TYPE_PALETTE;
    palette.samples = {0, 1, 2, 1};
    palette.palette = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    palette.trns = {0, 128};
    seeds.emplace_back("palette.png", EncodePNG(palette));
    PNGSample grey;
    grey.width = grey.height = 5;
    grey.colourType = PNG_COLOR_TYPE_GRAY;
    grey.bitDepth = 16;
    grey.interlaced = true;
    grey.samples = Gradient(5, 5, 2);
    seeds.emplace_back("grey16_interlaced.png", EncodePNG(grey));
    GIFSample gif;
    gif.screenWidth = gif.screenHeight = 6;
    gif.left = gif.top = 1;
    gif.width = gif.height = 3;
    gif.indices = {0, 1, 2, 3, 0, 1, 2, 3, 0};
    gif.colours = Gradient(4, 1, 3);
    gif.transparent = 3;
    seeds.emplace_back("offset_transparent.gif", EncodeGIF(gif));
    seeds.emplace_back("grey.jpg", EncodeJPEG(Gradient(16, 8, 1), 16, 8, 1));
    seeds.emplace_back("rgb.jpg", EncodeJPEG(Gradient(16, 16, 3), 16, 16, 3));
    seeds.emplace_back("cmyk.jpg", EncodeJPEG(Gradient(8, 8, 4), 8, 8, 4));
    const std::vector<uint8_t> pixels = Gradient(12, 5, 4);
    seeds.emplace_back("page.fioq", QOI_EncodePlain(pixels.data(), 12, 5));
    seeds.emplace_back("page.2zoq", QOI_EncodeCompressed(pixels.data(), 12, 5));
    seeds.emplace_back("rgba.raw", Raw(3, 2, 0));
    seeds.emplace_back("rgba4.raw", Raw(2, 2, 1));
    std::vector<uint8_t> cut = seeds[5].second;
    cut.resize(cut.size() / 2);
    seeds.emplace_back("cut.jpg", cut);
    std::vector<uint8_t> lying = seeds[8].second;
    lying[8] = 13;  // a block smaller than the stream holds
    seeds.emplace_back("lying.2zoq", lying);
    for (const auto& [name, bytes] : seeds) {
        const std::string path = std::string(argv[1]) + "/" + name;
        if (!DataFile_WriteFile(path, bytes)) {
            std::perror(path.c_str());
            return 1;
        }
    }
    return 0;
}
