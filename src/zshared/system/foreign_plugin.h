// The mix-in through which a host's wrapper objects attach their own data
// and a back reference to kernel objects they wrap.
//
// The finalize callback, when set, runs as the object is destroyed, so the
// host can clear its pointer to the wrapped object.
#pragma once

#include "zshared/system/i_unknown.h"

namespace orx {

inline constexpr unsigned int IID_I_ForeignPlugin = 608;

class I_ForeignPlugin : public I_Unknown {
public:
    using FinalizeFn = void (*)(I_ForeignPlugin* object);

    virtual void* get_Xtra() const = 0;
    virtual void put_Xtra(void* data) = 0;
    virtual void** get_BackRef() const = 0;
    virtual void put_BackRef(void** backRef) = 0;
    virtual void put_Finalize(FinalizeFn fn) = 0;
};

class ForeignPlugin_imp : public I_ForeignPlugin {
public:
    ForeignPlugin_imp() = default;
    ~ForeignPlugin_imp() override {
        if (mFinalize) mFinalize(this);
    }

    void* get_Xtra() const override { return mXtra; }
    void put_Xtra(void* data) override { mXtra = data; }
    void** get_BackRef() const override { return mBackRef; }
    void put_BackRef(void** backRef) override { mBackRef = backRef; }
    void put_Finalize(FinalizeFn fn) override { mFinalize = fn; }

private:
    void** mBackRef = nullptr;
    void* mXtra = nullptr;
    FinalizeFn mFinalize = nullptr;
};

// The mix-in as an object of its own, counted like every I_Unknown.
class ForeignPlugin : public ForeignPlugin_imp {
    ORX_IMPLEMENT_REFCOUNT
public:
    void* QueryInterface(unsigned int iid) const override {
        static InterfaceEntry const table[] = {{IID_I_ForeignPlugin, 0}, {0, 0}};
        return InterfaceTableQueryInterface(this, table, iid);
    }
};

}  // namespace orx
