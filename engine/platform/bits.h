// Bit tricks and platform facts shared by the renderer, the texture code and
// the containers. Everything here is a pure function with no state.
// Invariant: Math_NextPowerOfTwo(n) is the smallest power of two >= n, or 0
// when n is 0 or the answer does not fit in 32 bits.
// May call: nothing.
#pragma once

#include <cstdint>

// Smears the highest set bit of n - 1 into every lower bit, so adding 1 carries
// into the next power; 0 wraps to 0xFFFFFFFF and back to 0, as does anything
// above 2^31.
constexpr uint32_t Math_NextPowerOfTwo(uint32_t n)
{
    n -= 1;
    n |= n >> 1;
    n |= n >> 2;
    n |= n >> 4;
    n |= n >> 8;
    n |= n >> 16;
    return n + 1;
}

// Vertex data is laid out for the GL device as the game writes it; no
// per-platform byte swapping or colour reordering is needed.
constexpr bool Platform_VertexDataNeedsConversion() { return false; }
