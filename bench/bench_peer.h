// Peers run outside the benchmark binary: a script under bench/peers/ run by
// node, whose timings come back on its standard output, so that our figure
// and the peer's are measured in one run on one machine load.
#pragma once

#include <algorithm>
#include <cstdio>
#include <map>
#include <cstdlib>
#include <string>
#include <vector>

#ifndef ZK_BENCH_PEERS_DIR
#define ZK_BENCH_PEERS_DIR "bench/peers"
#endif

namespace orx::bench {

// The lines a peer script printed, or an empty list when node, the script or
// its package is missing (the script prints nothing then).
inline std::vector<std::string> RunPeerScript(std::string const& script, std::string const& args) {
    std::string dir = ZK_BENCH_PEERS_DIR;
    std::string command = "cd '" + dir + "' && node " + script + " " + args + " 2>/dev/null";
    std::vector<std::string> lines;
    if (std::system("node --version >/dev/null 2>&1") != 0) return lines;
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

}  // namespace orx::bench
