// Small-block churn: a working set of live blocks of 1 to 512 bytes in which
// each step frees one block and allocates another of a different size, the
// way short-lived strings and arrays come and go. The same precomputed
// sequence runs through Mem_Alloc/Mem_Free and through malloc/free, and again
// zero-filled (as every operator new is) through Mem_Alloc and calloc; the
// last lines print the time ratios.
#include "bench/support/ratio_reporter.h"
#include "engine/runner/engine_hooks.h"
#include "engine/runtime/memory_manager.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr size_t kLiveBlocks = 4096;
constexpr size_t kSteps = 1 << 16;

struct Step {
    uint32_t slot;
    uint32_t size;
};

const std::vector<Step>& Churn()
{
    static const std::vector<Step> steps = [] {
        std::mt19937 random(1234);
        std::vector<Step> made(kSteps);
        for (Step& step : made) {
            step.slot = static_cast<uint32_t>(random() % kLiveBlocks);
            // Mostly tiny blocks, as in a running game.
            const uint32_t roll = random() % 100;
            step.size = roll < 60 ? 1 + random() % 32 : roll < 90 ? 33 + random() % 96 : 129 + random() % 384;
        }
        return made;
    }();
    return steps;
}

template <typename Alloc, typename Free>
void RunChurn(benchmark::State& state, Alloc alloc, Free release)
{
    const std::vector<Step>& steps = Churn();
    std::vector<void*> live(kLiveBlocks, nullptr);
    for (auto _ : state) {
        for (const Step& step : steps) {
            void*& slot = live[step.slot];
            release(slot);
            slot = alloc(step.size);
            // Touch the block as a caller would.
            static_cast<unsigned char*>(slot)[0] = 1;
        }
        benchmark::ClobberMemory();
    }
    for (void* block : live)
        release(block);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(steps.size()));
}

void BM_MemAllocChurn(benchmark::State& state)
{
    Mem_EnablePools();
    RunChurn(
        state, [](size_t size) { return Mem_Alloc(size, __FILE__, __LINE__, false); },
        [](void* block) { Mem_Free(block); });
}

void BM_MallocChurn(benchmark::State& state)
{
    RunChurn(
        state, [](size_t size) { return std::malloc(size); }, [](void* block) { std::free(block); });
}

void BM_MemAllocZeroedChurn(benchmark::State& state)
{
    Mem_EnablePools();
    RunChurn(
        state, [](size_t size) { return Mem_Alloc(size, __FILE__, __LINE__, true); },
        [](void* block) { Mem_Free(block); });
}

void BM_CallocChurn(benchmark::State& state)
{
    RunChurn(
        state, [](size_t size) { return std::calloc(1, size); }, [](void* block) { std::free(block); });
}

BENCHMARK(BM_MemAllocChurn);
BENCHMARK(BM_MallocChurn);
BENCHMARK(BM_MemAllocZeroedChurn);
BENCHMARK(BM_CallocChurn);

} // namespace

int main(int argc, char** argv)
{
    Engine_InstallHooks();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("Mem_Alloc/Mem_Free time vs malloc/free on the same churn", "BM_MemAllocChurn",
                        "BM_MallocChurn");
    reporter.PrintRatio("zero-filled Mem_Alloc/Mem_Free time vs calloc/free on the same churn",
                        "BM_MemAllocZeroedChurn", "BM_CallocChurn");
    benchmark::Shutdown();
    return 0;
}
