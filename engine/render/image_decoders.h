// Image decoding: PNG (libpng), the engine's QOI-based "fioq" images and
// their bzip2-wrapped form "2zoq", GIF (giflib) and JPEG (libjpeg-turbo)
// into plain pixel buffers: rows top first, 4 bytes a pixel in the order
// red, green, blue, alpha. Each format has a synchronous decoder, a size
// reader that reads only the header, and an asynchronous decode that reports
// to a callback. Unreadable input gives null pixels and -1 x -1; so does an
// image of more than 2^31 - 1 bytes of pixels, refused before allocating.
// Buffers are malloc'ed and belong to the caller (Image_FreePixels), except
// ReadPNG_Scaled's, which the one global PNG reader keeps until
// PNGReader_Free.
// The synchronous decoders run on the calling thread; ReadPNG_Scaled and the
// global reader are main-thread only. The asynchronous decodes run their job
// at once on the calling thread (the job manager's jobs are not queued yet).
// May call: the debug console, the run-time error report (a fatal JPEG
// error off a decode job).
#pragma once

#include <cstddef>
#include <cstdint>

// The global texture scale (a power of two, 1 at start) that PNG decodes
// with the scale flag halve by.
extern int32_t g_TextureGlobalScale;

using ImageDecodeCallback = void (*)(uint8_t* pixels, int32_t width, int32_t height, void* user);

uint8_t* ReadPNG_Scaled(const void* data, size_t size, int32_t* width, int32_t* height, bool scale);
void PNGReader_Free();
uint8_t* ReadQOI(const void* data, size_t size, int32_t* width, int32_t* height);
// `unused` is ignored; with bleed, transparent pixels take the mean colour of
// their opaque neighbours.
uint8_t* ReadGIF(const void* data, size_t size, int32_t* width, int32_t* height, bool unused, bool bleed);
uint8_t* ReadJPEG(const void* data, size_t size, int32_t* width, int32_t* height);
void Image_FreePixels(void* pixels);

bool ReadPNG_GetSize(const void* data, size_t size, int32_t* width, int32_t* height);
bool ReadQOI_GetSize(const void* data, size_t size, int32_t* width, int32_t* height);
bool ReadGIF_GetSize(const void* data, size_t size, int32_t* width, int32_t* height);
bool ReadJPEG_GetSize(const void* data, size_t size, int32_t* width, int32_t* height);

// False without running when data, size or callback is missing. The data
// must stay valid until the callback has run; the callback owns the pixels.
bool ReadPNG_Async(const void* data, size_t size, ImageDecodeCallback callback, void* user, int32_t token,
                   bool scale);
bool ReadQOI_Async(const void* data, size_t size, ImageDecodeCallback callback, void* user, int32_t token,
                   bool scale);
bool ReadGIF_Async(const void* data, size_t size, ImageDecodeCallback callback, void* user, int32_t token,
                   bool scale);
bool ReadJPEG_Async(const void* data, size_t size, ImageDecodeCallback callback, void* user, int32_t token,
                    bool scale);

// Box-halves (or otherwise shrinks) src into dst in 16.16 steps, each
// channel the floor of the mean of four source pixels; dst may be src.
void Image_Downsample(int32_t dstWidth, int32_t dstHeight, uint8_t* dst, int32_t srcWidth, int32_t srcHeight,
                      const uint8_t* src);

enum class ImageFormat : uint8_t { Unknown, Raw, PNG, QOI, GIF, JPEG };
// The format by the first bytes ("RAW ", the PNG signature, "fioq"/"2zoq",
// "GIF8", FF D8 FF).
ImageFormat Image_FormatOf(const void* data, size_t size);
// Any of the four encoded formats, decoded without scaling (GIF with
// bleed); the caller owns the pixels.
uint8_t* Image_Decode(const void* data, size_t size, int32_t* width, int32_t* height);
bool Image_GetSize(const void* data, size_t size, int32_t* width, int32_t* height);
