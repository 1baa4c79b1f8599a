#include "engine/layers/camera_colours.h"

#include <cmath>

int32_t Colour_UnitToByte(float x)
{
    // NaN compares false both ways and lands on 0.
    const float clamped = x > 1.0f ? 1.0f : (x >= 0.0f ? x : 0.0f);
    return static_cast<int32_t>(clamped * 255.0f);
}

uint32_t Colour_WithAlpha(uint32_t colour, uint32_t alpha) { return (alpha << 24) | (colour & 0xFFFFFFu); }

uint32_t Colour_Lerp(uint32_t a, uint32_t b, float t)
{
    uint32_t out = 0;
    for (int32_t shift = 0; shift <= 16; shift += 8) {
        const float ca = static_cast<float>((a >> shift) & 0xFF);
        const float cb = static_cast<float>((b >> shift) & 0xFF);
        const float mixed = std::nearbyint(ca * (1.0f - t) + cb * t);
        const int64_t whole = std::isfinite(mixed) ? static_cast<int64_t>(std::fmax(-1e9f, std::fmin(1e9f, mixed))) : 0;
        out |= (static_cast<uint32_t>(whole) & 0xFFu) << shift;
    }
    return out;
}
