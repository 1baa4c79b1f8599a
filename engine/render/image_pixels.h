// What the image decoders share: the pixel-buffer size limit, allocation,
// and the decode-job marker that tells a decoder it runs as a job.
#pragma once

#include <cstddef>
#include <cstdint>

// width x height x 4 in 64 bits; false when either side is not positive or
// the bytes pass 2^31 - 1.
bool ImagePixels_SizeAllowed(int64_t width, int64_t height);
// Zeroed width x height x 4 bytes (malloc'ed), or null when not allowed.
uint8_t* ImagePixels_Allocate(int64_t width, int64_t height);
// Sets -1 x -1 and answers null: every decoder's failure.
uint8_t* ImagePixels_Fail(int32_t* width, int32_t* height);

// Whether this thread is running a decode job (set by the asynchronous decodes).
bool ImageJob_Running();
void ImageJob_SetRunning(bool running);

// A PNG decode into a buffer of its own (not the global reader's).
uint8_t* ReadPNG_Owned(const void* data, size_t size, int32_t* width, int32_t* height, bool scale);
