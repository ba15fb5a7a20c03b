// A console reporter that also keeps the median real time of each
// benchmark by its function name (with "/" and its arguments when it has
// any), for the ratios a benchmark prints at the end (run the benchmarks
// with Repetitions so the medians exist).
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace orx::bench {

class MedianReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(std::vector<Run> const& runs) override {
        for (Run const& r : runs)
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                medians[r.run_name.function_name + (r.run_name.args.empty() ? "" : "/" + r.run_name.args)] =
                    r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> medians;

    // Ours against the peer's median, one line a pair: both medians and
    // their ratio.
    struct Pair {
        char const* what;
        char const* ours;
        char const* peer;
    };
    void PrintRatios(char const* title, std::initializer_list<Pair> pairs) {
        std::printf("\n%s\n", title);
        for (Pair const& p : pairs) {
            double ours = medians[p.ours], peer = medians[p.peer];
            if (ours > 0 && peer > 0) std::printf("  %-52s %9.3f %9.3f   %.2f\n", p.what, ours, peer, ours / peer);
        }
    }
};

}  // namespace orx::bench
