// Decoding a 512 x 512 RGBA texture page: the engine's PNG decoder (libpng)
// against stb_image on the same PNG bytes, and the engine's "fioq" decoder
// against libqoi on the same pixels encoded as QOI 1.0.
#include <benchmark/benchmark.h>

#include <png.h>
#include <qoi.h>
#include <stb/stb_image.h>

#include <cstdlib>
#include <vector>

#include "bench/support/ratio_reporter.h"
#include "engine/render/image_decoders.h"
#include "tools/datafile/qoi_encoder.h"

namespace {

constexpr int kSide = 512;

// A page-like picture: flat areas, gradients and a little noise.
const std::vector<uint8_t>& Pixels()
{
    static const std::vector<uint8_t> pixels = [] {
        std::vector<uint8_t> p(static_cast<size_t>(kSide) * kSide * 4);
        uint32_t seed = 7;
        for (int y = 0; y < kSide; ++y) {
            for (int x = 0; x < kSide; ++x) {
                uint8_t* q = &p[(static_cast<size_t>(y) * kSide + x) * 4];
                seed = seed * 1664525u + 1013904223u;
                const bool flat = ((x / 64) + (y / 64)) % 3 == 0;
                q[0] = flat ? 40 : static_cast<uint8_t>(x / 2);
                q[1] = flat ? 90 : static_cast<uint8_t>(y / 2 + ((seed >> 28) & 3));
                q[2] = flat ? 200 : static_cast<uint8_t>((x + y) / 4);
                q[3] = (x / 32) % 5 == 0 ? 0 : 255;
            }
        }
        return p;
    }();
    return pixels;
}

const std::vector<uint8_t>& PNGBytes()
{
    static const std::vector<uint8_t> bytes = [] {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        image.width = kSide;
        image.height = kSide;
        image.format = PNG_FORMAT_RGBA;
        png_alloc_size_t size = 0;
        png_image_write_to_memory(&image, nullptr, &size, 0, Pixels().data(), 0, nullptr);
        std::vector<uint8_t> out(size);
        png_image_write_to_memory(&image, out.data(), &size, 0, Pixels().data(), 0, nullptr);
        out.resize(size);
        return out;
    }();
    return bytes;
}

const std::vector<uint8_t>& FioqBytes()
{
    static const std::vector<uint8_t> bytes = QOI_EncodePlain(Pixels().data(), kSide, kSide);
    return bytes;
}

const std::vector<uint8_t>& QOIBytes()
{
    static const std::vector<uint8_t> bytes = [] {
        const qoi_desc desc{kSide, kSide, 4, QOI_SRGB};
        int size = 0;
        void* encoded = qoi_encode(Pixels().data(), &desc, &size);
        std::vector<uint8_t> out(static_cast<uint8_t*>(encoded), static_cast<uint8_t*>(encoded) + size);
        std::free(encoded);
        return out;
    }();
    return bytes;
}

void BM_ReadPNG(benchmark::State& state)
{
    const std::vector<uint8_t>& png = PNGBytes();
    for (auto _ : state) {
        int32_t w = 0;
        int32_t h = 0;
        benchmark::DoNotOptimize(ReadPNG_Scaled(png.data(), png.size(), &w, &h, false));
        PNGReader_Free();
    }
}
BENCHMARK(BM_ReadPNG);

void BM_StbImagePNG(benchmark::State& state)
{
    const std::vector<uint8_t>& png = PNGBytes();
    for (auto _ : state) {
        int w = 0;
        int h = 0;
        int channels = 0;
        stbi_uc* pixels = stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &w, &h, &channels, 4);
        benchmark::DoNotOptimize(pixels);
        stbi_image_free(pixels);
    }
}
BENCHMARK(BM_StbImagePNG);

void BM_ReadFioq(benchmark::State& state)
{
    const std::vector<uint8_t>& image = FioqBytes();
    for (auto _ : state) {
        int32_t w = 0;
        int32_t h = 0;
        uint8_t* pixels = ReadQOI(image.data(), image.size(), &w, &h);
        benchmark::DoNotOptimize(pixels);
        Image_FreePixels(pixels);
    }
}
BENCHMARK(BM_ReadFioq);

void BM_LibQOIDecode(benchmark::State& state)
{
    const std::vector<uint8_t>& image = QOIBytes();
    for (auto _ : state) {
        qoi_desc desc{};
        void* pixels = qoi_decode(image.data(), static_cast<int>(image.size()), &desc, 4);
        benchmark::DoNotOptimize(pixels);
        std::free(pixels);
    }
}
BENCHMARK(BM_LibQOIDecode);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("ReadPNG / stb_image (512 x 512 RGBA)", "BM_ReadPNG", "BM_StbImagePNG");
    reporter.PrintRatio("ReadQOI fioq / libqoi QOI 1.0 (512 x 512 RGBA)", "BM_ReadFioq", "BM_LibQOIDecode");
    benchmark::Shutdown();
    return 0;
}
