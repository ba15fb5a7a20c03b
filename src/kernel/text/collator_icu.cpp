/*
 * Owns an ICU collator, mColl, and at times a second one, mSpare, that differs from it in strength
 * alone. A change of strength swaps the two where it can, while a change of any other attribute is
 * made on mColl and drops the spare. Comparing, searching and making key prefixes all use mColl,
 * and without it they report an error or find nothing.
 */
#include "kernel/text/collator_icu.h"

#include <unicode/uiter.h>
#include <unicode/usearch.h>

#include <utility>

#include "kernel/text/icu_status.h"
#include "zshared/strings/string_routines.h"

namespace orx {

Collator_ICU::~Collator_ICU() {
    if (mSpare) ucol_close(mSpare);
    if (mColl) ucol_close(mColl);
}

UColAttributeValue Collator_ICU::getAttribute(UColAttribute attr, int& err) const {
    if (!mColl) {
        err = U_INVALID_STATE_ERROR;
        return UCOL_DEFAULT;
    }
    return ucol_getAttribute(mColl, attr, IcuStatus(err));
}

void Collator_ICU::setAttribute(UColAttribute attr, UColAttributeValue value, int& err) {
    if (!mColl) {
        err = U_INVALID_STATE_ERROR;
        return;
    }
    // UCOL_DEFAULT names no particular strength to look for in the spare, so it takes the ordinary
    // path below.
    if (attr == UCOL_STRENGTH && value != UCOL_DEFAULT && SwapStrength(value)) {
        err = U_ZERO_ERROR;
        return;
    }
    ucol_setAttribute(mColl, attr, value, IcuStatus(err));
    // The copy no longer differs in strength alone.
    if (mSpare) ucol_close(mSpare);
    mSpare = nullptr;
}

// Gives mColl the wanted strength by changing places with mSpare; false leaves mColl as it was,
// and setAttribute then sets the strength directly. Going from tertiary to primary clones once and
// keeps the tertiary collator as the spare, going back only swaps, and a later step to secondary
// first sets the spare to secondary.
bool Collator_ICU::SwapStrength(UColAttributeValue value) {
    UErrorCode status = U_ZERO_ERROR;
    if (ucol_getAttribute(mColl, UCOL_STRENGTH, &status) == value && U_SUCCESS(status)) return true;
    if (mSpare) {
        status = U_ZERO_ERROR;
        if (ucol_getAttribute(mSpare, UCOL_STRENGTH, &status) != value || U_FAILURE(status)) {
            status = U_ZERO_ERROR;
            ucol_setAttribute(mSpare, UCOL_STRENGTH, value, &status);
            if (U_FAILURE(status)) return false;
        }
        std::swap(mColl, mSpare);
        return true;
    }
    status = U_ZERO_ERROR;
    UCollator* copy = ucol_clone(mColl, &status);
    // The strength is set on the clone before either member changes, so a failure only costs the
    // clone.
    if (U_SUCCESS(status) && copy) ucol_setAttribute(copy, UCOL_STRENGTH, value, &status);
    if (U_FAILURE(status) || !copy) {
        if (copy) ucol_close(copy);
        return false;
    }
    mSpare = mColl;
    mColl = copy;
    return true;
}

int Collator_ICU::compare(char16_t const* a, int aLen, char16_t const* b, int bLen,
                          int& err) const {
    err = U_ZERO_ERROR;
    if (!mColl) {
        err = U_INVALID_STATE_ERROR;
        return 0;
    }
    return ucol_strcoll(mColl, a, aLen, b, bLen);
}

bool Collator_ICU::SortKeyPrefix(char16_t const* text, int length, std::uint64_t& prefix) const {
    if (!mColl || (!text && length != 0)) return false;
    // Only the first bytes of the key are made: ICU's partial sort keys
    // order as its comparison does, and hold no zero byte, so a key that
    // ends early orders before any it starts.
    UCharIterator it;
    uiter_setString(&it, text ? text : u"", length);
    std::uint32_t state[2] = {0, 0};
    std::uint8_t key[8];
    UErrorCode status = U_ZERO_ERROR;
    std::int32_t n = ucol_nextSortKeyPart(mColl, &it, state, key, 8, &status);
    if (U_FAILURE(status) || n < 0) return false;
    prefix = 0;
    // The first key byte lands in the highest place and missing bytes count as zero: the two bytes
    // 2A 45 give 0x2A45000000000000, below the 0x2A45010000000000 of a key 2A 45 01. Unequal
    // prefixes thus order the texts; equal ones leave the order open, since the keys may differ
    // after eight bytes.
    for (std::int32_t i = 0; i < 8; ++i) prefix = prefix << 8 | (i < n ? key[i] : 0);
    return true;
}

char16_t const* Collator_ICU::strstr(char16_t const* text, int textLen, char16_t const* pattern,
                                     int patternLen, int& err) const {
    err = U_ZERO_ERROR;
    if (!mColl || !text || !pattern) return nullptr;
    UStringSearch* search = nullptr;
    {
        IcuStatus status(err);
        search =
            usearch_openFromCollator(pattern, patternLen, text, textLen, mColl, nullptr, status);
    }
    // ICU's warnings are negative codes, so only values above U_ZERO_ERROR count as failures.
    if (err > U_ZERO_ERROR || !search) {
        if (search) usearch_close(search);
        return nullptr;
    }
    int pos;
    {
        IcuStatus status(err);
        pos = usearch_first(search, status);
    }
    usearch_close(search);
    // USEARCH_DONE means no match and must be caught before pos is used as an offset into text.
    if (err > U_ZERO_ERROR || pos == USEARCH_DONE) return nullptr;
    return text + pos;
}

bool Collator_ICU::get_IsEqual(I_Collator* other) {
    if (!other || other == this) return other == this;
    UCollator* theirs = other->get_Imp();
    // This also makes two collators equal when neither has an ICU collator; the next line then
    // handles just one of them missing.
    if (theirs == mColl) return true;
    if (!mColl || !theirs) return false;

    int err = U_ZERO_ERROR;
    for (int a = UCOL_FRENCH_COLLATION; a <= UCOL_NUMERIC_COLLATION; ++a) {
        auto attr = static_cast<UColAttribute>(a);
        if (getAttribute(attr, err) != other->getAttribute(attr, err)) return false;
        if (err > U_ZERO_ERROR) return false;
    }

    int32_t len1 = 0, len2 = 0;
    char16_t const* rules1 = ucol_getRules(mColl, &len1);
    char16_t const* rules2 = ucol_getRules(theirs, &len2);
    if (len1 != len2) return false;
    // Two collators without tailoring rules are equal here, their attributes having matched above.
    if (len1 == 0) return true;
    return zu_strncmp(rules1, rules2, len1) == 0;
}

}  // namespace orx
