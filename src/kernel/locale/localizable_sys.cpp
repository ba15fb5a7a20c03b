/*
 * Provides the default language settings that stand at the top of a settings tree, one object for
 * each thread that asks. Localizable_Sys_Imp owns its locale, collator and converters outright, so
 * its setters simply replace them, with no ownership flags and no schema. GetLocalizableSys_icu
 * takes an object from a shared pool on a thread's first call and keeps it in a thread-local slot;
 * later calls return the same one until ReleaseLocalizableSys empties the slot, at the latest when
 * the thread ends.
 */
#include "kernel/locale/localizable_sys.h"

#include <cstring>

#include "kernel/text/collation_attributes.h"
#include "kernel/text/converter_icu.h"
#include "kernel/errors/exceptions.h"
#include "kernel/text/known_converters.h"
#include "kernel/locale/locale_icu.h"
#include "zshared/strings/string.h"

namespace orx {

// ---- Localizable_Sys_Imp

Localizable_Sys_Imp::Localizable_Sys_Imp()
    : mLocale(new Locale_ICU()),
      mCollator(mLocale->CreateCollator()),
      mIOConverter(new Converter_ICU()) {}

Localizable_Sys_Imp::~Localizable_Sys_Imp() {
    delete mCollator;
    delete mLocale;
    delete mStorageConverter;
    delete mIOConverter;
}

void Localizable_Sys_Imp::put_Parent(smart_ptr<I_Localizable>, bool) {
    // The system defaults are the top of every tree: they take no parent.
}

String Localizable_Sys_Imp::get_LocaleName() const { return String(mLocale->getName()); }

void Localizable_Sys_Imp::put_LocaleName(char const* name) {
    if (name && std::strcmp(name, mLocale->getName()) == 0) return;
    // An empty name means "inherit", which for a root is the system locale.
    auto* locale = new Locale_ICU(name && *name ? name : nullptr);
    I_Collator* collator = locale->CreateCollator();
    // The attributes must be copied before the old collator is deleted, so that a change of locale
    // keeps them. Both pointers are set again before the method returns, because the getters use
    // them without a null test.
    CopyCollatorAttributes(mCollator, collator, 0);
    delete mCollator;
    delete mLocale;
    mLocale = locale;
    mCollator = collator;
}

void Localizable_Sys_Imp::put_LocaleName(String const& name) { put_LocaleName(name.getBufferA()); }

UColAttributeValue Localizable_Sys_Imp::get_CollationAttribute(UColAttribute attr) const {
    int err = 0;
    UColAttributeValue v = mCollator->getAttribute(attr, err);
    return err > 0 ? UCOL_DEFAULT : v;
}

void Localizable_Sys_Imp::put_CollationAttribute(UColAttribute attr, UColAttributeValue value) {
    int err = 0;
    mCollator->setAttribute(attr, value, err);
}

String Localizable_Sys_Imp::get_IOEncoding() const { return EncodingOf(mIOConverter); }

void Localizable_Sys_Imp::put_IOEncoding(char const* name) {
    // The empty name is ICU's default converter; only UTF-16 means none.
    I_Converter* conv = (!name || IsUtf16Name(name)) ? nullptr : MakeKnownConverter(name);
    // The new converter is made before the old one is deleted, so if MakeKnownConverter throws,
    // the old one is still in place. Null is a valid result: the conversions then use their local
    // fallback.
    delete mIOConverter;
    mIOConverter = conv;
}

void Localizable_Sys_Imp::put_IOEncoding(String const& name) { put_IOEncoding(name.getBufferA()); }

String Localizable_Sys_Imp::get_StorageEncoding() const { return EncodingOf(mStorageConverter); }

void Localizable_Sys_Imp::put_StorageEncoding(char const* name) {
    bool native = !name || !*name || IsUtf16Name(name);
    I_Converter* conv = native ? nullptr : MakeKnownConverter(name);
    // Compared by canonical name: two different single-byte code pages share
    // one ICU type, and must not be taken for each other.
    if (conv && mStorageConverter &&
        std::strcmp(CanonicalName(conv), CanonicalName(mStorageConverter)) == 0) {
        // Keeping the present converter leaves valid the pointers that other objects have
        // borrowed, as CopyFromParent_ does.
        delete conv;
        return;
    }
    delete mStorageConverter;
    mStorageConverter = conv;
}

void Localizable_Sys_Imp::put_StorageEncoding(String const& name) {
    put_StorageEncoding(name.getBufferA());
}

// With the given converter, else the I/O one, else the default one.
char16_t* Localizable_Sys_Imp::ConvertToUnicode(char const* src, int srcLen, char16_t* dest,
                                                int capacity, I_Converter* converter) const {
    Converter_ICU fallback;
    I_Converter* conv = converter ? converter : mIOConverter ? mIOConverter : &fallback;
    return ConvertToUnicodeWith(*conv, src, srcLen, dest, capacity);
}

char* Localizable_Sys_Imp::ConvertFromUnicode(char16_t const* src, int srcLen, char* dest,
                                              int capacity, I_Converter* converter) const {
    Converter_ICU fallback;
    I_Converter* conv = converter ? converter : mIOConverter ? mIOConverter : &fallback;
    return ConvertFromUnicodeWith(*conv, src, srcLen, dest, capacity);
}

void Localizable_Sys_Imp::AddLocalizable(I_Localizable* child) { mChildren.Add(child, child); }

void Localizable_Sys_Imp::RemoveLocalizable(I_Localizable* child) { mChildren.Remove(child); }

// ---- Localizable_Sys

void* Localizable_Sys::QueryInterface(unsigned int iid) const {
    // The lookup is given no length, so the pair of zeros has to stay last; a further interface
    // goes before it.
    static InterfaceEntry const table[] = {
        {IID_I_Localizable, InterfaceOffset<Localizable_Sys, I_Localizable>()},
        {0, 0},
    };
    return InterfaceTableQueryInterface(this, table, iid);
}

// ---- the pool of system objects

template <>
I_Localizable* ObjectPool<I_Localizable>::MakeObject() {
    return new Localizable_Sys();
}

TLS_Pooled_Var<PoolObjectHolder<I_Localizable>> tlsSysLocalizable;

namespace {

// Gives the thread's object back when the thread ends without doing so.
struct ReleaseAtThreadExit {
    ~ReleaseAtThreadExit() { ReleaseLocalizableSys(); }
};

}  // namespace

smart_ptr<I_Localizable> GetLocalizableSys_icu() {
    PoolObjectHolder<I_Localizable>* holder = tlsSysLocalizable.get();
    if (!holder || !holder->get_Object()) {
        // Made once in each thread that gets here and destroyed when that thread ends; its
        // destructor does the release. If the thread calls ReleaseLocalizableSys earlier and then
        // asks again, a new holder is made but the same releaser serves.
        thread_local ReleaseAtThreadExit releaser;
        (void)releaser;
        auto* pool = ObjectPool<I_Localizable>::GetObjectPool(UINT64_MAX);
        tlsSysLocalizable.put(new PoolObjectHolder<I_Localizable>(pool));
        holder = tlsSysLocalizable.get();
    }
    // Callers have to allow for a null result, as WithConverter does before it asks for the
    // converter.
    return holder ? smart_ptr<I_Localizable>(holder->get_Object()) : nullptr;
}

// Runs at thread exit even when the thread has already called it, so it must cope with an empty
// slot.
void ReleaseLocalizableSys() { tlsSysLocalizable.SafeRelease(); }

}  // namespace orx
