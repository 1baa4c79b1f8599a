#include "engine/buffers/digests.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

inline uint32_t DigestRotate(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

constexpr uint32_t kMd5Table[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
constexpr int kMd5Shift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                               5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                               4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                               6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

inline void Md5Step(uint32_t& a, uint32_t& b, uint32_t& c, uint32_t& d, uint32_t f, uint32_t m, int i)
{
    const uint32_t next = d;
    d = c;
    c = b;
    b = b + DigestRotate(a + f + kMd5Table[i] + m, kMd5Shift[i]);
    a = next;
}

void Md5Block(uint32_t state[4], const uint8_t* block)
{
    uint32_t m[16];
    for (int i = 0; i < 16; ++i)
        m[i] = block[i * 4] | (block[i * 4 + 1] << 8) | (block[i * 4 + 2] << 16) |
               (static_cast<uint32_t>(block[i * 4 + 3]) << 24);
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (int i = 0; i < 16; ++i)
        Md5Step(a, b, c, d, d ^ (b & (c ^ d)), m[i], i);
    for (int i = 16; i < 32; ++i)
        Md5Step(a, b, c, d, c ^ (d & (b ^ c)), m[(5 * i + 1) & 15], i);
    for (int i = 32; i < 48; ++i)
        Md5Step(a, b, c, d, b ^ c ^ d, m[(3 * i + 5) & 15], i);
    for (int i = 48; i < 64; ++i)
        Md5Step(a, b, c, d, c ^ (b | ~d), m[(7 * i) & 15], i);
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

inline void Sha1Round(uint32_t& a, uint32_t& b, uint32_t& c, uint32_t& d, uint32_t& e, uint32_t f, uint32_t k,
                      uint32_t w)
{
    const uint32_t temp = DigestRotate(a, 5) + f + e + k + w;
    e = d;
    d = c;
    c = DigestRotate(b, 30);
    b = a;
    a = temp;
}

void Sha1Block(uint32_t state[5], const uint8_t* block)
{
    uint32_t w[80];
    for (int i = 0; i < 16; ++i)
        w[i] = (static_cast<uint32_t>(block[i * 4]) << 24) | (block[i * 4 + 1] << 16) | (block[i * 4 + 2] << 8) |
               block[i * 4 + 3];
    for (int i = 16; i < 80; ++i)
        w[i] = DigestRotate(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
    // Four loops of twenty rounds: no branch on the round inside a loop.
    for (int i = 0; i < 20; ++i)
        Sha1Round(a, b, c, d, e, d ^ (b & (c ^ d)), 0x5A827999, w[i]);
    for (int i = 20; i < 40; ++i)
        Sha1Round(a, b, c, d, e, b ^ c ^ d, 0x6ED9EBA1, w[i]);
    for (int i = 40; i < 60; ++i)
        Sha1Round(a, b, c, d, e, (b & c) | (d & (b | c)), 0x8F1BBCDC, w[i]);
    for (int i = 60; i < 80; ++i)
        Sha1Round(a, b, c, d, e, b ^ c ^ d, 0xCA62C1D6, w[i]);
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
}

template <typename Context, typename BlockFunction>
void Feed(Context* context, const void* data, size_t length, BlockFunction block)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    context->length += length;
    if (context->used > 0) {
        const size_t take = std::min<size_t>(64 - context->used, length);
        std::memcpy(context->block + context->used, bytes, take);
        context->used += take;
        bytes += take;
        length -= take;
        if (context->used < 64)
            return;
        block(context->state, context->block);
        context->used = 0;
    }
    while (length >= 64) {
        block(context->state, bytes);
        bytes += 64;
        length -= 64;
    }
    std::memcpy(context->block, bytes, length);
    context->used = length;
}

// Pads with 0x80, zeros and the bit length (little-endian for MD5).
template <typename Context, typename BlockFunction>
void Pad(Context* context, bool bigEndianLength, BlockFunction block)
{
    const uint64_t bits = context->length * 8;
    context->block[context->used++] = 0x80;
    if (context->used > 56) {
        std::memset(context->block + context->used, 0, 64 - context->used);
        block(context->state, context->block);
        context->used = 0;
    }
    std::memset(context->block + context->used, 0, 56 - context->used);
    for (int i = 0; i < 8; ++i)
        context->block[56 + i] = static_cast<uint8_t>(bigEndianLength ? bits >> (56 - 8 * i) : bits >> (8 * i));
    block(context->state, context->block);
    context->used = 0;
}

} // namespace

void Md5_Init(Md5Context* context)
{
    *context = Md5Context{{0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476}, 0, {}, 0};
}

void Md5_Update(Md5Context* context, const void* data, size_t length) { Feed(context, data, length, Md5Block); }

void Md5_Final(Md5Context* context, uint8_t digest[16])
{
    Pad(context, false, Md5Block);
    for (int i = 0; i < 16; ++i)
        digest[i] = static_cast<uint8_t>(context->state[i / 4] >> (8 * (i % 4)));
}

void Sha1_Init(Sha1Context* context)
{
    *context = Sha1Context{{0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0}, 0, {}, 0};
}

void Sha1_Update(Sha1Context* context, const void* data, size_t length) { Feed(context, data, length, Sha1Block); }

void Sha1_Final(Sha1Context* context, uint32_t words[5])
{
    Pad(context, true, Sha1Block);
    std::memcpy(words, context->state, sizeof context->state);
}

std::string Md5_Hex(const void* data, size_t length)
{
    Md5Context context;
    Md5_Init(&context);
    Md5_Update(&context, data, length);
    uint8_t digest[16];
    Md5_Final(&context, digest);
    char text[33];
    for (int i = 0; i < 16; ++i)
        std::snprintf(text + 2 * i, 3, "%02x", digest[i]);
    return text;
}

std::string Sha1_Hex(const void* data, size_t length)
{
    Sha1Context context;
    Sha1_Init(&context);
    Sha1_Update(&context, data, length);
    uint32_t words[5];
    Sha1_Final(&context, words);
    char text[41];
    for (int i = 0; i < 5; ++i)
        std::snprintf(text + 8 * i, 9, "%08x", words[i]);
    return text;
}
