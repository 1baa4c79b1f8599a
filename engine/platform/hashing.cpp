#include "engine/platform/hashing.h"

#include <cstring>

namespace {

constexpr uint32_t kC1 = 0xcc9e2d51u;
constexpr uint32_t kC2 = 0x1b873593u;

constexpr uint32_t RotateLeft(uint32_t x, int r) { return (x << r) | (x >> (32 - r)); }

constexpr uint32_t FinalMix(uint32_t h)
{
    h ^= h >> 16;
    h *= 0x85ebca6bu;
    h ^= h >> 13;
    h *= 0xc2b2ae35u;
    h ^= h >> 16;
    return h;
}

} // namespace

uint32_t MurmurHash3_x86_32(const void* data, size_t length, uint32_t seed)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    const size_t blockCount = length / 4;
    uint32_t h1 = seed;

    for (size_t i = 0; i < blockCount; ++i) {
        // memcpy: the data need not be aligned; the published code reads
        // little-endian words, which is what this machine is.
        uint32_t k1;
        std::memcpy(&k1, bytes + i * 4, sizeof k1);
        k1 *= kC1;
        k1 = RotateLeft(k1, 15);
        k1 *= kC2;
        h1 ^= k1;
        h1 = RotateLeft(h1, 13);
        h1 = h1 * 5 + 0xe6546b64u;
    }

    const uint8_t* tail = bytes + blockCount * 4;
    uint32_t k1 = 0;
    switch (length & 3) {
    case 3:
        k1 ^= static_cast<uint32_t>(tail[2]) << 16;
        [[fallthrough]];
    case 2:
        k1 ^= static_cast<uint32_t>(tail[1]) << 8;
        [[fallthrough]];
    case 1:
        k1 ^= tail[0];
        k1 *= kC1;
        k1 = RotateLeft(k1, 15);
        k1 *= kC2;
        h1 ^= k1;
        break;
    default:
        break;
    }

    h1 ^= static_cast<uint32_t>(length);
    return FinalMix(h1);
}
