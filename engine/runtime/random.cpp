#include "engine/runtime/random.h"

#include <cstdlib>

namespace {
constexpr uint32_t kWellMask = 0xDA442D24u;
constexpr double kTwoToMinus32 = 2.3283064365386963e-10;
} // namespace

uint32_t Random_SetSeed(uint32_t seed)
{
    g_RandomState.seed = seed;
    uint32_t x = seed;
    for (uint32_t& word : g_RandomState.words) {
        x = (x * 214013u + 2531011u) >> 16;
        word = x;
    }
    g_RandomState.index = 0;
    return seed;
}

uint32_t Random_GetSeed() { return g_RandomState.seed; }

uint32_t Random_Next32()
{
    uint32_t* state = g_RandomState.words;
    uint32_t i = g_RandomState.index & 15u;
    uint32_t a = state[i];
    uint32_t c = state[(i + 13) & 15];
    const uint32_t b = a ^ c ^ (a << 16) ^ (c << 15);
    c = state[(i + 9) & 15];
    c ^= c >> 11;
    a = b ^ c;
    state[i] = a;
    const uint32_t d = a ^ ((a << 5) & kWellMask);
    i = (i + 15) & 15;
    a = state[i];
    state[i] = a ^ b ^ d ^ (a << 2) ^ (b << 18) ^ (c << 28);
    g_RandomState.index = i;
    return state[i];
}

uint32_t Random_Int(int32_t n)
{
    // |INT32_MIN| does not fit an int32; take the magnitude unsigned.
    const uint32_t magnitude = n < 0 ? 0u - static_cast<uint32_t>(n) : static_cast<uint32_t>(n);
    if (magnitude == 0)
        return 0;  // no caller passes 0; answer 0 rather than divide by zero
    return Random_Next32() % magnitude;
}

double Random_Real(double x)
{
    const double unit = static_cast<double>(Random_Next32()) * kTwoToMinus32;
    return x == 1.0 ? unit : unit * x;
}

void Random_SaveState(RandomState* out) { *out = g_RandomState; }

void Random_RestoreState(const RandomState* in) { g_RandomState = *in; }
