// What the host-API benchmark programs print: a phase's time on our side
// and on SQLite's, their ratio (ours / SQLite's) and the load of the
// machine, which is shared, at that moment.
#pragma once

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

namespace orx::bench {

// The 1, 5 and 15 minute load averages.
inline std::string LoadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

template <class Work>
double SecondsOf(Work work) {
    auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// `unit` names what the figures count ("s", "ms", "MB").
inline void PrintRatio(std::string const& phase, char const* unit, double ours, double peer) {
    std::printf("%-58s ours %10.3f %-2s  SQLite %10.3f %-2s  ratio %6.2f  (load %s)\n", phase.c_str(), ours, unit,
                peer, unit, ours / peer, LoadAverage().c_str());
    std::fflush(stdout);
}

// 0 when both sides hold as many `what`, else 1 with both counts printed.
inline int CountsDiffer(char const* what, long long ours, long long peer) {
    if (ours == peer) return 0;
    std::printf("%s differ: ours %lld, SQLite %lld\n", what, ours, peer);
    return 1;
}

}  // namespace orx::bench
