#include "engine/render/pixel_value.h"

#include <cstring>

#include "engine/render/gpu_texture.h"
#include "engine/runtime/array_record.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/gc_array_thing.h"
#include "engine/runtime/gc_owner.h"
#include "engine/runtime/global_object.h"
#include "engine/runtime/rvalue.h"

namespace {

template <typename T>
T PixelReadAt(const void* pixels, size_t index)
{
    T value;
    std::memcpy(&value, static_cast<const uint8_t*>(pixels) + index * sizeof(T), sizeof(T));
    return value;
}

void PixelSetReal(RValue* result, double value)
{
    result->flags = 0;
    RValue_InitReal(result, value);
}

void PixelSetFourReals(RValue* result, const double values[4])
{
    ArrayRecord* record = ArrayRecord_Create();
    result->arr = record;
    result->flags = 0;
    result->kind = VALUE_ARRAY;
    if (record == nullptr)
        return;
    record->owner = g_ArrayOwnerSelf;
    KZObjectBase* holder = GC_TopOwner();
    GC_WriteBarrier(holder != nullptr ? holder : g_GlobalObject, record->thing);
    if (!ArrayRecord_GrowToHold(record, 3))
        return;
    for (int32_t i = 0; i < 4; ++i) {
        record->items[i].flags = 0;
        RValue_InitReal(&record->items[i], values[i]);
    }
}

} // namespace

float Pixel_HalfToFloat(uint16_t bits)
{
    const uint32_t sign = static_cast<uint32_t>(bits & 0x8000u) << 16;
    uint32_t exponent = (bits >> 10) & 0x1Fu;
    uint32_t mantissa = bits & 0x3FFu;
    uint32_t word = 0;
    if (exponent == 0x1F) {
        word = sign | 0x7F800000u | (mantissa << 13);
    } else if (exponent != 0) {
        word = sign | ((exponent + 112u) << 23) | (mantissa << 13);
    } else if (mantissa != 0) {
        // Subnormal: shift until the leading bit becomes the implicit one.
        exponent = 113;
        while ((mantissa & 0x400u) == 0) {
            mantissa <<= 1;
            --exponent;
        }
        word = sign | (exponent << 23) | ((mantissa & 0x3FFu) << 13);
    } else {
        word = sign;
    }
    float value;
    std::memcpy(&value, &word, sizeof(value));
    return value;
}

int32_t Pixel_ToValue(RValue* result, const void* pixels, int32_t format)
{
    if (pixels == nullptr)
        return 0;
    switch (format) {
    case kFormatRGBA8:
        PixelSetReal(result, static_cast<double>(PixelReadAt<uint32_t>(pixels, 0)));
        return 1;
    case kFormatRGBA4: {
        const uint16_t word = PixelReadAt<uint16_t>(pixels, 0);
        const auto channel = [word](int32_t shift) { return (((word >> shift) & 0xFu) * 255u) / 15u; };
        const uint32_t packed = channel(8) | (channel(4) << 8) | (channel(0) << 16) | (channel(12) << 24);
        PixelSetReal(result, static_cast<double>(packed));
        return 1;
    }
    case kFormatR8:
        PixelSetReal(result, static_cast<double>(PixelReadAt<uint8_t>(pixels, 0)));
        return 1;
    case kFormatRG8:
        PixelSetReal(result, static_cast<double>(PixelReadAt<uint16_t>(pixels, 0)));
        return 1;
    case kFormatR16F: {
        const double values[4] = {Pixel_HalfToFloat(PixelReadAt<uint16_t>(pixels, 0)), 0.0, 0.0, 0.0};
        PixelSetFourReals(result, values);
        return 1;
    }
    case kFormatR32F: {
        const double values[4] = {PixelReadAt<float>(pixels, 0), 0.0, 0.0, 0.0};
        PixelSetFourReals(result, values);
        return 1;
    }
    case kFormatRGBA16F: {
        double values[4];
        for (size_t i = 0; i < 4; ++i)
            values[i] = Pixel_HalfToFloat(PixelReadAt<uint16_t>(pixels, i));
        PixelSetFourReals(result, values);
        return 1;
    }
    case kFormatRGBA32F: {
        double values[4];
        for (size_t i = 0; i < 4; ++i)
            values[i] = PixelReadAt<float>(pixels, i);
        PixelSetFourReals(result, values);
        return 1;
    }
    default:
        PixelSetReal(result, 0.0);
        return -1;
    }
}
