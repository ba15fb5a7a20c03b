#include "zshared/threads/idle_cores.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <thread>

#if defined(__linux__)
#include <sched.h>
#endif

namespace orx {

std::size_t IdleCoresOf(std::size_t cores, char const* loadavg) {
    cores = std::max<std::size_t>(cores, 1);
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
    if (end == at || *end != '/' || running == 0) return cores;
    std::size_t const others = static_cast<std::size_t>(running) - 1;
    return others >= cores ? 1 : std::max<std::size_t>(cores - others, 1);
}

std::size_t IdleCores() {
    std::size_t cores = std::thread::hardware_concurrency();
#if defined(__linux__)
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) cores = static_cast<std::size_t>(CPU_COUNT(&set));
    if (std::FILE* file = std::fopen("/proc/loadavg", "r")) {
        char text[128] = {};
        std::size_t const got = std::fread(text, 1, sizeof text - 1, file);
        std::fclose(file);
        text[got] = '\0';
        return IdleCoresOf(cores, text);
    }
#endif
    return std::max<std::size_t>(cores, 1);
}

}  // namespace orx
