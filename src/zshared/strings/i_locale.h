// I_Locale: a named locale (an ICU locale id such as en_US) that makes
// collators and maps case. Not reference-counted: the maker owns it.
#pragma once

namespace orx {

class I_Collator;

class I_Locale {
public:
    virtual ~I_Locale() = default;

    virtual char const* getName() const = 0;

    // A new collator for this locale; the caller owns it.
    virtual I_Collator* CreateCollator() const = 0;

    // Case mapping into `dest` of `capacity` units; `srcLen` -1 means
    // zero-terminated. Returns the mapped length (the length needed when the
    // destination is too small); `err` is an ICU error code.
    virtual int strToLower(char16_t* dest, int capacity, char16_t const* src, int srcLen,
                           int* err) const = 0;
    virtual int strToUpper(char16_t* dest, int capacity, char16_t const* src, int srcLen,
                           int* err) const = 0;
};

}  // namespace orx
