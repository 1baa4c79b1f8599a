// The engine's QOI-based images. "fioq": a 12-byte header (magic, u16
// width, u16 height, a word the decoder ignores) and an op stream; "2zoq":
// the same header with the decompressed size at byte 8, then a bzip2 stream
// holding a whole "fioq" image of the same size. A "2zoq" whose inner size
// differs from the outer one, or whose block size is above what any op
// stream of that many pixels needs (12 + 5 x width x height), is refused
// before decompressing; the block grows only as the stream delivers bytes.
#include "engine/render/image_decoders.h"
#include "engine/render/image_pixels.h"

#include <bzlib.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr size_t kQOIHeader = 12;

uint16_t HeaderU16(const uint8_t* at) { return static_cast<uint16_t>(at[0] | (at[1] << 8)); }
uint32_t HeaderU32(const uint8_t* at)
{
    return uint32_t{at[0]} | (uint32_t{at[1]} << 8) | (uint32_t{at[2]} << 16) | (uint32_t{at[3]} << 24);
}

int32_t SignedBits(uint32_t value, int bits)
{
    const uint32_t sign = 1u << (bits - 1);
    return static_cast<int32_t>(value ^ sign) - static_cast<int32_t>(sign);
}

// Runs the op stream of a "fioq" image into `out` (count pixels, zeroed).
void DecodeOps(const uint8_t* ops, size_t size, uint8_t* out, size_t count)
{
    uint8_t pixel[4] = {0, 0, 0, 255};
    uint8_t table[64][4] = {};
    size_t written = 0;
    size_t at = 0;
    auto emit = [&](size_t times) {
        for (; times > 0 && written < count; --times, ++written)
            std::memcpy(out + written * 4, pixel, 4);
    };
    while (written < count && at < size) {
        const uint8_t op = ops[at++];
        if ((op & 0xC0) == 0x00) {
            std::memcpy(pixel, table[op & 63], 4);
            emit(1);
            continue;
        }
        if ((op & 0xE0) == 0x40) {
            emit((op & 31) + 1u);
            continue;
        }
        if ((op & 0xE0) == 0x60) {
            if (at >= size)
                break;
            emit(((static_cast<size_t>(op & 31) << 8) | ops[at++]) + 33);
            continue;
        }
        int32_t delta[4] = {0, 0, 0, 0};
        if ((op & 0xC0) == 0x80) {
            delta[0] = SignedBits((op >> 4) & 3, 2);
            delta[1] = SignedBits((op >> 2) & 3, 2);
            delta[2] = SignedBits(op & 3, 2);
        } else if ((op & 0xE0) == 0xC0) {
            if (at >= size)
                break;
            const uint8_t b = ops[at++];
            delta[0] = SignedBits(op & 31, 5);
            delta[1] = SignedBits(b >> 4, 4);
            delta[2] = SignedBits(b & 15, 4);
        } else if ((op & 0xF0) == 0xE0) {
            if (size - at < 2)
                break;
            const uint32_t bits = (uint32_t{op & 15u} << 16) | (uint32_t{ops[at]} << 8) | ops[at + 1];
            at += 2;
            delta[0] = SignedBits((bits >> 15) & 31, 5);
            delta[1] = SignedBits((bits >> 10) & 31, 5);
            delta[2] = SignedBits((bits >> 5) & 31, 5);
            delta[3] = SignedBits(bits & 31, 5);
        } else {
            bool complete = true;
            for (int channel = 0; channel < 4; ++channel) {
                if ((op & (8 >> channel)) == 0)
                    continue;
                if (at >= size) {
                    complete = false;
                    break;
                }
                pixel[channel] = ops[at++];
            }
            if (!complete)
                break;
        }
        for (int channel = 0; channel < 4; ++channel)
            pixel[channel] = static_cast<uint8_t>(pixel[channel] + delta[channel]);
        std::memcpy(table[(pixel[0] ^ pixel[1] ^ pixel[2] ^ pixel[3]) & 63], pixel, 4);
        emit(1);
    }
}

// Decompresses the bzip2 stream into at most `limit` bytes; false on any
// error or when the stream holds more.
bool Decompress(const uint8_t* source, size_t size, size_t limit, std::vector<uint8_t>* out)
{
    bz_stream stream{};
    if (BZ2_bzDecompressInit(&stream, 0, 1) != BZ_OK)
        return false;
    stream.next_in = reinterpret_cast<char*>(const_cast<uint8_t*>(source));
    stream.avail_in = static_cast<unsigned>(std::min<size_t>(size, UINT32_MAX));
    out->resize(std::min<size_t>(limit, 1 << 16));
    size_t produced = 0;
    int status = BZ_OK;
    while (status == BZ_OK) {
        if (produced == out->size()) {
            if (out->size() >= limit) {
                // Full: only the end of the stream may follow.
                char probe = 0;
                stream.next_out = &probe;
                stream.avail_out = 1;
                status = BZ2_bzDecompress(&stream);
                if (stream.avail_out == 0)
                    status = BZ_OUTBUFF_FULL;
                break;
            }
            out->resize(std::min(limit, out->size() * 2));
        }
        stream.next_out = reinterpret_cast<char*>(out->data() + produced);
        stream.avail_out = static_cast<unsigned>(out->size() - produced);
        status = BZ2_bzDecompress(&stream);
        produced = out->size() - stream.avail_out;
        if (status == BZ_OK && stream.avail_in == 0 && stream.avail_out != 0)
            status = BZ_UNEXPECTED_EOF;
    }
    BZ2_bzDecompressEnd(&stream);
    out->resize(produced);
    return status == BZ_STREAM_END;
}

} // namespace

bool ReadQOI_GetSize(const void* data, size_t size, int32_t* width, int32_t* height)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (bytes == nullptr || size < kQOIHeader) {
        ImagePixels_Fail(width, height);
        return false;
    }
    *width = HeaderU16(bytes + 4);
    *height = HeaderU16(bytes + 6);
    return true;
}

uint8_t* ReadQOI(const void* data, size_t size, int32_t* width, int32_t* height)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (bytes == nullptr || size < kQOIHeader)
        return ImagePixels_Fail(width, height);
    const bool wrapped = std::memcmp(bytes, "2zoq", 4) == 0;
    if (!wrapped && std::memcmp(bytes, "fioq", 4) != 0)
        return ImagePixels_Fail(width, height);
    const uint32_t w = HeaderU16(bytes + 4);
    const uint32_t h = HeaderU16(bytes + 6);
    if (!ImagePixels_SizeAllowed(w, h))
        return ImagePixels_Fail(width, height);
    std::vector<uint8_t> block;
    const uint8_t* image = bytes;
    size_t imageSize = size;
    if (wrapped) {
        const uint64_t blockSize = HeaderU32(bytes + 8);
        if (blockSize < kQOIHeader || blockSize > kQOIHeader + 5 * uint64_t{w} * h)
            return ImagePixels_Fail(width, height);
        if (!Decompress(bytes + kQOIHeader, size - kQOIHeader, static_cast<size_t>(blockSize), &block))
            return ImagePixels_Fail(width, height);
        image = block.data();
        imageSize = block.size();
        if (imageSize < kQOIHeader || std::memcmp(image, "fioq", 4) != 0 || HeaderU16(image + 4) != w ||
            HeaderU16(image + 6) != h)
            return ImagePixels_Fail(width, height);
    }
    uint8_t* pixels = ImagePixels_Allocate(w, h);
    if (pixels == nullptr)
        return ImagePixels_Fail(width, height);
    DecodeOps(image + kQOIHeader, imageSize - kQOIHeader, pixels, static_cast<size_t>(w) * h);
    *width = static_cast<int32_t>(w);
    *height = static_cast<int32_t>(h);
    return pixels;
}
