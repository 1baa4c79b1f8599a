// RatioReporter: the console reporter of a benchmark program that also keeps
// each benchmark's time per iteration, so that the program can print how our
// code compares with its peer on the same work.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                m_times[run.benchmark_name()] = run.real_accumulated_time / static_cast<double>(run.iterations);
        }
    }

    // Time of ours over time of peer; 0 when either did not run.
    double Ratio(const std::string& ours, const std::string& peer) const
    {
        const auto a = m_times.find(ours);
        const auto b = m_times.find(peer);
        return a != m_times.end() && b != m_times.end() && b->second > 0 ? a->second / b->second : 0;
    }

    void PrintRatio(const char* what, const char* ours, const char* peer) const
    {
        const double ratio = Ratio(ours, peer);
        if (ratio > 0)
            std::printf("%s: %.2fx\n", what, ratio);
    }

private:
    std::map<std::string, double> m_times;
};
