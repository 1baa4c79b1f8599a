// IEEE 754 binary16 conversions of the buffers' F16 data type.
#include <cmath>
#include <cstring>

#include "engine/platform/ibuffer.h"

uint16_t Half_FromReal(double value)
{
    const float single = static_cast<float>(value);
    uint32_t bits;
    std::memcpy(&bits, &single, 4);
    const uint16_t sign = static_cast<uint16_t>((bits >> 16) & 0x8000);
    const uint32_t exponent = (bits >> 23) & 0xFF;
    const uint32_t mantissa = bits & 0x7FFFFF;
    if (exponent == 0xFF)
        return static_cast<uint16_t>(sign | (mantissa != 0 ? 0x7E00 : 0x7C00));
    const float magnitude = std::fabs(single);
    if (magnitude >= 65520.0f)
        return static_cast<uint16_t>(sign | 0x7C00);
    if (exponent >= 113) {
        // Normal: round the mantissa to 10 bits (ties up); a carry raises
        // the exponent.
        uint32_t half = ((exponent - 112) << 10) + ((mantissa + 0x1000) >> 13);
        return static_cast<uint16_t>(sign | half);
    }
    if (exponent < 102)
        return sign;
    const uint32_t full = 0x800000 + mantissa + 2 * (mantissa & 0x1000);
    return static_cast<uint16_t>(sign | (full >> (126 - exponent)));
}

float Half_ToFloat(uint16_t half)
{
    const uint32_t sign = static_cast<uint32_t>(half & 0x8000) << 16;
    const uint32_t exponent = (half >> 10) & 0x1F;
    uint32_t mantissa = half & 0x3FF;
    uint32_t bits;
    if (exponent == 0x1F) {
        bits = sign | 0x7F800000 | (mantissa << 13);
    } else if (exponent != 0) {
        bits = sign | ((exponent + 112) << 23) | (mantissa << 13);
    } else if (mantissa == 0) {
        bits = sign;
    } else {
        int32_t shift = 0;
        while ((mantissa & 0x400) == 0) {
            mantissa <<= 1;
            ++shift;
        }
        bits = sign | static_cast<uint32_t>(113 - shift) << 23 | ((mantissa & 0x3FF) << 13);
    }
    float result;
    std::memcpy(&result, &bits, 4);
    return result;
}
