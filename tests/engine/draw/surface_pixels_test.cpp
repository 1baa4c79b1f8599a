// Pixels out of surfaces: surface_getpixel and its _ext form per format,
// the rectangle read-back that makes sprites (parts outside the surface
// read 0; sizes that cannot be held give nothing), surface_copy (no
// blending, the stack left balanced) and the save format refusal.
#include "engine/render/bitmap.h"
#include "engine/render/gpu_texture.h"
#include "engine/render/read_back.h"
#include "engine/render/render_state.h"
#include "engine/render/surface_draw.h"
#include "engine/runtime/array_record.h"
#include "tests/engine/draw/surface_fixture.h"

#include <cstring>

namespace {

class SurfacePixels : public SurfaceTest {
protected:
    // A 4 x 4 surface of the format whose every pixel is `pixel`.
    int32_t Filled(int32_t format, const std::vector<uint8_t>& pixel)
    {
        const int32_t id = Create({4, 4, static_cast<double>(format)});
        std::vector<uint8_t> pixels;
        for (int32_t i = 0; i < 16; ++i)
            pixels.insert(pixels.end(), pixel.begin(), pixel.end());
        GPUTexture_WritePixels(pixels.data(), Surface_GetGPUTexture(id), 0, 0, 4, 4);
        return id;
    }
    // The result as reals: one for a number, the elements for an array.
    std::vector<double> Read(const char* name, int32_t id)
    {
        RValue result = Invoke(name, {static_cast<double>(id), 1, 1});
        std::vector<double> reals;
        if (result.kind == VALUE_REAL)
            reals.push_back(result.real);
        else if (result.kind == VALUE_ARRAY && result.arr != nullptr)
            for (int32_t i = 0; i < result.arr->length; ++i)
                reals.push_back(result.arr->items[i].real);
        RValue_Release(&result);
        return reals;
    }
    template <typename T>
    static std::vector<uint8_t> Bytes(std::initializer_list<T> values)
    {
        std::vector<uint8_t> bytes;
        for (const T value : values) {
            uint8_t b[sizeof(T)];
            std::memcpy(b, &value, sizeof(T));
            bytes.insert(bytes.end(), b, b + sizeof(T));
        }
        return bytes;
    }
};

TEST_F(SurfacePixels, GetPixelPerFormat)
{
    struct Case {
        int32_t format;
        std::vector<uint8_t> pixel;
        std::vector<double> ext;
        std::vector<double> plain;
    };
    const Case cases[] = {
        {6, {0x11, 0x22, 0x33, 0x44}, {1144201745.0}, {0x332211}},
        {11, Bytes<uint16_t>({0xF05A}), {4289352960.0}, {0xAA5500}},
        {12, {0x7F}, {127}, {127}},
        {13, {0x34, 0x12}, {4660}, {4660}},
        {9, Bytes<uint16_t>({0x3C00}), {1, 0, 0, 0}, {1, 0, 0}},
        {10, Bytes<float>({0.5f}), {0.5, 0, 0, 0}, {0.5, 0, 0}},
        {14, Bytes<uint16_t>({0x3800, 0x3C00, 0x4000, 0xC000}), {0.5, 1, 2, -2}, {0.5, 1, 2}},
        {15, Bytes<float>({0.25f, -1.0f, 3.0f, 1.0f}), {0.25, -1, 3, 1}, {0.25, -1, 3}},
    };
    for (const Case& c : cases) {
        const int32_t id = Filled(c.format, c.pixel);
        ASSERT_GE(id, 0) << c.format;
        EXPECT_EQ(Read("surface_getpixel_ext", id), c.ext) << c.format;
        EXPECT_EQ(Read("surface_getpixel", id), c.plain) << c.format;
        Call("surface_free", {static_cast<double>(id)});
    }
    EXPECT_EQ(Read("surface_getpixel_ext", 99), std::vector<double>{0.0});
    EXPECT_EQ(TakeError(), "Trying to use non-existing surface.");
}

TEST_F(SurfacePixels, ScreenshotPartReadsOutsideAsZero)
{
    const int32_t id = Filled(6, {1, 2, 3, 4});
    struct Case {
        int32_t x, y, w, h;
        int32_t filled;  // pixels that come from the surface
    };
    const Case cases[] = {{0, 0, 4, 4, 16}, {-2, -2, 4, 4, 4}, {3, 3, 4, 2, 1}, {10, 10, 3, 3, 0}};
    for (const Case& c : cases) {
        const std::unique_ptr<TBitmap> bitmap = GR_Surface_Screenshot_Part(id, c.x, c.y, c.w, c.h);
        ASSERT_NE(bitmap, nullptr) << c.x;
        EXPECT_EQ(bitmap->GetWidth(), c.w);
        EXPECT_EQ(bitmap->GetHeight(), c.h);
        EXPECT_EQ(bitmap->GetFormat(), 7);
        uint8_t* row = nullptr;
        int32_t stride = 0;
        bitmap->Lock(0, &row, &stride);
        int32_t filled = 0;
        for (int32_t y = 0; y < c.h; ++y) {
            for (int32_t x = 0; x < c.w; ++x) {
                const uint8_t* p = row + y * stride + x * 4;
                const bool inside = c.x + x >= 0 && c.x + x < 4 && c.y + y >= 0 && c.y + y < 4;
                EXPECT_EQ(p[0], inside ? 1 : 0) << c.x << " " << x << "," << y;
                EXPECT_EQ(p[3], inside ? 4 : 0);
                filled += p[0] == 1;
            }
        }
        EXPECT_EQ(filled, c.filled);
    }
}

TEST_F(SurfacePixels, ScreenshotPartGivesNothingItCannotHold)
{
    const int32_t rgba = Filled(6, {1, 2, 3, 4});
    const int32_t red = Filled(12, {1});
    EXPECT_EQ(GR_Surface_Screenshot_Part(rgba, 0, 0, 0, 4), nullptr);
    EXPECT_EQ(GR_Surface_Screenshot_Part(rgba, 0, 0, 4, -1), nullptr);
    EXPECT_EQ(GR_Surface_Screenshot_Part(rgba, 0, 0, 65536, 65536), nullptr);  // 16 GiB: over 32 bits
    EXPECT_EQ(GR_Surface_Screenshot_Part(rgba, 0, 0, 2147483647, 2), nullptr);
    EXPECT_EQ(GR_Surface_Screenshot_Part(red, 0, 0, 2, 2), nullptr);
    EXPECT_EQ(GR_Surface_Screenshot_Part(77, 0, 0, 2, 2), nullptr);
}

TEST_F(SurfacePixels, CopyReplacesPixelsWithoutBlending)
{
    const int32_t destination = Filled(6, {255, 0, 0, 255});
    const int32_t source = Filled(6, {0, 0, 200, 100});
    g_RenderStates.SetState(kRsBlendEnable, 1);
    Call("surface_copy", {static_cast<double>(destination), 2, 1, static_cast<double>(source)});
    EXPECT_EQ(SurfaceStack_Depth(), 0);
    EXPECT_EQ(g_RenderStates.GetState(kRsBlendEnable), 1u);
    const double blue = 0x64C80000;
    const double red = 0xFF0000FF;
    struct Probe {
        int32_t x, y;
        double value;
    };
    for (const Probe p : {Probe{1, 1, red}, Probe{2, 1, blue}, Probe{3, 3, blue}, Probe{1, 0, red}, Probe{2, 0, red}}) {
        RValue result = Invoke("surface_getpixel_ext", {static_cast<double>(destination), double(p.x), double(p.y)});
        EXPECT_EQ(result.real, p.value) << p.x << "," << p.y;
        RValue_Release(&result);
    }

    Call("surface_copy_part", {static_cast<double>(source), 0, 0, static_cast<double>(destination), 0, 0, 1, 1});
    RValue corner = Invoke("surface_getpixel_ext", {static_cast<double>(source), 0, 0});
    EXPECT_EQ(corner.real, red);
    RValue_Release(&corner);

    Call("surface_copy", {static_cast<double>(destination), 0, 0, 42});
    EXPECT_EQ(TakeError(), "Trying to use non-existing surface.");
}

TEST_F(SurfacePixels, SaveRefusesOtherFormats)
{
    const int32_t id = Filled(10, Bytes<float>({1.0f}));
    CallValues("surface_save", {Real(id), Real(0)});
    EXPECT_EQ(TakeError(), "F_SurfaceSave: surface format is surface_r32float but must be surface_rgba8unorm");
    CallValues("surface_save_part", {Real(id), Real(0), Real(0), Real(0), Real(1), Real(1)});
    EXPECT_EQ(TakeError(), "F_SurfaceSavePart: surface format is surface_r32float but must be surface_rgba8unorm");
}

} // namespace
