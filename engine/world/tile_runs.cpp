#include "engine/world/tile_runs.h"

#include <algorithm>

namespace {
constexpr uint8_t kRepeatBit = 0x80;
constexpr uint8_t kRunLengthMask = 0x7F;

uint32_t WordAt(const uint8_t* bytes)
{
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// One run's header at `at`: its word count and the bytes it takes.
struct Run {
    int64_t words;
    size_t bytes;
    bool repeat;
};

Run RunAt(uint8_t header)
{
    if ((header & kRepeatBit) != 0)
        return {static_cast<int64_t>(header & kRunLengthMask) + 1, 5, true};
    const size_t words = header & kRunLengthMask;
    return {static_cast<int64_t>(words), 1 + 4 * words, false};
}
} // namespace

bool TileRuns_Measure(const uint8_t* runs, size_t available, int64_t words, size_t* used)
{
    size_t at = 0;
    int64_t remaining = words;
    while (remaining > 0) {
        if (at >= available)
            return false;
        const Run run = RunAt(runs[at]);
        if (run.bytes > available - at)
            return false;
        at += run.bytes;
        remaining -= run.words;
    }
    *used = at;
    return true;
}

TileRunsResult TileRuns_Decode(const uint8_t* runs, size_t available, uint32_t* out, int64_t count)
{
    TileRunsResult result;
    size_t at = 0;
    int64_t written = 0;
    int64_t remaining = count;
    while (remaining > 0) {
        if (at >= available) {
            result.complete = false;
            break;
        }
        const Run run = RunAt(runs[at]);
        if (run.bytes > available - at) {
            result.complete = false;
            break;
        }
        const int64_t kept = std::min(run.words, count - written);
        if (run.repeat) {
            std::fill_n(out + written, kept, WordAt(runs + at + 1));
        } else {
            for (int64_t i = 0; i < kept; ++i)
                out[written + i] = WordAt(runs + at + 1 + 4 * static_cast<size_t>(i));
        }
        written += kept;
        at += run.bytes;
        remaining -= run.words;
        result.described += run.words;
    }
    if (!result.complete)
        std::fill(out + written, out + count, 0u);
    result.remaining = remaining;
    return result;
}
