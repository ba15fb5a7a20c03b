// The built-in lookup of the optional ICU functions.
#include "functions/icu_entry_points.h"

#include <unicode/ucal.h>
#include <unicode/unorm.h>
#include <unicode/unorm2.h>

#include <atomic>
#include <cstring>

namespace orx {
namespace {

void* BuiltinLookup(char const* name) {
    struct Entry {
        char const* name;
        void* address;
    };
    // The older normaliser entries are deprecated in ICU, and kept on
    // purpose: they serve a library without the newer ones.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    static Entry const kEntries[] = {
        {"ucal_getDefaultTimeZone", reinterpret_cast<void*>(&ucal_getDefaultTimeZone)},
        {"ucal_setMillis", reinterpret_cast<void*>(&ucal_setMillis)},
        {"ucal_setTimeZone", reinterpret_cast<void*>(&ucal_setTimeZone)},
        {"unorm2_getInstance", reinterpret_cast<void*>(&unorm2_getInstance)},
        {"unorm2_isNormalized", reinterpret_cast<void*>(&unorm2_isNormalized)},
        {"unorm_isNormalized", reinterpret_cast<void*>(&unorm_isNormalized)},
        {"unorm2_normalize", reinterpret_cast<void*>(&unorm2_normalize)},
        {"unorm_normalize", reinterpret_cast<void*>(&unorm_normalize)},
    };
#pragma GCC diagnostic pop
    if (!name) return nullptr;
    for (Entry const& e : kEntries)
        if (std::strcmp(e.name, name) == 0) return e.address;
    return nullptr;
}

std::atomic<IcuLookup> sLookup{&BuiltinLookup};

}  // namespace

void* FindIcuFunction(char const* name) { return sLookup.load()(name); }

void SetIcuLookup(IcuLookup lookup) { sLookup.store(lookup ? lookup : &BuiltinLookup); }

}  // namespace orx
