// StringTokenizer: a text split at every occurrence of a delimiter (one or
// more units, compared exactly) into the start and length of each item.
// An empty text gives one empty item, adjacent delimiters an empty item
// between them, a trailing delimiter a last empty item; items are not
// trimmed. An empty delimiter splits nothing: the whole text is one item.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "zshared/strings/string.h"

namespace orx {

struct StringPosition {
    std::uint32_t start = 0;   // in UTF-16 units, from 0
    std::uint32_t length = 0;  // 0 for an empty item
};

class StringTokenizer {
public:
    // Takes the text. With allItems false the split stops after `wanted`
    // items (-1: all).
    StringTokenizer(String delimiter, std::unique_ptr<String> text, bool allItems, std::int32_t wanted);

    // Appends the items to positions; sets tooFew (never clears it) when
    // more items were wanted than the text has.
    void GetListOfTokens(std::vector<StringPosition>& positions, bool& tooFew) const;

    String const& get_Text() const { return *mText; }

private:
    String mDelimiter;
    std::unique_ptr<String> mText;
    bool mAllItems;
    std::int32_t mWanted;
};

}  // namespace orx
