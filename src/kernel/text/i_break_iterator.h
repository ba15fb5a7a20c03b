// I_BreakIterator: the word boundaries of a text by the rules of a
// language, for indexing and sorting text by words.
#pragma once

#include "zshared/system/i_unknown.h"

namespace orx {

inline constexpr unsigned int IID_I_BreakIterator = 251;

class I_BreakIterator : public I_Unknown {
public:
    // The text runs from begin up to end (excluded). It is not copied: it
    // must stay unchanged while the iterator walks it.
    virtual void SetText(char16_t const* begin, char16_t const* end) = 0;
    // The first boundary (0).
    virtual int First() = 0;
    // The next boundary, or -1 after the last.
    virtual int Next() = 0;
};

}  // namespace orx
