#include "kernel/objects/backpointers.h"

#include "kernel/locale/locale_factories.h"
#include "kernel/text/string_icu.h"
#include "kernel/text/string_routines_icu.h"
#include "zshared/strings/string.h"

extern "C" {

__attribute__((visibility("default"))) void InitBackpointers() {
    orx::String::sFactory = orx::GetStringFactoryICU();
    orx::init_ustdio_pointers();
    orx::init_locale_factories();
}

__attribute__((visibility("default"))) void InitBackpointersKernel() { InitBackpointers(); }
}

namespace {

// zshared lives inside this library, so the library installs its routines
// and factories as it is loaded: nothing can call through an empty pointer,
// whatever the host does first. Strings need no such step: they fall back
// to the same ICU factory while none is installed.
struct InstallAtLoad {
    InstallAtLoad() {
        orx::init_ustdio_pointers();
        orx::init_locale_factories();
    }
} const gInstallAtLoad;

}  // namespace
