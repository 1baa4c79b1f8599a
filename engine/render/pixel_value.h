// One pixel of a surface format as the value scripts get from the read-back
// built-ins (draw_getpixel, surface_getpixel and their _ext forms).
// Formats: rgba8unorm the 32-bit word 0xAABBGGRR as a real; rgba4unorm its
// four channels widened to bytes and packed the same way; r8unorm the byte
// and rg8unorm the 16-bit word as reals; r16float and r32float an array
// (red, 0, 0, 0); rgba16float and rgba32float an array of the four channels.
// Main thread only (arrays go to the collector).
// May call: the runtime's arrays and collector.
#pragma once

#include <cstdint>

struct RValue;

// result becomes the value of the pixel at pixels in format (the surface
// format numbers of gpu_texture.h): 1; -1 for another format (result the
// real 0); 0 when pixels is null (result untouched).
int32_t Pixel_ToValue(RValue* result, const void* pixels, int32_t format);
// The IEEE 754 half-precision number bits as a float.
float Pixel_HalfToFloat(uint16_t bits);
