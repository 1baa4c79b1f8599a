// Parsing an ini text of 10,000 keys (100 sections of 100) with the engine's
// IniFile against libinih's ini_parse_string on the same text, the handler
// storing every pair in a map as IniFile does.
#include <benchmark/benchmark.h>

#include <map>
#include <string>

extern "C" {
#include <ini.h>
}

#include "bench/support/ratio_reporter.h"
#include "engine/io/ini_file.h"

namespace {

const std::string& IniText()
{
    static const std::string text = [] {
        std::string t;
        for (int s = 0; s < 100; ++s) {
            t += "[section" + std::to_string(s) + "]\r\n";
            for (int k = 0; k < 100; ++k)
                t += "key" + std::to_string(k) + " = \"value " + std::to_string(s * 100 + k) + "\" ; note\r\n";
        }
        return t;
    }();
    return text;
}

int StorePair(void* user, const char* section, const char* name, const char* value)
{
    auto* sections = static_cast<std::map<std::string, std::map<std::string, std::string>>*>(user);
    (*sections)[section].emplace(name, value);
    return 1;
}

void BM_IniFileParse(benchmark::State& state)
{
    for (auto _ : state) {
        auto ini = IniFile::Parse(IniText());
        benchmark::DoNotOptimize(ini.get());
    }
}
BENCHMARK(BM_IniFileParse);

void BM_InihParseString(benchmark::State& state)
{
    for (auto _ : state) {
        std::map<std::string, std::map<std::string, std::string>> sections;
        ini_parse_string(IniText().c_str(), &StorePair, &sections);
        benchmark::DoNotOptimize(sections.size());
    }
}
BENCHMARK(BM_InihParseString);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("IniFile::Parse / ini_parse_string (10,000 keys)", "BM_IniFileParse", "BM_InihParseString");
    benchmark::Shutdown();
    return 0;
}
