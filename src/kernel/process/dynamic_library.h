// DynamicLibrary_T: a reference-counted handle of a library loaded at run
// time through the system's loader, used to reach optional functions of
// system libraries that may be absent.
//
// A library is loaded only by the path or name the host gives: an absolute
// path, or a bare file name that the system loader looks up in its own
// folders. A relative path with folders in it would be resolved against the
// working folder and is refused.
//
// By default a library stays loaded after the object is gone, so function
// addresses taken from it stay valid.
#pragma once

#include <dlfcn.h>

#include <cstdint>
#include <cstring>

#include "zshared/system/i_unknown.h"

namespace orx {

// The loader of POSIX systems.
struct UnixPolicy {
    static void* Open(char const* path) { return dlopen(path, RTLD_NOW | RTLD_LOCAL); }
    static bool Close(void* handle) { return dlclose(handle) == 0; }
    static void* Find(void* handle, char const* name) { return dlsym(handle, name); }
};

template <class Policy>
class DynamicLibrary_T : public I_Unknown {
    ORX_IMPLEMENT_REFCOUNT
public:
    DynamicLibrary_T() = default;
    DynamicLibrary_T(DynamicLibrary_T const&) = delete;
    DynamicLibrary_T& operator=(DynamicLibrary_T const&) = delete;
    ~DynamicLibrary_T() override {
        if (mUnloadOnDestroy) Unload();
    }

    void* QueryInterface(unsigned int) const override { return nullptr; }

    // Unloads the library loaded before (false when that fails), then loads
    // the one at `path`; whether it could be loaded.
    bool Load(char const* path) {
        if (!Unload()) return false;
        if (!IsAcceptedPath(path)) return false;
        mHandle = Policy::Open(path);
        return mHandle != nullptr;
    }

    // The address of the named function, or null when no library is loaded
    // or it has no such function.
    void* GetFunc(char const* name) const {
        if (!mHandle || !name) return nullptr;
        return Policy::Find(mHandle, name);
    }

    // Closes the loaded library; true when none was loaded or closing
    // succeeded. A closed handle is forgotten, so it is never used again.
    bool Unload() {
        if (!mHandle) return true;
        if (!Policy::Close(mHandle)) return false;
        mHandle = nullptr;
        return true;
    }

    bool get_IsLoaded() const { return mHandle != nullptr; }
    bool get_UnloadOnDestroy() const { return mUnloadOnDestroy; }
    void put_UnloadOnDestroy(bool unload) { mUnloadOnDestroy = unload; }

    static bool IsAcceptedPath(char const* path) {
        if (!path || !*path) return false;
        return path[0] == '/' || std::strchr(path, '/') == nullptr;
    }

private:
    void* mHandle = nullptr;
    bool mUnloadOnDestroy = false;
};

using DynamicLibrary = DynamicLibrary_T<UnixPolicy>;

// The address of an optional function of a system library, or null when the
// library or the function is absent. The library stays loaded.
void* FindSystemFunction(char const* library, char const* name);

// The same for a function the caller cannot do without: a missing one is
// refused with xFeatureError 0x0A000 naming it.
void* RequireSystemFunction(char const* library, char const* name);

}  // namespace orx
