// The process's system language defaults: Localizable_Sys_Imp holds the
// current system locale, its collator and the default code page as an
// I/O converter; Localizable_Sys adds the reference count. Each thread gets
// one from a process-wide pool (GetLocalizableSys_icu) and gives it back
// when the thread's variable is released.
#pragma once

#include <cstdint>

#include "kernel/process/object_pool.h"
#include "kernel/process/tls_pooled_var.h"
#include "values/array_forms.h"
#include "zshared/containers/pointer_registry.h"
#include "zshared/strings/i_localizable.h"

namespace orx {

// A root with every setting its own. It never has a parent; it may be
// given children, which are registered by pointer only.
class Localizable_Sys_Imp : public I_Localizable {
public:
    Localizable_Sys_Imp();
    ~Localizable_Sys_Imp() override;

    I_Localizable* get_Parent() const override { return nullptr; }
    void put_Parent(smart_ptr<I_Localizable> parent, bool takeAll) override;

    String get_LocaleName() const override;
    void put_LocaleName(char const* name) override;
    void put_LocaleName(String const& name) override;

    UColAttributeValue get_CollationAttribute(UColAttribute attr) const override;
    void put_CollationAttribute(UColAttribute attr, UColAttributeValue value) override;

    String get_IOEncoding() const override;
    void put_IOEncoding(char const* name) override;
    void put_IOEncoding(String const& name) override;
    String get_StorageEncoding() const override;
    void put_StorageEncoding(char const* name) override;
    void put_StorageEncoding(String const& name) override;

    void UseParentCollationAttribute(UColAttribute) override {}

    bool get_HasOwnSettings() const override { return true; }
    bool get_HasOwnLocale() const override { return true; }
    bool get_HasOwnCollationAttributes() const override { return true; }
    bool get_HasOwnCollationAttribute(UColAttribute) const override { return true; }
    bool get_HasOwnStorageConverter() const override { return mStorageConverter != nullptr; }
    bool get_HasOwnIOConverter() const override { return mIOConverter != nullptr; }
    bool get_NeedSwap() const override { return false; }

    I_Locale* get_Locale() const override { return mLocale; }
    I_Collator* get_Collator() const override { return mCollator; }
    I_Converter* get_StorageConverter() const override { return mStorageConverter; }
    I_Converter* get_IOConverter() const override { return mIOConverter; }

    char16_t* ConvertToUnicode(char const* src, int srcLen, char16_t* dest, int capacity,
                               I_Converter* converter = nullptr) const override;
    char* ConvertFromUnicode(char16_t const* src, int srcLen, char* dest, int capacity,
                             I_Converter* converter = nullptr) const override;

    void AddLocalizable(I_Localizable* child) override;
    void RemoveLocalizable(I_Localizable* child) override;

    std::uint32_t get_ChildCount() const { return static_cast<std::uint32_t>(mChildren.size()); }

private:
    I_Locale* mLocale = nullptr;
    I_Collator* mCollator = nullptr;
    I_Converter* mStorageConverter = nullptr;
    I_Converter* mIOConverter = nullptr;
    PointerRegistry<I_Localizable, I_Localizable*> mChildren;
};

class Localizable_Sys : public Localizable_Sys_Imp {
    ORX_IMPLEMENT_REFCOUNT

public:
    // Starts with one reference: the pool's.
    Localizable_Sys() { AddRef(); }

    void* QueryInterface(unsigned int iid) const override;
};

template <>
I_Localizable* ObjectPool<I_Localizable>::MakeObject();

// The calling thread's holder of its checked-out system object.
extern TLS_Pooled_Var<PoolObjectHolder<I_Localizable>> tlsSysLocalizable;

// The calling thread's system object (checked out on first use), with one
// more reference.
smart_ptr<I_Localizable> GetLocalizableSys_icu();

// Gives the calling thread's system object back to the pool. Threads that
// end call this; a thread that forgets it gives its object back at exit.
void ReleaseLocalizableSys();

}  // namespace orx
