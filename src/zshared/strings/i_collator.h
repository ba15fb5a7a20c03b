// I_Collator: compares and searches UTF-16 text by the rules of one locale.
// The object is not reference-counted: whoever makes it owns it and deletes
// it. Attribute numbers and values are ICU's own.
#pragma once

#include <unicode/ucol.h>

#include <cstdint>

namespace orx {

using UColAttribute = ::UColAttribute;
using UColAttributeValue = ::UColAttributeValue;

// The error code arguments are ICU error codes: 0 is success, a positive
// value a failure, a negative one a warning. Lengths of -1 mean the text is
// zero-terminated.
class I_Collator {
public:
    virtual ~I_Collator() = default;

    virtual UColAttributeValue getAttribute(UColAttribute attr, int& err) const = 0;
    virtual void setAttribute(UColAttribute attr, UColAttributeValue value, int& err) = 0;

    // -1, 0 or 1.
    virtual int compare(char16_t const* a, int aLen, char16_t const* b, int bLen,
                        int& err) const = 0;

    // The first place in `text` where `pattern` matches under this collator,
    // or null.
    virtual char16_t const* strstr(char16_t const* text, int textLen, char16_t const* pattern,
                                   int patternLen, int& err) const = 0;

    // Whether `other` orders text exactly as this collator does.
    virtual bool get_IsEqual(I_Collator* other) = 0;

    virtual UCollator* get_Imp() const = 0;

    // The first eight bytes of the text's sort key as a number, shorter
    // keys ending in zeros: two texts whose numbers differ compare as the
    // numbers do. False when this collator gives none.
    virtual bool SortKeyPrefix(char16_t const* /*text*/, int /*length*/, std::uint64_t& /*prefix*/) const {
        return false;
    }
};

}  // namespace orx
