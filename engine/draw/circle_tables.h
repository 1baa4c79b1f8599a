// The circle precision and its cosine and sine tables, which circles,
// ellipses and rounded rectangles walk: entry k holds the angle 2k pi / n,
// entry 0 to the right and n/4 a quarter turn downwards on screen, so the
// walk goes clockwise on screen.
// Invariant: the precision is a multiple of 4 in 4..64 and entries 0..n are
// filled (entry n equals entry 0 up to rounding).
// Main thread only.
#pragma once

#include <cstdint>

constexpr int32_t kCircleTableSize = 65;

struct CircleTables {
    int32_t precision = 24;
    float cosine[kCircleTableSize] = {};
    float sine[kCircleTableSize] = {};
};

// The tables for precision 24 (start-up).
void Draw_InitCircleTables();
// Below 4 becomes 4, above 64 becomes 64, else rounded down to a multiple of 4.
void Draw_SetCirclePrecision(int32_t n);
int32_t Draw_GetCirclePrecision();
const CircleTables& Draw_GetCircleTables();
