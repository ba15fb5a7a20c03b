// BreakIterator_ICU: word boundaries from ICU's rules for the locale of a
// localizable object, read at each SetText so that a change of the locale
// applies from the next text on.
#pragma once

#include <string>

#include <unicode/ubrk.h>

#include "kernel/text/i_break_iterator.h"
#include "zshared/containers/smart_ptr.h"

namespace orx {

class I_Localizable;

// Owns its ICU iterator. Holds no reference on the localizable object, which
// must outlive it. One thread at a time; only the count is atomic.
class BreakIterator_ICU : public I_BreakIterator {
    ORX_IMPLEMENT_REFCOUNT
public:
    explicit BreakIterator_ICU(I_Localizable* localizable) : mLocalizable(localizable) {}
    ~BreakIterator_ICU() override;

    BreakIterator_ICU(BreakIterator_ICU const&) = delete;
    BreakIterator_ICU& operator=(BreakIterator_ICU const&) = delete;

    void* QueryInterface(unsigned int iid) const override;

    void SetText(char16_t const* begin, char16_t const* end) override;
    // Without a text (none given, or ICU refused it) the walk is empty: 0,
    // then -1.
    int First() override;
    int Next() override;

private:
    std::string LocaleName() const;
    void Close() noexcept;

    I_Localizable* const mLocalizable;
    UBreakIterator* mIterator = nullptr;
    std::string mLocaleName;  // the locale mIterator was opened for
};

// A new word break iterator for the localizable object (null: ICU's default
// locale), without text.
smart_ptr<I_BreakIterator> CreateBreakIterator(I_Localizable* localizable);

}  // namespace orx
