// Collator_ICU: compares and searches text with an ICU collator, which it
// owns. Not locked: one thread at a time uses one collator.
//
// A change of strength alone swaps in a copy kept at the other strength
// (made on the first such change): searches that switch to primary
// strength and back for each call would otherwise make ICU rebuild its
// fast tables twice a call. get_Imp() answers the copy while it is in use.
#pragma once

#include "zshared/strings/i_collator.h"

namespace orx {

class Collator_ICU : public I_Collator {
public:
    // Takes ownership of `coll` (may be null when ICU could not open one).
    explicit Collator_ICU(UCollator* coll) : mColl(coll) {}
    ~Collator_ICU() override;
    Collator_ICU(Collator_ICU const&) = delete;
    Collator_ICU& operator=(Collator_ICU const&) = delete;

    UColAttributeValue getAttribute(UColAttribute attr, int& err) const override;
    void setAttribute(UColAttribute attr, UColAttributeValue value, int& err) override;
    int compare(char16_t const* a, int aLen, char16_t const* b, int bLen, int& err) const override;
    char16_t const* strstr(char16_t const* text, int textLen, char16_t const* pattern,
                           int patternLen, int& err) const override;
    bool get_IsEqual(I_Collator* other) override;
    UCollator* get_Imp() const override { return mColl; }
    bool SortKeyPrefix(char16_t const* text, int length, std::uint64_t& prefix) const override;

private:
    // Sets the strength by swapping in mSpare, or by making it; false
    // when ICU could not copy the collator.
    bool SwapStrength(UColAttributeValue value);

    UCollator* mColl;
    // Null, or a copy of mColl that differs from it in strength alone.
    UCollator* mSpare = nullptr;
};

}  // namespace orx
