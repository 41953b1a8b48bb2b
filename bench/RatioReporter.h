#pragma once

// The console reporter of the benchmarks that compare: it keeps each run's time so that
// ratios between runs (ours to a peer's, a large input to a small one) print at the end.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (!run.error_occurred) mTimes[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    // "label: N.NNNx suffix", the time of the first run named ours… over the first named other….
    void PrintRatio(const char* label, const std::string& ours, const std::string& other,
                    const char* suffix = "the peer's time") const {
        const double o = Find(ours);
        const double p = Find(other);
        if (o > 0 && p > 0) std::printf("%s: %.3fx %s\n", label, o / p, suffix);
    }

private:
    double Find(const std::string& prefix) const {
        for (const auto& [name, time] : mTimes)
            if (name.rfind(prefix, 0) == 0) return time;
        return -1;
    }
    std::map<std::string, double> mTimes;
};
