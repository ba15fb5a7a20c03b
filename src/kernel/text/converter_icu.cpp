/*
 * Opens one ICU converter in the constructor and passes conversions through to it. When opening
 * fails, mConv stays null and later calls test for that before touching ICU. Error codes travel
 * through IcuStatus, which starts from the caller's value and writes the outcome back on return.
 */
#include "kernel/text/converter_icu.h"

#include <unicode/uloc.h>

#include "kernel/text/icu_status.h"
#include "kernel/logs/logs.h"
#include "zshared/strings/string.h"

namespace orx {

Converter_ICU::Converter_ICU() { Open(nullptr); }

Converter_ICU::Converter_ICU(char const* name) { Open(name && *name ? name : nullptr); }

Converter_ICU::~Converter_ICU() {
    if (mConv) ucnv_close(mConv);
}

void Converter_ICU::Open(char const* name) {
    UErrorCode status = U_ZERO_ERROR;
    mConv = ucnv_open(name, &status);
    // The name stands for several converters; ICU took one of them.
    if (status == U_AMBIGUOUS_ALIAS_WARNING)
        LogWarning("ICU ambiguous alias warning for encoding: ", name);
    // Warnings are negative codes and not failures, so a converter opened under an ambiguous alias
    // is kept.
    if (U_FAILURE(status)) {
        if (mConv) ucnv_close(mConv);
        mConv = nullptr;
    }
    // Only the UTF-16 forms use two bytes for every unit.
    int type = getType();
    // A failed open has type -1, so the flag is true then too.
    mSingleByte =
        !(type == UCNV_UTF16_BigEndian || type == UCNV_UTF16_LittleEndian || type == UCNV_UTF16);
}

String Converter_ICU::get_Encoding() {
    if (!mConv) return String();
    constexpr int kCapacity = 64;
    char16_t buf[kCapacity];
    UErrorCode status = U_ZERO_ERROR;
    int len = ucnv_getDisplayName(mConv, uloc_getDefault(), buf, kCapacity, &status);
    // A name of exactly 64 units is usable without a terminator, as its length is passed on; a
    // longer one overflows and gives an empty string.
    if (U_FAILURE(status) || len < 0 || len > kCapacity) return String();
    return String(buf, len);
}

int Converter_ICU::getType() const { return mConv ? static_cast<int>(ucnv_getType(mConv)) : -1; }

int Converter_ICU::getMaxCharSize() const { return mConv ? ucnv_getMaxCharSize(mConv) : 0; }

int Converter_ICU::fromUChars(char* dest, int capacity, char16_t const* src, int srcLen,
                              int* err) const {
    // ICU does nothing when the incoming code is already a failure, so callers must reset it
    // between conversions.
    IcuStatus status(err);
    if (!mConv) {
        *status = U_INVALID_STATE_ERROR;
        return 0;
    }
    return ucnv_fromUChars(mConv, dest, capacity, src, srcLen, status);
}

int Converter_ICU::toUChars(char16_t* dest, int capacity, char const* src, int srcLen,
                            int* err) const {
    IcuStatus status(err);
    if (!mConv) {
        *status = U_INVALID_STATE_ERROR;
        return 0;
    }
    return ucnv_toUChars(mConv, dest, capacity, src, srcLen, status);
}

// Converts piece by piece: ICU advances *target and *source and keeps an unfinished character in
// mConv for the next call. The one-shot toUChars resets that state, so it must not come between
// pieces; flush marks the last one.
void Converter_ICU::toUChars(char16_t** target, char16_t const* targetLimit, char const** source,
                             char const* sourceLimit, bool flush, int* err) const {
    IcuStatus status(err);
    if (!mConv) {
        *status = U_INVALID_STATE_ERROR;
        return;
    }
    ucnv_toUnicode(mConv, target, targetLimit, source, sourceLimit, nullptr, flush, status);
}

}  // namespace orx
