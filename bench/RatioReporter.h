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

    // The time of the first run named prefix…, in its unit; -1 when none ran.
    double TimeOf(const std::string& prefix) const { return Find(prefix); }

private:
    double Find(const std::string& prefix) const {
        for (const auto& [name, time] : mTimes)
            if (name.rfind(prefix, 0) == 0) return time;
        return -1;
    }
    std::map<std::string, double> mTimes;
};

// The main of a comparing benchmark: runs the benchmarks the command line selects, then
// inPrintRatios(reporter) prints the ratios between them.
template <class PrintRatios>
int RunAndPrintRatios(int argc, char** argv, PrintRatios inPrintRatios) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    inPrintRatios(reporter);
    benchmark::Shutdown();
    return 0;
}

// Times a peer that measures itself: the command runs once per iteration and prints the
// seconds its own work took, which become the iteration's time (for UseManualTime). A peer
// that does not run or prints no time ends the benchmark with inError.
inline bool TimeSelfTimingPeer(benchmark::State& state, const std::string& command, const char* inError) {
    for (auto _ : state) {
        FILE* peer = popen(command.c_str(), "r");
        std::string output;
        char buffer[256];
        while (peer && std::fgets(buffer, sizeof buffer, peer)) output += buffer;
        double seconds = -1;
        const bool ran = peer && pclose(peer) == 0;
        if (!ran || std::sscanf(output.c_str(), "%lf", &seconds) != 1 || seconds < 0) {
            state.SkipWithError(inError);
            return false;
        }
        state.SetIterationTime(seconds);
    }
    return true;
}
