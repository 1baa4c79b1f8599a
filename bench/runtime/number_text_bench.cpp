// Number text both ways: the shortest round-trip text of doubles against
// std::to_chars, and reading texts back (String_ToReal) against
// std::from_chars, on the same mixed values (random bit patterns, whole
// numbers, halves), then on each of the three kinds alone, since whole
// numbers and halves take shorter paths than random bits. The last lines
// print the time ratios.
#include "engine/runtime/number_text.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/support/ratio_reporter.h"
#include "engine/runner/engine_hooks.h"

namespace {

constexpr int kValueCount = 4096;

const std::vector<double>& Values()
{
    static const std::vector<double> values = [] {
        std::vector<double> out;
        std::mt19937_64 random(2024);
        while (out.size() < kValueCount) {
            const uint64_t bits = random();
            double value = 0;
            std::memcpy(&value, &bits, sizeof value);
            switch (out.size() % 3) {
            case 0:
                if (std::isfinite(value))
                    out.push_back(value);
                break;
            case 1:
                out.push_back(static_cast<double>(static_cast<int32_t>(bits)));
                break;
            default:
                out.push_back(static_cast<double>(static_cast<int32_t>(bits % 100000)) + 0.5);
                break;
            }
        }
        return out;
    }();
    return values;
}

const std::vector<std::string>& Texts()
{
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> out;
        char buffer[256];
        for (double value : Values()) {
            Number_ToShortestText(buffer, &value, 0, sizeof buffer);
            out.emplace_back(buffer);
        }
        return out;
    }();
    return texts;
}

void BM_NumberToShortestText(benchmark::State& state)
{
    const std::vector<double>& values = Values();
    char buffer[256];
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Number_ToShortestText(buffer, &values[i], 0, sizeof buffer));
        i = (i + 1) % values.size();
    }
}

void BM_StdToChars(benchmark::State& state)
{
    const std::vector<double>& values = Values();
    char buffer[256];
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(std::to_chars(buffer, buffer + sizeof buffer, values[i]).ptr);
        i = (i + 1) % values.size();
    }
}

void BM_StringToReal(benchmark::State& state)
{
    const std::vector<std::string>& texts = Texts();
    size_t i = 0;
    bool failed = false;
    for (auto _ : state) {
        benchmark::DoNotOptimize(String_ToReal(texts[i].c_str(), false, &failed));
        i = (i + 1) % texts.size();
    }
}

void BM_StdFromChars(benchmark::State& state)
{
    const std::vector<std::string>& texts = Texts();
    size_t i = 0;
    for (auto _ : state) {
        double value = 0;
        std::from_chars(texts[i].data(), texts[i].data() + texts[i].size(), value);
        benchmark::DoNotOptimize(value);
        i = (i + 1) % texts.size();
    }
}

// Every third value, from the first (random bits), second (whole numbers)
// or third (halves).
std::vector<size_t> IndicesOfKind(int64_t kind)
{
    std::vector<size_t> out;
    for (size_t i = static_cast<size_t>(kind); i < Values().size(); i += 3)
        out.push_back(i);
    return out;
}

void BM_NumberToShortestTextKind(benchmark::State& state)
{
    const std::vector<double>& values = Values();
    const std::vector<size_t> indices = IndicesOfKind(state.range(0));
    char buffer[256];
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Number_ToShortestText(buffer, &values[indices[i]], 0, sizeof buffer));
        i = i + 1 == indices.size() ? 0 : i + 1;
    }
}

void BM_StdToCharsKind(benchmark::State& state)
{
    const std::vector<double>& values = Values();
    const std::vector<size_t> indices = IndicesOfKind(state.range(0));
    char buffer[256];
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(std::to_chars(buffer, buffer + sizeof buffer, values[indices[i]]).ptr);
        i = i + 1 == indices.size() ? 0 : i + 1;
    }
}

void BM_StringToRealKind(benchmark::State& state)
{
    const std::vector<std::string>& texts = Texts();
    const std::vector<size_t> indices = IndicesOfKind(state.range(0));
    size_t i = 0;
    bool failed = false;
    for (auto _ : state) {
        benchmark::DoNotOptimize(String_ToReal(texts[indices[i]].c_str(), false, &failed));
        i = i + 1 == indices.size() ? 0 : i + 1;
    }
}

void BM_StdFromCharsKind(benchmark::State& state)
{
    const std::vector<std::string>& texts = Texts();
    const std::vector<size_t> indices = IndicesOfKind(state.range(0));
    size_t i = 0;
    for (auto _ : state) {
        const std::string& text = texts[indices[i]];
        double value = 0;
        std::from_chars(text.data(), text.data() + text.size(), value);
        benchmark::DoNotOptimize(value);
        i = i + 1 == indices.size() ? 0 : i + 1;
    }
}

BENCHMARK(BM_NumberToShortestText);
BENCHMARK(BM_StdToChars);
BENCHMARK(BM_StringToReal);
BENCHMARK(BM_StdFromChars);
BENCHMARK(BM_NumberToShortestTextKind)->DenseRange(0, 2);
BENCHMARK(BM_StdToCharsKind)->DenseRange(0, 2);
BENCHMARK(BM_StringToRealKind)->DenseRange(0, 2);
BENCHMARK(BM_StdFromCharsKind)->DenseRange(0, 2);


} // namespace

int main(int argc, char** argv)
{
    Engine_InstallHooks();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("shortest text vs std::to_chars", "BM_NumberToShortestText", "BM_StdToChars");
    reporter.PrintRatio("String_ToReal vs std::from_chars", "BM_StringToReal", "BM_StdFromChars");
    const char* const kinds[] = {"random bits", "whole numbers", "halves"};
    for (int kind = 0; kind < 3; ++kind) {
        const std::string suffix = "/" + std::to_string(kind);
        const std::string shortest = std::string("  shortest text vs std::to_chars, ") + kinds[kind];
        const std::string read = std::string("  String_ToReal vs std::from_chars, ") + kinds[kind];
        reporter.PrintRatio(shortest.c_str(), ("BM_NumberToShortestTextKind" + suffix).c_str(),
                            ("BM_StdToCharsKind" + suffix).c_str());
        reporter.PrintRatio(read.c_str(), ("BM_StringToRealKind" + suffix).c_str(),
                            ("BM_StdFromCharsKind" + suffix).c_str());
    }
    benchmark::Shutdown();
    return 0;
}
