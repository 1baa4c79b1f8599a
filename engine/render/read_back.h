// Pixels between the GPU and the CPU and small device services around them:
// reading a rectangle of a texture or of the ScreenTexture back (see
// GPUTexture::ReadPixelsEx in gpu_texture.h), writing one, one screen pixel
// as a script value, drawing a texture region 1:1 onto the current target,
// whether a surface format can be a render target, and the scissor.
// Sizes are 64-bit: width x height x bytes per pixel never wraps.
// Main thread only.
// May call: the display, GPU textures, the vertex batch, the matrices, the
// quad emitters, the pixel values.
#pragma once

#include "engine/render/gpu_texture.h"

#include <cstddef>
#include <cstdint>

struct RValue;

// The visible part of a rectangle on a texture of texWidth x texHeight.
struct ReadBackClip {
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;   // 0 or less: nothing visible
    int32_t height = 0;
};
ReadBackClip ReadBack_Clip(int32_t x, int32_t y, int32_t width, int32_t height, int32_t texWidth, int32_t texHeight);
// width x height x bytesPerPixel; 0 when a dimension is 0 or less.
size_t ReadBack_ByteSize(int32_t width, int32_t height, int32_t bytesPerPixel);

void GPUTexture_WritePixels(const void* pixels, GPUTexture* texture, int32_t x, int32_t y, int32_t width, int32_t height);
// The batch flushed, then the ScreenTexture's rectangle; *format (when not
// null) gets the ScreenTexture's surface format.
PixelBlock Graphics_ReadScreenPixels(int32_t x, int32_t y, int32_t width, int32_t height, int32_t* format);

// One ScreenTexture pixel as a value (Pixel_ToValue; a real result is
// taken as an unsigned 32-bit number); false, with the real 0, without
// pixels.
bool Graphics_GetScreenPixel(int32_t x, int32_t y, RValue* out);

// Draws source's (sx, sy, w, h) 1:1 at (x, y) on the bound target, which is
// destination; matrices, viewport and scissor are restored after.
void GPUTexture_DrawRegion(GPUTexture* destination, int32_t x, int32_t y, GPUTexture* source, int32_t sx, int32_t sy,
                           int32_t width, int32_t height);
bool Graphics_IsSurfaceFormatSupported(int32_t format);
void Graphics_SetScissor(int32_t x, int32_t y, int32_t width, int32_t height);
