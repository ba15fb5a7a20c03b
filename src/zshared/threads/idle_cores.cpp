/*
 * Gathers the process's cores, the online cores and the load text from the system, then leaves
 * parsing and arithmetic to a function that depends on its arguments alone.
 */
#include "zshared/threads/idle_cores.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <thread>

#if defined(__linux__)
#include <sched.h>
#include <unistd.h>
#endif

namespace orx {

std::size_t IdleCoresOf(std::size_t cores, std::size_t online, char const* loadavg) {
    cores = std::max<std::size_t>(cores, 1);
    // Keeps the divisor below nonzero and the scaled share no larger than the count of other
    // threads.
    online = std::max(online, cores);
    if (!loadavg) return cores;
    // Three averages, then "running/total".
    char const* at = loadavg;
    for (int field = 0; field < 3; ++field) {
        while (*at == ' ') ++at;
        while (*at != '\0' && *at != ' ') ++at;
    }
    while (*at == ' ') ++at;
    char* end = nullptr;
    unsigned long const running = std::strtoul(at, &end, 10);
    // A zero count must leave here, since running - 1 would wrap.
    if (end == at || *end != '/' || running == 0) return cores;
    // The others' share of this process's cores.
    unsigned long long const others =
        static_cast<unsigned long long>(std::min<unsigned long>(running - 1, 1ul << 30)) * cores / online;
    // With 4 cores of 8 online and 5 running, the 4 others take 4 * 4 / 8 = 2, leaving 2; testing
    // first stops the subtraction wrapping.
    return others >= cores ? 1 : std::max<std::size_t>(cores - static_cast<std::size_t>(others), 1);
}

std::size_t IdleCores() {
    std::size_t cores = std::thread::hardware_concurrency();
    std::size_t online = cores;
#if defined(__linux__)
    if (long const n = sysconf(_SC_NPROCESSORS_ONLN); n > 0) online = static_cast<std::size_t>(n);
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) cores = static_cast<std::size_t>(CPU_COUNT(&set));
    if (std::FILE* file = std::fopen("/proc/loadavg", "r")) {
        char text[128] = {};
        std::size_t const got = std::fread(text, 1, sizeof text - 1, file);
        std::fclose(file);
        text[got] = '\0';
        return IdleCoresOf(cores, online, text);
    }
#endif
    return std::max<std::size_t>(cores, 1);
}

}  // namespace orx
