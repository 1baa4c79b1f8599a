#include "tools/datafile/qoi_encoder.h"

#include "tools/datafile/data_file_writer.h"

#include <bzlib.h>

#include <array>
#include <cstring>
#include <string>

namespace {

constexpr size_t kHeaderSize = 12;
constexpr uint32_t kLongestRun = 8224;

using Pixel = std::array<uint8_t, 4>;

void PutU16(std::vector<uint8_t>& out, size_t at, uint32_t value)
{
    out[at] = static_cast<uint8_t>(value);
    out[at + 1] = static_cast<uint8_t>(value >> 8);
}

void PutU32(std::vector<uint8_t>& out, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

std::vector<uint8_t> Header(const char* magic, int32_t width, int32_t height)
{
    if (width < 1 || width > 65535 || height < 1 || height > 65535)
        throw DataFileError("$.images", "a page image is 1 to 65535 pixels a side, not " + std::to_string(width) +
                                            " x " + std::to_string(height));
    std::vector<uint8_t> out(kHeaderSize, 0);
    std::memcpy(out.data(), magic, 4);
    PutU16(out, 4, static_cast<uint32_t>(width));
    PutU16(out, 6, static_cast<uint32_t>(height));
    return out;
}

void PutRun(std::vector<uint8_t>& out, uint32_t run)
{
    if (run == 0)
        return;
    if (run <= 32) {
        out.push_back(static_cast<uint8_t>(0x40 | (run - 1)));
    } else {
        const uint32_t n = run - 33;
        out.push_back(static_cast<uint8_t>(0x60 | (n >> 8)));
        out.push_back(static_cast<uint8_t>(n & 0xFF));
    }
}

bool Within(int32_t value, int32_t low, int32_t high) { return value >= low && value <= high; }

int32_t Delta(uint8_t to, uint8_t from) { return static_cast<int8_t>(static_cast<uint8_t>(to - from)); }

void PutColour(std::vector<uint8_t>& out, const Pixel& p, const Pixel& previous)
{
    const int32_t dr = Delta(p[0], previous[0]);
    const int32_t dg = Delta(p[1], previous[1]);
    const int32_t db = Delta(p[2], previous[2]);
    const int32_t da = Delta(p[3], previous[3]);
    if (da == 0 && Within(dr, -2, 1) && Within(dg, -2, 1) && Within(db, -2, 1)) {
        out.push_back(static_cast<uint8_t>(0x80 | ((dr & 3) << 4) | ((dg & 3) << 2) | (db & 3)));
    } else if (da == 0 && Within(dr, -16, 15) && Within(dg, -8, 7) && Within(db, -8, 7)) {
        out.push_back(static_cast<uint8_t>(0xC0 | (dr & 31)));
        out.push_back(static_cast<uint8_t>(((dg & 15) << 4) | (db & 15)));
    } else if (Within(dr, -16, 15) && Within(dg, -16, 15) && Within(db, -16, 15) && Within(da, -16, 15)) {
        const uint32_t bits = (static_cast<uint32_t>(dr & 31) << 15) | (static_cast<uint32_t>(dg & 31) << 10) |
                              (static_cast<uint32_t>(db & 31) << 5) | static_cast<uint32_t>(da & 31);
        out.push_back(static_cast<uint8_t>(0xE0 | (bits >> 16)));
        out.push_back(static_cast<uint8_t>(bits >> 8));
        out.push_back(static_cast<uint8_t>(bits));
    } else {
        uint8_t mask = 0;
        for (int c = 0; c < 4; ++c)
            if (p[c] != previous[c])
                mask |= static_cast<uint8_t>(8 >> c);
        out.push_back(static_cast<uint8_t>(0xF0 | mask));
        for (int c = 0; c < 4; ++c)
            if (p[c] != previous[c])
                out.push_back(p[c]);
    }
}

} // namespace

std::vector<uint8_t> QOI_EncodePlain(const uint8_t* rgba, int32_t width, int32_t height)
{
    std::vector<uint8_t> out = Header("fioq", width, height);
    Pixel previous = {0, 0, 0, 255};
    std::array<Pixel, 64> table{};
    uint32_t run = 0;
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    for (size_t i = 0; i < count; ++i) {
        Pixel p;
        std::memcpy(p.data(), rgba + i * 4, 4);
        if (p == previous) {
            if (++run == kLongestRun) {
                PutRun(out, run);
                run = 0;
            }
            continue;
        }
        PutRun(out, run);
        run = 0;
        const size_t index = (p[0] ^ p[1] ^ p[2] ^ p[3]) & 63;
        if (table[index] == p) {
            out.push_back(static_cast<uint8_t>(index));
        } else {
            PutColour(out, p, previous);
            table[index] = p;
        }
        previous = p;
    }
    PutRun(out, run);
    PutU32(out, 8, static_cast<uint32_t>(out.size()));
    return out;
}

std::vector<uint8_t> QOI_EncodeCompressed(const uint8_t* rgba, int32_t width, int32_t height)
{
    std::vector<uint8_t> plain = QOI_EncodePlain(rgba, width, height);
    std::vector<uint8_t> out = Header("2zoq", width, height);
    PutU32(out, 8, static_cast<uint32_t>(plain.size()));
    // bzip2's worst case: 1% more than the input plus 600 bytes.
    unsigned int packedSize = static_cast<unsigned int>(plain.size() + plain.size() / 100 + 600);
    out.resize(kHeaderSize + packedSize);
    const int status = BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(out.data() + kHeaderSize), &packedSize,
                                                reinterpret_cast<char*>(plain.data()),
                                                static_cast<unsigned int>(plain.size()), 9, 0, 0);
    if (status != BZ_OK)
        throw DataFileError("$.images", "bzip2 failed to compress a page (" + std::to_string(status) + ")");
    out.resize(kHeaderSize + packedSize);
    return out;
}
