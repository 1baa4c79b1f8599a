// The two 2D vertex layouts of the batch as structs: 16 bytes {x, y, z,
// colour} for untextured lines and points, 24 bytes {u, v, colour, x, y, z}
// for everything that may carry texture positions. Colours are 0xAABBGGRR.
#pragma once

#include <cstdint>

struct BatchVertex16 {
    float x, y, z;
    uint32_t colour;
};
static_assert(sizeof(BatchVertex16) == 16);

struct BatchVertex24 {
    float u, v;
    uint32_t colour;
    float x, y, z;
};
static_assert(sizeof(BatchVertex24) == 24);

constexpr uint32_t kBatchLayout16 = 16;
constexpr uint32_t kBatchLayout24 = 24;
