// Splitting a text into items.
#include "functions/strings/string_tokenizer.h"

#include <string_view>

namespace orx {

// A null text is replaced by an empty one, so mText can be dereferenced by GetListOfTokens and
// get_Text.
StringTokenizer::StringTokenizer(String delimiter, std::unique_ptr<String> text, bool allItems, std::int32_t wanted)
    : mDelimiter(std::move(delimiter)), mText(text ? std::move(text) : std::make_unique<String>()),
      mAllItems(allItems), mWanted(wanted) {}

void StringTokenizer::GetListOfTokens(std::vector<StringPosition>& positions, bool& tooFew) const {
    std::u16string_view text(mText->c_str(), static_cast<std::size_t>(mText->length()));
    std::u16string_view delimiter(mDelimiter.c_str(), static_cast<std::size_t>(mDelimiter.length()));
    std::size_t from = 0;
    std::int64_t appended = 0;
    for (;;) {
        // An empty delimiter would be found at from itself, and from would never advance, so it is
        // treated as not found.
        std::size_t hit = delimiter.empty() ? std::u16string_view::npos : text.find(delimiter, from);
        std::size_t end = hit == std::u16string_view::npos ? text.size() : hit;
        positions.push_back({static_cast<std::uint32_t>(from), static_cast<std::uint32_t>(end - from)});
        ++appended;
        if (hit == std::u16string_view::npos) break;
        // A wanted of -1 never equals the count, so the split runs to the end. With "a,b,c" and
        // wanted 2 it stops after (0,1) and (2,1).
        if (!mAllItems && appended == mWanted) break;
        from = hit + delimiter.size();
    }
    if (mWanted > static_cast<std::int64_t>(positions.size())) tooFew = true;
}

}  // namespace orx
