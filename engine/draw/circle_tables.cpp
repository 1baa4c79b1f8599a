#include "engine/draw/circle_tables.h"

#include <cmath>

namespace {

constexpr float kCirclePi = 3.1415927f;
constexpr int32_t kStartPrecision = 24;

CircleTables MakeTables(int32_t n)
{
    CircleTables tables;
    tables.precision = n;
    for (int32_t k = 0; k <= n; ++k) {
        const float angle = (2.0f * static_cast<float>(k) * kCirclePi) / static_cast<float>(n);
        tables.cosine[k] = std::cos(angle);
        tables.sine[k] = std::sin(angle);
    }
    return tables;
}

// Filled already, so that a shape drawn before start-up has a circle.
CircleTables g_circles = MakeTables(kStartPrecision);

void BuildTables(int32_t n) { g_circles = MakeTables(n); }

} // namespace

void Draw_InitCircleTables() { BuildTables(kStartPrecision); }

void Draw_SetCirclePrecision(int32_t n)
{
    if (n < 4)
        n = 4;
    else if (n > 64)
        n = 64;
    else
        n -= n % 4;
    BuildTables(n);
}

int32_t Draw_GetCirclePrecision() { return g_circles.precision; }
const CircleTables& Draw_GetCircleTables() { return g_circles; }
