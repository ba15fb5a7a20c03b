// Peers run outside the benchmark binary: a script under bench/peers/ run by
// node, whose timings come back on its standard output, so that our figure
// and the peer's are measured in one run on one machine load.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#ifndef ZK_BENCH_PEERS_DIR
#define ZK_BENCH_PEERS_DIR "bench/peers"
#endif

namespace orx::bench {

// The lines a peer script printed, or an empty list when node, the script or
// its package is missing. A missing peer is said on the standard error, so
// that a run without its rows tells why: `make bench` (or `make bench-peers`)
// installs the package; a benchmark binary run by hand does not.
inline std::vector<std::string> RunPeerScript(std::string const& script, std::string const& args) {
    std::string dir = ZK_BENCH_PEERS_DIR;
    std::string command = "cd '" + dir + "' && node " + script + " " + args + " 2>/dev/null";
    std::vector<std::string> lines;
    if (std::system("node --version >/dev/null 2>&1") != 0) {
        std::fprintf(stderr, "peer %s not run: node is not installed\n", script.c_str());
        return lines;
    }
    if (std::system(("test -d '" + dir + "/node_modules/@duckdb'").c_str()) != 0) {
        std::fprintf(stderr, "peer %s not run: its package is not installed (make bench-peers)\n", script.c_str());
        return lines;
    }
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return lines;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) {
        std::string line(buffer);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        lines.push_back(line);
    }
    ::pclose(pipe);
    return lines;
}

// The number after "name=" in the line, or -1.
inline double PeerField(std::string const& line, char const* name) {
    std::string key = std::string(name) + "=";
    std::size_t at = line.find(key);
    if (at == std::string::npos) return -1;
    return std::atof(line.c_str() + at + key.size());
}

// The seconds of each "threads=T ns=N" line of a peer script, by T.
inline std::map<unsigned, std::vector<double>> PeerTimesByThreads(std::string const& script, std::string const& args) {
    std::map<unsigned, std::vector<double>> times;
    for (std::string const& line : RunPeerScript(script, args)) {
        double threads = PeerField(line, "threads"), ns = PeerField(line, "ns");
        if (threads > 0 && ns > 0) times[static_cast<unsigned>(threads)].push_back(ns * 1e-9);
    }
    return times;
}

inline double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The median milliseconds of each "query=Q [mode=M] threads=T ns=N" line of a
// peer script, by query and thread count; where a query ran in several modes
// (a materialized and a streamed result), the faster mode's median.
inline std::map<std::pair<std::string, unsigned>, double> PeerQueryMedians(std::string const& script,
                                                                           std::string const& args) {
    auto word = [](std::string const& line, char const* name) {
        std::string key = std::string(name) + "=";
        std::size_t at = line.find(key);
        if (at == std::string::npos) return std::string();
        at += key.size();
        return line.substr(at, line.find(' ', at) - at);
    };
    std::map<std::pair<std::string, unsigned>, std::map<std::string, std::vector<double>>> times;
    for (std::string const& line : RunPeerScript(script, args)) {
        std::string const query = word(line, "query");
        double const threads = PeerField(line, "threads"), ns = PeerField(line, "ns");
        if (query.empty() || ns <= 0) continue;
        times[{query, threads > 0 ? static_cast<unsigned>(threads) : 1u}][word(line, "mode")].push_back(ns * 1e-6);
    }
    std::map<std::pair<std::string, unsigned>, double> medians;
    for (auto const& [key, modes] : times) {
        double best = 0;
        for (auto const& mode : modes) {
            double const m = Median(mode.second);
            if (best == 0 || m < best) best = m;
        }
        medians[key] = best;
    }
    return medians;
}

// A line of ours beside a peer's query: what it measures, the peer's query
// name and our benchmark's key in the medians.
struct PeerRow {
    char const* what;
    char const* query;
    std::string ours;
};

// Our median beside the peer's on one thread and on `threads`, with both
// ratios, a line per row whose three times are known; nothing without the
// peer's times. `where` heads the lines ("in memory", "on disk").
inline void PrintPeerRatios(char const* where, std::map<std::pair<std::string, unsigned>, double> const& peer,
                            std::map<std::string, double> const& medians, unsigned threads,
                            std::vector<PeerRow> const& rows) {
    if (peer.empty()) return;
    std::printf("\n%s, median ms: ours, DuckDB on 1 / %u threads, ours / DuckDB on 1 / %u threads\n", where, threads,
                threads);
    for (PeerRow const& row : rows) {
        auto one = peer.find({row.query, 1u}), all = peer.find({row.query, threads});
        auto ours = medians.find(row.ours);
        if (one == peer.end() || all == peer.end() || ours == medians.end() || ours->second <= 0) continue;
        std::printf("  %-56s %9.3f %9.3f %9.3f   %.2f / %.2f\n", row.what, ours->second, one->second, all->second,
                    ours->second / one->second, ours->second / all->second);
    }
}

}  // namespace orx::bench
