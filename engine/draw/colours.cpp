#include "engine/draw/colours.h"
#include "engine/draw/typed_entries.h"

#include <algorithm>
#include <cmath>

namespace {

float ClampByteRange(float value)
{
    if (std::isnan(value))
        return 0.0f;
    return std::clamp(value, 0.0f, 255.0f);
}

int32_t ChannelFromUnit(float x)
{
    const float scaled = x * 255.0f + 0.5f;
    if (!(scaled > 0.0f))
        return 0;
    if (scaled >= 255.0f)
        return 255;
    return static_cast<int32_t>(scaled);
}

// Rounded to nearest, halves to even, keeping the low 8 bits (so amounts
// outside 0..1 wrap); a result too large to hold counts as 0.
uint32_t WrapChannel(float value)
{
    const double rounded = std::nearbyint(static_cast<double>(value));
    if (!std::isfinite(rounded) || std::fabs(rounded) > 4.0e18)
        return 0;
    return static_cast<uint32_t>(static_cast<int64_t>(rounded) & 0xFF);
}

} // namespace

HSVColour Colour_ToHSV(uint32_t colour)
{
    const float r = static_cast<float>(colour & 0xFF) / 255.0f;
    const float g = static_cast<float>((colour >> 8) & 0xFF) / 255.0f;
    const float b = static_cast<float>((colour >> 16) & 0xFF) / 255.0f;
    const float max = std::max({r, g, b});
    const float min = std::min({r, g, b});
    const float delta = max - min;
    float h = 0.0f;
    float s = 0.0f;
    if (max != 0.0f) {
        s = delta / max;
        if (s != 0.0f) {
            if (r == max)
                h = (g - b) * 60.0f / delta;
            else if (g == max)
                h = (b - r) * 60.0f / delta + 120.0f;
            else
                h = (r - g) * 60.0f / delta + 240.0f;
            if (h < 0.0f)
                h += 360.0f;
        }
    }
    return HSVColour{ClampByteRange(h * 255.0f / 360.0f), ClampByteRange(s * 255.0f), ClampByteRange(max * 255.0f)};
}

HSVColour HSV_Make(float hue, float saturation, float value)
{
    return HSVColour{ClampByteRange(hue), ClampByteRange(saturation), ClampByteRange(value)};
}

uint32_t HSV_ToColour(const HSVColour& hsv)
{
    float h = hsv.hue * 360.0f / 255.0f;
    if (h == 360.0f)
        h = 0.0f;
    const float s = hsv.saturation / 255.0f;
    const float v = hsv.value / 255.0f;
    float red = v;
    float green = v;
    float blue = v;
    if (s != 0.0f) {
        h /= 60.0f;
        const int32_t i = std::isfinite(h) ? static_cast<int32_t>(std::clamp(h, -1.0f, 7.0f)) : 0;
        const float f = h - static_cast<float>(i);
        const float p = (1.0f - s) * v;
        const float q = (1.0f - f * s) * v;
        const float t = (1.0f - (1.0f - f) * s) * v;
        switch (i) {
        case 0: red = v, green = t, blue = p; break;
        case 1: red = q, green = v, blue = p; break;
        case 2: red = p, green = v, blue = t; break;
        case 3: red = p, green = q, blue = v; break;
        case 4: red = t, green = p, blue = v; break;
        default: red = v, green = p, blue = q; break;
        }
    }
    return static_cast<uint32_t>(ChannelFromUnit(blue)) << 16 | static_cast<uint32_t>(ChannelFromUnit(green)) << 8 |
           static_cast<uint32_t>(ChannelFromUnit(red));
}

uint32_t Colour_Merge(uint32_t a, uint32_t b, float t)
{
    uint32_t result = 0;
    for (int32_t shift = 0; shift <= 16; shift += 8) {
        const float from = static_cast<float>((a >> shift) & 0xFF);
        const float to = static_cast<float>((b >> shift) & 0xFF);
        result |= WrapChannel(from * (1.0f - t) + to * t) << shift;
    }
    return result;
}

uint32_t Colour_Multiply(uint32_t a, uint32_t b)
{
    const auto ua = static_cast<int32_t>(a);
    const auto ub = static_cast<int32_t>(b);
    const int32_t blue = Colour_GetBlue(ua) * Colour_GetBlue(ub) / 255;
    const int32_t green = Colour_GetGreen(ua) * Colour_GetGreen(ub) / 255;
    const auto red = static_cast<int32_t>(static_cast<double>(Colour_GetRed(ua) * Colour_GetRed(ub)) / 255.0);
    return static_cast<uint32_t>(red | green << 8 | blue << 16);
}

void RGBBytes_Set(RGBBytes* record, int32_t red, int32_t green, int32_t blue)
{
    record->blue = static_cast<uint8_t>(blue & 0xFF);
    record->green = static_cast<uint8_t>(green & 0xFF);
    record->red = static_cast<uint8_t>(red & 0xFF);
}

uint32_t RGBBytes_ToColour(const RGBBytes& record)
{
    return static_cast<uint32_t>(record.blue) << 16 | static_cast<uint32_t>(record.green) << 8 | record.red;
}

uint32_t Colour_FromRGBBytes(int32_t red, int32_t green, int32_t blue)
{
    return static_cast<uint32_t>(red & 0xFF) | static_cast<uint32_t>(green & 0xFF) << 8 |
           static_cast<uint32_t>(blue & 0xFF) << 16;
}

int32_t Colour_GetRed(int32_t colour) { return colour & 0xFF; }
int32_t Colour_GetGreen(int32_t colour) { return (colour >> 8) & 0xFF; }
int32_t Colour_GetBlue(int32_t colour) { return (colour >> 16) & 0xFF; }

int64_t Colour_MakeRGB(int32_t red, int32_t green, int32_t blue)
{
    return static_cast<int64_t>(red) + static_cast<int64_t>(green) * 256 + static_cast<int64_t>(blue) * 65536;
}
