// The asynchronous decodes: a job record per decode, run as a job that
// decodes, calls back with the pixels (null and -1 x -1 on failure) and
// frees its record. The job runs at once on the calling thread, marked as a
// decode job so that its failures stay off the run-time error report.
#include "engine/render/image_decoders.h"
#include "engine/render/image_pixels.h"

#include <memory>

namespace {

struct ImageDecodeJob {
    const void* data = nullptr;
    size_t size = 0;
    bool scale = false;
    ImageDecodeCallback callback = nullptr;
    void* user = nullptr;
};

using JobDecoder = uint8_t* (*)(const ImageDecodeJob& job, int32_t* width, int32_t* height);

void RunJob(std::unique_ptr<ImageDecodeJob> job, JobDecoder decoder)
{
    const bool wasRunning = ImageJob_Running();
    ImageJob_SetRunning(true);
    int32_t width = -1;
    int32_t height = -1;
    uint8_t* pixels = decoder(*job, &width, &height);
    ImageJob_SetRunning(wasRunning);
    job->callback(pixels, width, height, job->user);
}

bool QueueDecode(const void* data, size_t size, ImageDecodeCallback callback, void* user, bool scale,
                 JobDecoder decoder)
{
    if (data == nullptr || size == 0 || callback == nullptr)
        return false;
    auto job = std::make_unique<ImageDecodeJob>();
    *job = ImageDecodeJob{data, size, scale, callback, user};
    RunJob(std::move(job), decoder);
    return true;
}

uint8_t* ReadPNG_Job(const ImageDecodeJob& job, int32_t* width, int32_t* height)
{
    return ReadPNG_Owned(job.data, job.size, width, height, job.scale);
}
uint8_t* ReadQOI_Job(const ImageDecodeJob& job, int32_t* width, int32_t* height)
{
    return ReadQOI(job.data, job.size, width, height);
}
uint8_t* ReadGIF_Job(const ImageDecodeJob& job, int32_t* width, int32_t* height)
{
    return ReadGIF(job.data, job.size, width, height, false, true);
}
uint8_t* ReadJPEG_Job(const ImageDecodeJob& job, int32_t* width, int32_t* height)
{
    return ReadJPEG(job.data, job.size, width, height);
}

} // namespace

bool ReadPNG_Async(const void* data, size_t size, ImageDecodeCallback callback, void* user, int32_t, bool scale)
{
    return QueueDecode(data, size, callback, user, scale, ReadPNG_Job);
}
bool ReadQOI_Async(const void* data, size_t size, ImageDecodeCallback callback, void* user, int32_t, bool scale)
{
    return QueueDecode(data, size, callback, user, scale, ReadQOI_Job);
}
bool ReadGIF_Async(const void* data, size_t size, ImageDecodeCallback callback, void* user, int32_t, bool scale)
{
    return QueueDecode(data, size, callback, user, scale, ReadGIF_Job);
}
bool ReadJPEG_Async(const void* data, size_t size, ImageDecodeCallback callback, void* user, int32_t, bool scale)
{
    return QueueDecode(data, size, callback, user, scale, ReadJPEG_Job);
}

uint8_t* Image_Decode(const void* data, size_t size, int32_t* width, int32_t* height)
{
    switch (Image_FormatOf(data, size)) {
    case ImageFormat::PNG: return ReadPNG_Owned(data, size, width, height, false);
    case ImageFormat::QOI: return ReadQOI(data, size, width, height);
    case ImageFormat::GIF: return ReadGIF(data, size, width, height, false, true);
    case ImageFormat::JPEG: return ReadJPEG(data, size, width, height);
    default: return ImagePixels_Fail(width, height);
    }
}
