// The compiled game's hottest numeric built-ins through their typed entries
// (lengthdir_x/y, random_range, choose, abs, point_direction) against plain
// C++ doing the same work inline (the float formulas without the engine's
// snapping and special cases, std::mt19937 for the draws). The last lines
// print each entry's time over its peer's.
#include "engine/corelib/math_numeric.h"
#include "engine/corelib/math_random.h"
#include "engine/runtime/random.h"
#include "engine/runtime/rvalue.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "bench/support/ratio_reporter.h"
#include "engine/runner/engine_hooks.h"

namespace {

constexpr size_t kInputCount = 1024;
constexpr float kPiF = 3.1415927f;

struct Inputs {
    std::vector<float> lengths, directions, xs, ys;
    std::vector<double> reals;
};

const Inputs& Data()
{
    static const Inputs inputs = [] {
        Inputs in;
        std::mt19937 random(7);
        std::uniform_real_distribution<float> length(0.0f, 64.0f), angle(0.0f, 360.0f), position(-500.0f, 500.0f);
        std::uniform_real_distribution<double> real(-1000.0, 1000.0);
        for (size_t i = 0; i < kInputCount; ++i) {
            in.lengths.push_back(length(random));
            in.directions.push_back(angle(random));
            in.xs.push_back(position(random));
            in.ys.push_back(position(random));
            in.reals.push_back(real(random));
        }
        return in;
    }();
    return inputs;
}

void BM_Entry_LengthdirXY(benchmark::State& state)
{
    const Inputs& in = Data();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Math_LengthdirX(in.lengths[i], in.directions[i]));
        benchmark::DoNotOptimize(Math_LengthdirY(in.lengths[i], in.directions[i]));
        i = (i + 1) % kInputCount;
    }
}

void BM_Plain_LengthdirXY(benchmark::State& state)
{
    const Inputs& in = Data();
    size_t i = 0;
    for (auto _ : state) {
        const float radians = in.directions[i] * kPiF / 180.0f;
        benchmark::DoNotOptimize(in.lengths[i] * std::cos(radians));
        benchmark::DoNotOptimize(-(in.lengths[i] * std::sin(radians)));
        i = (i + 1) % kInputCount;
    }
}

void BM_Entry_RandomRange(benchmark::State& state)
{
    const Inputs& in = Data();
    Random_SetSeed(1);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Math_RandomRange(in.reals[i], in.reals[(i + 1) % kInputCount]));
        i = (i + 1) % kInputCount;
    }
}

void BM_Plain_RandomRange(benchmark::State& state)
{
    const Inputs& in = Data();
    std::mt19937 random(1);
    size_t i = 0;
    for (auto _ : state) {
        const double a = in.reals[i], b = in.reals[(i + 1) % kInputCount];
        benchmark::DoNotOptimize(random() * 2.3283064365386963e-10 * std::fabs(b - a) + std::fmin(a, b));
        i = (i + 1) % kInputCount;
    }
}

void BM_Entry_Choose(benchmark::State& state)
{
    RValue values[3];
    for (int k = 0; k < 3; ++k)
        RValue_InitReal(&values[k], k * 10.0);
    RValue* pointers[3] = {&values[0], &values[1], &values[2]};
    RValue result;
    RValue_InitReal(&result, 0);
    Random_SetSeed(1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(Math_Choose(&result, 3, pointers)->real);
    }
}

void BM_Plain_Choose(benchmark::State& state)
{
    const double values[3] = {0.0, 10.0, 20.0};
    std::mt19937 random(1);
    double result = 0;
    for (auto _ : state) {
        result = values[random() % 3];
        benchmark::DoNotOptimize(result);
    }
}

void BM_Entry_Abs(benchmark::State& state)
{
    const Inputs& in = Data();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Math_Abs(in.reals[i]));
        i = (i + 1) % kInputCount;
    }
}

void BM_Plain_Abs(benchmark::State& state)
{
    const Inputs& in = Data();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(std::fabs(in.reals[i]));
        i = (i + 1) % kInputCount;
    }
}

void BM_Entry_PointDirection(benchmark::State& state)
{
    const Inputs& in = Data();
    size_t i = 0;
    for (auto _ : state) {
        const size_t j = (i + 1) % kInputCount;
        benchmark::DoNotOptimize(Math_PointDirection(in.xs[i], in.ys[i], in.xs[j], in.ys[j]));
        i = j;
    }
}

void BM_Plain_PointDirection(benchmark::State& state)
{
    const Inputs& in = Data();
    size_t i = 0;
    for (auto _ : state) {
        const size_t j = (i + 1) % kInputCount;
        const float d = std::atan2(in.ys[j] - in.ys[i], in.xs[j] - in.xs[i]) * 180.0f / kPiF;
        benchmark::DoNotOptimize(d <= 0.0f ? -d : 360.0f - d);
        i = j;
    }
}

BENCHMARK(BM_Entry_LengthdirXY);
BENCHMARK(BM_Plain_LengthdirXY);
BENCHMARK(BM_Entry_RandomRange);
BENCHMARK(BM_Plain_RandomRange);
BENCHMARK(BM_Entry_Choose);
BENCHMARK(BM_Plain_Choose);
BENCHMARK(BM_Entry_Abs);
BENCHMARK(BM_Plain_Abs);
BENCHMARK(BM_Entry_PointDirection);
BENCHMARK(BM_Plain_PointDirection);

} // namespace

int main(int argc, char** argv)
{
    Engine_InstallHooks();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("lengthdir_x/y entries vs plain C++", "BM_Entry_LengthdirXY", "BM_Plain_LengthdirXY");
    reporter.PrintRatio("random_range entry vs plain C++", "BM_Entry_RandomRange", "BM_Plain_RandomRange");
    reporter.PrintRatio("choose entry vs plain C++", "BM_Entry_Choose", "BM_Plain_Choose");
    reporter.PrintRatio("abs entry vs plain C++", "BM_Entry_Abs", "BM_Plain_Abs");
    reporter.PrintRatio("point_direction entry vs plain C++", "BM_Entry_PointDirection", "BM_Plain_PointDirection");
    benchmark::Shutdown();
    return 0;
}
