// MD5 (RFC 1321) and SHA-1 (FIPS 180-1) of byte runs fed in pieces, for the
// buffer digests. Plain implementations of the two standards.
// May call: nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct Md5Context {
    uint32_t state[4];
    uint64_t length;
    uint8_t block[64];
    size_t used;
};
void Md5_Init(Md5Context* context);
void Md5_Update(Md5Context* context, const void* data, size_t length);
void Md5_Final(Md5Context* context, uint8_t digest[16]);

struct Sha1Context {
    uint32_t state[5];
    uint64_t length;
    uint8_t block[64];
    size_t used;
};
void Sha1_Init(Sha1Context* context);
void Sha1_Update(Sha1Context* context, const void* data, size_t length);
// The five state words after the padding.
void Sha1_Final(Sha1Context* context, uint32_t words[5]);

// Lower-case hexadecimal of a whole run.
std::string Md5_Hex(const void* data, size_t length);
std::string Sha1_Hex(const void* data, size_t length);
