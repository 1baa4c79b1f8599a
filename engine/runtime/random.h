// The runtime's one pseudo-random source: a WELL512 generator over the
// start-up state g_RandomState. Every random decision of a game (random
// built-ins, choose, shuffles of arrays, lists and grids) draws from it, so a
// fixed seed replays a game's random choices exactly.
// Invariant: main thread only; the state (sixteen words, index, seed word) is
// one global, copied whole by save and restore.
// May call: nothing.
#pragma once

#include <cstdint>

#include "engine/runtime/startup_state.h"

// Stores the seed word and refills the sixteen words from it; index 0.
uint32_t Random_SetSeed(uint32_t seed);
// The seed word last set.
uint32_t Random_GetSeed();
// The next 32-bit output.
uint32_t Random_Next32();
// Random_Next32() modulo |n| (unsigned); callers never pass 0.
uint32_t Random_Int(int32_t n);
// A value in [0, x): the draw scaled by 2^-32, multiplied by x unless x is 1.
double Random_Real(double x);
void Random_SaveState(RandomState* out);
void Random_RestoreState(const RandomState* in);
