/*
 * Looks up a function by name in a shared library; when it can't be had, one entry point returns
 * null and the other throws.
 */
#include "kernel/process/dynamic_library.h"

#include <string>

#include "kernel/errors/error_codes.h"
#include "kernel/errors/exceptions.h"
#include "zshared/containers/smart_ptr.h"

namespace orx {

void* FindSystemFunction(char const* library, char const* name) {
    smart_ptr<DynamicLibrary> lib(new DynamicLibrary);
    if (!lib->Load(library)) return nullptr;
    return lib->GetFunc(name);
}

void* RequireSystemFunction(char const* library, char const* name) {
    if (void* fn = FindSystemFunction(library, name)) return fn;
    // A null name or library becomes an empty text, as a std::string can't be built from null.
    std::string const what = std::string("function ") + (name ? name : "") + " of " + (library ? library : "");
    throw xFeatureError(kErrFeatureNotSupported, what.c_str());
}

}  // namespace orx
