// Colour arithmetic that drawing, text and particles share: channels of a
// script colour (0x00BBGGRR, red in the low byte), hue, saturation and value
// on a 0..255 scale, blending, multiplying, the three-byte colour record, and
// the typed colour entries compiled scripts call.
// Arithmetic is in single precision where the conversions say so; no input
// (NaN, huge amounts) leaves a result outside 24 bits.
#pragma once

#include <cstdint>

struct HSVColour {
    float hue = 0.0f;
    float saturation = 0.0f;
    float value = 0.0f;
};

// Stored blue, green, red.
struct RGBBytes {
    uint8_t blue = 0;
    uint8_t green = 0;
    uint8_t red = 0;
};

HSVColour Colour_ToHSV(uint32_t colour);
// Each value clamped to 0..255.
HSVColour HSV_Make(float hue, float saturation, float value);
uint32_t HSV_ToColour(const HSVColour& hsv);
// a blended towards b by t; amounts outside 0..1 wrap within each channel.
uint32_t Colour_Merge(uint32_t a, uint32_t b, float t);
uint32_t Colour_Multiply(uint32_t a, uint32_t b);
void RGBBytes_Set(RGBBytes* record, int32_t red, int32_t green, int32_t blue);
uint32_t RGBBytes_ToColour(const RGBBytes& record);
// red | green << 8 | blue << 16, each masked to 8 bits.
uint32_t Colour_FromRGBBytes(int32_t red, int32_t green, int32_t blue);

// The typed entries behind colour_get_red/green/blue and make_colour_rgb.
int32_t Colour_GetRed(int32_t colour);
int32_t Colour_GetGreen(int32_t colour);
int32_t Colour_GetBlue(int32_t colour);
// r + g x 256 + b x 65536, unmasked: out-of-range parts spill into the next
// channel.
int64_t Colour_MakeRGB(int32_t red, int32_t green, int32_t blue);
