/*
 * Clones a collator into shared ownership, compares two collators by locale and attributes, and
 * carries those same settings over to a localizable object. Comparing and carrying over both use
 * the valid locale, the one ICU found data for, and run through the whole range of ICU's attribute
 * numbers.
 */
#include "kernel/text/collator_copy.h"

#include <unicode/uloc.h>

#include <cstring>

#include "kernel/errors/exceptions.h"

namespace orx {

CollatorCopy CopyCollator(UCollator const* collator) {
    if (!collator) return nullptr;
    UErrorCode status = U_ZERO_ERROR;
    UCollator* copy = ucol_clone(collator, &status);
    if (U_FAILURE(status) || !copy) {
        if (copy) ucol_close(copy);
        throw xInternalError(0x99000, "CopyCollator");
    }
    // The last owner closes the clone; the cast is needed because ucol_close takes a non-const
    // pointer.
    return CollatorCopy(copy, [](UCollator const* c) { ucol_close(const_cast<UCollator*>(c)); });
}

bool SameCollation(UCollator const& one, UCollator const& other) {
    UErrorCode status = U_ZERO_ERROR;
    char const* a = ucol_getLocaleByType(&one, ULOC_VALID_LOCALE, &status);
    char const* b = ucol_getLocaleByType(&other, ULOC_VALID_LOCALE, &status);
    if (U_FAILURE(status) || !a || !b || std::strcmp(a, b) != 0) return false;
    for (int i = UCOL_FRENCH_COLLATION; i < UCOL_ATTRIBUTE_COUNT; ++i) {
        auto const attribute = static_cast<UColAttribute>(i);
        if (ucol_getAttribute(&one, attribute, &status) != ucol_getAttribute(&other, attribute, &status)) return false;
    }
    // One status runs through the loop: after a failure ICU's calls do nothing, and the answer
    // here is false.
    return U_SUCCESS(status);
}

void PutCollation(I_Localizable& object, UCollator const& collator) {
    UErrorCode status = U_ZERO_ERROR;
    char const* locale = ucol_getLocaleByType(&collator, ULOC_VALID_LOCALE, &status);
    if (!locale || U_FAILURE(status)) return;
    object.put_LocaleName(locale);
    for (int a = UCOL_FRENCH_COLLATION; a < UCOL_ATTRIBUTE_COUNT; ++a) {
        auto const attribute = static_cast<UColAttribute>(a);
        // Starting afresh lets the remaining attributes be put after one that ICU couldn't read.
        status = U_ZERO_ERROR;
        UColAttributeValue const value = ucol_getAttribute(&collator, attribute, &status);
        if (U_SUCCESS(status)) object.put_CollationAttribute(attribute, value);
    }
}

}  // namespace orx
