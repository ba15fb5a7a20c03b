// StandaloneLocalizable: language settings that belong to no database or
// table, with a locale and collation of their own, for text values and
// indexes made on their own (tools, tests, benchmarks). Reference-counted;
// it never reports a byte order of its own.
#pragma once

#include "kernel/locale/localizable.h"

namespace orx {

class StandaloneLocalizable : public Localizable_Imp {
public:
    explicit StandaloneLocalizable(char const* locale = "en_US", UColAttributeValue strength = UCOL_DEFAULT)
        : Localizable_Imp(true, true) {
        put_LocaleName(locale);
        if (strength != UCOL_DEFAULT) put_CollationAttribute(UCOL_STRENGTH, strength);
    }
    ORX_IMPLEMENT_REFCOUNT
    void* QueryInterface(unsigned int iid) const override {
        return iid == IID_I_Localizable ? static_cast<I_Localizable*>(const_cast<StandaloneLocalizable*>(this))
                                        : nullptr;
    }
    bool get_NeedSwap() const override { return false; }
};

}  // namespace orx
