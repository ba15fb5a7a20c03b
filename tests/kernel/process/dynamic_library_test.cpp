// Libraries loaded at run time, optional system functions that may be
// absent, and the foreign-plugin mix-in hosts attach to kernel objects.
#include "kernel/process/dynamic_library.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "kernel/errors/exceptions.h"
#include "kernel/process/i_plugin.h"
#include "zshared/system/foreign_plugin.h"
#include "zshared/containers/smart_ptr.h"

namespace orx {
namespace {

using MathFn = double (*)(double);

// RTLD_NOLOAD only asks whether the library is present. A hit still adds a reference to it, which
// dlclose gives back; otherwise the question itself would keep the library loaded.
bool IsLoaded(char const* name) {
    void* h = dlopen(name, RTLD_NOW | RTLD_NOLOAD);
    if (h) dlclose(h);
    return h != nullptr;
}

TEST(DynamicLibrary, LoadsAndFindsFunctions) {
    smart_ptr<DynamicLibrary> lib(new DynamicLibrary);
    EXPECT_EQ(lib->GetFunc("cos"), nullptr);  // nothing loaded yet
    EXPECT_FALSE(lib->get_UnloadOnDestroy());

    ASSERT_TRUE(lib->Load("libm.so.6"));
    auto cosine = reinterpret_cast<MathFn>(lib->GetFunc("cos"));
    // Stops the test here, since the next line calls through the pointer.
    ASSERT_NE(cosine, nullptr);
    EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
    EXPECT_EQ(lib->GetFunc("no_such_function_here"), nullptr);
    EXPECT_EQ(lib->GetFunc(nullptr), nullptr);

    // A second load replaces the first library.
    ASSERT_TRUE(lib->Load("libz.so.1"));
    EXPECT_NE(lib->GetFunc("zlibVersion"), nullptr);
    // Lookup goes to the library loaded last, so a function of the first one is no longer found.
    EXPECT_EQ(lib->GetFunc("cos"), nullptr);
}

TEST(DynamicLibrary, MissingOrRefusedPathsLoadNothing) {
    smart_ptr<DynamicLibrary> lib(new DynamicLibrary);
    ASSERT_TRUE(lib->Load("libm.so.6"));
    // Only the first path meets a loaded libm, and it shows that a failed load also lets go of the
    // library held before. The others start with nothing loaded and must leave it so.
    for (char const* path : std::initializer_list<char const*>{"/no/such/folder/libnothing.so", "libnothing-at-all.so.9",
                             // resolved against the working folder: refused
                             "./libm.so.6", "lib/libm.so.6", "../x86_64-linux-gnu/libm.so.6", "", nullptr}) {
        EXPECT_FALSE(lib->Load(path)) << (path ? path : "(null)");
        EXPECT_FALSE(lib->get_IsLoaded());
        EXPECT_EQ(lib->GetFunc("cos"), nullptr);
    }
    EXPECT_TRUE(lib->Load("/lib/x86_64-linux-gnu/libm.so.6"));  // an absolute path is the host's own
}

// Unload succeeds with nothing to close, so callers need not ask get_IsLoaded first.
TEST(DynamicLibrary, UnloadForgetsTheHandle) {
    DynamicLibrary lib;
    EXPECT_TRUE(lib.Unload());  // nothing loaded
    ASSERT_TRUE(lib.Load("libz.so.1"));
    EXPECT_TRUE(lib.Unload());
    EXPECT_FALSE(lib.get_IsLoaded());
    EXPECT_EQ(lib.GetFunc("zlibVersion"), nullptr);  // never looked up in a closed library
    EXPECT_TRUE(lib.Unload());                      // and never closed twice
}

TEST(DynamicLibrary, StaysLoadedAfterTheObjectUnlessAsked) {
    char const* name = "libcrypt.so.1";
    // If something else already held the library, finding it loaded after the object is gone would
    // prove nothing.
    if (IsLoaded(name)) GTEST_SKIP() << name << " is loaded by the test itself";
    void* fn = nullptr;
    {
        // The inner block ends the object's life, while fn stays behind for the check on the
        // address below.
        smart_ptr<DynamicLibrary> lib(new DynamicLibrary);
        ASSERT_TRUE(lib->Load(name));
        fn = lib->GetFunc("crypt");
        ASSERT_NE(fn, nullptr);
    }
    EXPECT_TRUE(IsLoaded(name));
    Dl_info info{};
    // dladdr gives 0 for an address outside all loaded objects.
    EXPECT_NE(dladdr(fn, &info), 0);  // the address still lies in a loaded library

    // With the flag set the object closes what it loaded.
    smart_ptr<DynamicLibrary> lib(new DynamicLibrary);
    lib->put_UnloadOnDestroy(true);
    ASSERT_TRUE(lib->Load("libz.so.1"));
    EXPECT_TRUE(lib->get_UnloadOnDestroy());
    // Drops the only reference, so the destructor runs with the flag set.
    lib = nullptr;
}

// FindSystemFunction gives null both for a missing library and for a library that lacks the
// function. RequireSystemFunction throws in the first case, and its error names the function.
TEST(DynamicLibrary, OptionalSystemFunctionsMayBeAbsent) {
    EXPECT_NE(FindSystemFunction("libm.so.6", "sin"), nullptr);
    EXPECT_EQ(FindSystemFunction("/usr/lib/libicucore.dylib", "ucal_setMillis"), nullptr);
    EXPECT_EQ(FindSystemFunction("libm.so.6", "ucal_setMillis"), nullptr);
    EXPECT_NE(RequireSystemFunction("libm.so.6", "sin"), nullptr);
    try {
        RequireSystemFunction("/usr/lib/libicucore.dylib", "ucal_getDefaultTimeZone");
        // Reached only if the call above did not throw.
        ADD_FAILURE() << "a missing function was found";
    } catch (xFeatureError const& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x0A000u);
        // The next line builds a string from this pointer, which must not be null. It searches for
        // the name instead of comparing the whole text, so the argument may say more.
        ASSERT_NE(e.get_Arg(0), nullptr);
        EXPECT_NE(std::u16string(e.get_Arg(0)).find(u"ucal_getDefaultTimeZone"), std::u16string::npos);
    }
}

// The finalizer is a plain function pointer and cannot carry state, so it reports through this
// global.
void* gFinalized = nullptr;
void Finalize(I_ForeignPlugin* object) { gFinalized = object; }

TEST(ForeignPlugin, KeepsTheHostsDataAndTellsItsEnd) {
    int data = 5;
    void* wrapper = nullptr;
    smart_ptr<ForeignPlugin> plugin(new ForeignPlugin);
    EXPECT_EQ(plugin->get_Xtra(), nullptr);
    EXPECT_EQ(plugin->get_BackRef(), nullptr);
    plugin->put_Xtra(&data);
    plugin->put_BackRef(&wrapper);
    plugin->put_Finalize(&Finalize);
    EXPECT_EQ(plugin->get_Xtra(), &data);
    EXPECT_EQ(plugin->get_BackRef(), &wrapper);
    EXPECT_EQ(plugin->QueryInterface(IID_I_ForeignPlugin), static_cast<void*>(plugin.get()));
    EXPECT_EQ(plugin->QueryInterface(IID_I_ForeignPlugin + 1), nullptr);

    // Taken before the release and through the base that Finalize receives, because a pointer to
    // another base of the same object may hold another address. Afterwards it is only compared,
    // not followed.
    void* const address = static_cast<I_ForeignPlugin*>(plugin.get());
    // Cleared so that a value left from before cannot satisfy the last check.
    gFinalized = nullptr;
    plugin = nullptr;
    EXPECT_EQ(gFinalized, address);
}

// A host's plug-in, held and asked for its kind through the declared shells.
class HostValuePlugin : public I_Plugin_Value {
    ORX_IMPLEMENT_REFCOUNT
public:
    // Well above the kernel's own numbers, which end at 2254 in the table of
    // interface_ids_test.cpp.
    static constexpr unsigned int kIID = 90001;
    void* QueryInterface(unsigned int iid) const override {
        static InterfaceEntry const table[] = {{kIID, 0}, {0, 0}};
        return InterfaceTableQueryInterface(this, table, iid);
    }
};

TEST(KernelInterfaces, HostPluginsAreHeldThroughTheirBase) {
    smart_ptr<I_Plugin> plugin(new HostValuePlugin);
    EXPECT_NE(plugin->QueryInterface(HostValuePlugin::kIID), nullptr);
    // The smart pointer holds the first reference, so this makes two. The Release below must match
    // it, or the plug-in would outlive its pointer.
    EXPECT_EQ(plugin->AddRef(), 2u);
    EXPECT_EQ(plugin->Release(), 1u);
}

}  // namespace
}  // namespace orx
