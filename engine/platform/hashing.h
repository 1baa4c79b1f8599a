// MurmurHash3, x86 32-bit variant, bit for bit as published: the runner's
// string-keyed maps hash with seed 0, so any change here changes which bucket
// every key lands in.
// May call: nothing.
#pragma once

#include <cstddef>
#include <cstdint>

// Hashes length bytes at data (null is allowed when length is 0). Lengths at
// or above 4 GiB enter the final mix truncated to 32 bits, as the published
// code's int length would.
uint32_t MurmurHash3_x86_32(const void* data, size_t length, uint32_t seed);
