/*
 * Wraps an ICU word iterator that SetText opens or reuses and that First and Next then walk. ICU
 * keeps a pointer to the text rather than a copy, so the caller's buffer must stay in place until
 * the walk ends or another text is set. The locale is asked for anew at each SetText and compared
 * with the one the iterator was opened for.
 */
#include "kernel/text/break_iterator_icu.h"

#include "zshared/strings/i_locale.h"
#include "zshared/strings/i_localizable.h"

namespace orx {

BreakIterator_ICU::~BreakIterator_ICU() { Close(); }

void BreakIterator_ICU::Close() noexcept {
    if (mIterator) ubrk_close(mIterator);
    mIterator = nullptr;
    mLocaleName.clear();
}

void* BreakIterator_ICU::QueryInterface(unsigned int iid) const {
    static InterfaceEntry const table[] = {{IID_I_BreakIterator, 0}, {0, 0}};
    return InterfaceTableQueryInterface(this, table, iid);
}

std::string BreakIterator_ICU::LocaleName() const {
    I_Locale* locale = mLocalizable ? mLocalizable->get_Locale() : nullptr;
    char const* name = locale ? locale->getName() : nullptr;
    return name ? name : "";
}

void BreakIterator_ICU::SetText(char16_t const* begin, char16_t const* end) {
    static char16_t const kEmpty[] = u"";
    int const length = begin && end > begin ? static_cast<int>(end - begin) : 0;
    // An empty, null or reversed range becomes a real empty string, so ICU gets a valid pointer
    // with length 0.
    char16_t const* text = length ? begin : kEmpty;
    std::string locale = LocaleName();

    UErrorCode status = U_ZERO_ERROR;
    // Opening loads the locale's rules; for the same locale a new text is
    // enough and gives the same boundaries.
    if (mIterator && locale == mLocaleName) {
        ubrk_setText(mIterator, text, length, &status);
        if (U_SUCCESS(status)) return;
        status = U_ZERO_ERROR;
    }
    // The old iterator goes before the new one is opened: if opening fails, mIterator stays null
    // and the walk is empty instead of running over the previous text.
    Close();
    UBreakIterator* it = ubrk_open(UBRK_WORD, locale.c_str(), text, length, &status);
    if (U_FAILURE(status)) {
        if (it) ubrk_close(it);
        return;
    }
    mIterator = it;
    mLocaleName = std::move(locale);
}

int BreakIterator_ICU::First() { return mIterator ? ubrk_first(mIterator) : 0; }

int BreakIterator_ICU::Next() { return mIterator ? ubrk_next(mIterator) : UBRK_DONE; }

smart_ptr<I_BreakIterator> CreateBreakIterator(I_Localizable* localizable) {
    return smart_ptr<I_BreakIterator>(new BreakIterator_ICU(localizable));
}

}  // namespace orx
