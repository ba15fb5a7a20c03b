// A host that loads libzkernel at run time, as a language binding or a
// plug-in does: the load must succeed, the library must not ask for a
// static thread-local block (a loader refuses that after the start once
// the block outgrows its spare room), and the kernel must start and stop
// through the entry points looked up by name, on the loading thread and
// on a thread made after the load.
//
//   zk_dlopen_host <path of libzkernel.so>
#include <dlfcn.h>
#include <elf.h>
#include <link.h>

#include <cstdint>
#include <cstdio>
#include <thread>

namespace {

using Init = std::uint32_t (*)(std::uint32_t);
using Stop = void (*)();

bool AsksForStaticTls(void* lib) {
    link_map* map = nullptr;
    if (dlinfo(lib, RTLD_DI_LINKMAP, &map) != 0 || !map) return true;
    for (ElfW(Dyn) const* d = map->l_ld; d->d_tag != DT_NULL; ++d)
        if (d->d_tag == DT_FLAGS && (d->d_un.d_val & DF_STATIC_TLS)) return true;
    return false;
}

bool StartAndStop(Init init, Stop stop) {
    bool started = init(8 << 20) != 0;
    stop();
    return started;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <libzkernel.so>\n", argv[0]);
        return 2;
    }
    void* lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        std::fprintf(stderr, "dlopen: %s\n", dlerror());
        return 1;
    }
    if (AsksForStaticTls(lib)) {
        std::fprintf(stderr, "%s asks for a static thread-local block (DF_STATIC_TLS)\n", argv[1]);
        return 1;
    }
    auto init = reinterpret_cast<Init>(dlsym(lib, "ZephrineInit"));
    auto stop = reinterpret_cast<Stop>(dlsym(lib, "ZephrineShutDown"));
    if (!init || !stop) {
        std::fprintf(stderr, "ZephrineInit or ZephrineShutDown not found: %s\n", dlerror());
        return 1;
    }
    if (!StartAndStop(init, stop)) {
        std::fprintf(stderr, "the kernel did not start on the loading thread\n");
        return 1;
    }
    bool onThread = false;
    std::thread([&] { onThread = StartAndStop(init, stop); }).join();
    if (!onThread) {
        std::fprintf(stderr, "the kernel did not start on a thread made after the load\n");
        return 1;
    }
    std::printf("loaded, started and stopped\n");
    return 0;
}
