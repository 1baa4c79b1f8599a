// Small-block churn: a working set of live blocks of 1 to 512 bytes in which
// each step frees one block and allocates another of a different size, the
// way short-lived strings and arrays come and go. The same precomputed
// sequence runs through Mem_Alloc/Mem_Free and through malloc/free; the last
// line prints the time ratio.
#include "engine/runtime/memory_manager.h"
#include "engine/runner/engine_hooks.h"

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

BENCHMARK(BM_MemAllocChurn);
BENCHMARK(BM_MallocChurn);

// Keeps the console output and remembers each run's time per iteration.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.iterations == 0)
                continue;
            const double perIteration = run.real_accumulated_time / static_cast<double>(run.iterations);
            if (run.benchmark_name().rfind("BM_MemAllocChurn", 0) == 0)
                m_manager = perIteration;
            else if (run.benchmark_name().rfind("BM_MallocChurn", 0) == 0)
                m_malloc = perIteration;
        }
    }
    double Manager() const { return m_manager; }
    double Malloc() const { return m_malloc; }

private:
    double m_manager = 0;
    double m_malloc = 0;
};

} // namespace

int main(int argc, char** argv)
{
    Engine_InstallHooks();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (reporter.Manager() > 0 && reporter.Malloc() > 0)
        std::printf("Mem_Alloc/Mem_Free time vs malloc/free on the same churn: %.2fx\n",
                    reporter.Manager() / reporter.Malloc());
    benchmark::Shutdown();
    return 0;
}
