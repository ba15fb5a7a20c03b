// Reading argument texts.
#include "functions/strings/arg_text.h"

#include <limits>

#include "functions/strings/text_limits.h"

namespace orx {

int ClampLimit(std::int64_t n) {
    constexpr std::int64_t kTop = std::numeric_limits<int>::max() - 1;
    return n < 0 ? 0 : n > kTop ? static_cast<int>(kTop) : static_cast<int>(n);
}

bool ArgText::Read(I_ENode& arg, RecID id, std::int64_t limit) {
    mText.reset();
    constexpr std::int64_t kTop = std::numeric_limits<int>::max() - 1;
    if (limit >= 0 && limit < kInline) {
        char16_t* end = arg.str_val(id, mInline, static_cast<int>(limit) + 1);
        mNull = arg.is_null();
        mData = mInline;
        mSize = mNull || end == nullptr ? 0 : static_cast<int>(end - mInline);
        if (mSize < 0 || mSize > limit) mSize = 0;
        mInline[mSize] = 0;
        return !mNull;
    }
    mText = arg.str_val(id, limit < 0 || limit > kTop ? -1 : static_cast<int>(limit));
    mNull = arg.is_null();
    // A node without a text to give may answer no String: an empty text.
    if (mNull || !mText) {
        mText.reset();
        mData = mInline;
        mInline[0] = 0;
        mSize = 0;
        return !mNull;
    }
    mSize = mText->length();
    if (limit >= 0 && mSize > limit) mSize = static_cast<int>(limit);
    // The String's own buffer, so the text may be worked on in place.
    mData = mText->getBuffer(mText->length());
    return true;
}

bool ArgText::ReadWhole(I_ENode& arg, RecID id) {
    // Only a sure bound picks the inline buffer: a text past it would be cut,
    // and a maximum length asked for the record may run the expression.
    return Read(arg, id, arg.get_TextBound() < kInline ? kInline - 1 : -1);
}

std::unique_ptr<String> MakeResult(char16_t const* text, std::int64_t length, int limit, char const* functionName) {
    if (length < 0) length = 0;
    if (limit >= 0 && length > limit) length = limit;
    CheckTextLength(static_cast<std::uint64_t>(length), functionName);
    return std::make_unique<String>(text, static_cast<int>(length));
}

}  // namespace orx
