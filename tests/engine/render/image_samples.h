// Encoded test images made in memory with the libraries themselves: PNGs of
// every colour type (palette with transparency, grey, 16-bit, interlaced),
// GIFs with a transparent index and an image offset, and grey, RGB and CMYK
// JPEGs.
#pragma once

#include <cstdint>
#include <vector>

struct PNGSample {
    int32_t width = 1;
    int32_t height = 1;
    int colourType = 6;        // PNG_COLOR_TYPE_*
    int bitDepth = 8;
    bool interlaced = false;
    std::vector<uint8_t> samples;  // rows of packed samples as libpng writes them
    std::vector<uint8_t> palette;  // RGB triples
    std::vector<uint8_t> trns;     // palette alpha entries
};
std::vector<uint8_t> EncodePNG(const PNGSample& sample);
// An RGBA PNG of the given pixels.
std::vector<uint8_t> EncodeRGBAPNG(const std::vector<uint8_t>& rgba, int32_t width, int32_t height);

struct GIFSample {
    int32_t screenWidth = 1;
    int32_t screenHeight = 1;
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 1;
    int32_t height = 1;
    std::vector<uint8_t> indices;  // width x height
    std::vector<uint8_t> colours;  // RGB triples, a power-of-two count
    int32_t transparent = -1;
    bool interlaced = false;       // rows stored in the four interlace passes
};
std::vector<uint8_t> EncodeGIF(const GIFSample& sample);

// components 1 (grey), 3 (RGB) or 4 (CMYK); pixels width x height x components.
std::vector<uint8_t> EncodeJPEG(const std::vector<uint8_t>& pixels, int32_t width, int32_t height, int components);
