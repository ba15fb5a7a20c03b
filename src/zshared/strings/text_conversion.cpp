#include "zshared/strings/text_conversion.h"

#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include <cstring>
#include <limits>
#include <new>

#include "zshared/errors/exception.h"

namespace orx {
namespace {

constexpr std::uint32_t kErrUnsupported = 0x0A000;

bool IsUtf8Name(char const* encoding) {
    // The name as this library spells it is told without ICU's comparison
    // of aliases, which a host's every text would pay.
    if (encoding == nullptr || encoding == kDefaultEncoding || std::strcmp(encoding, kDefaultEncoding) == 0) return true;
    return ucnv_compareNames(encoding, "UTF-8") == 0;
}

// An open ICU converter, closed on scope exit.
class StConverter : noncopyable {
public:
    explicit StConverter(char const* encoding) {
        UErrorCode err = U_ZERO_ERROR;
        mConv = ucnv_open(encoding, &err);
        if (U_FAILURE(err) || mConv == nullptr) {
            mConv = nullptr;
            throw xException(kErrUnsupported, "Encoding ", encoding);
        }
    }
    ~StConverter() {
        if (mConv) ucnv_close(mConv);
    }
    UConverter* get() const { return mConv; }

private:
    UConverter* mConv = nullptr;
};

int CheckedLength(std::size_t n) {
    if (n > static_cast<std::size_t>(std::numeric_limits<int>::max() / 4)) throw std::bad_alloc();
    return static_cast<int>(n);
}

// Runs `convert` (an ICU converter call) into a fresh buffer of `room`
// units, and once more into a buffer of the size it asked for when that was
// short or left no room for the terminating zero. Answers the length, 0 on
// failure; the buffer always ends in a zero.
template <class Ch, class Convert>
int ConvertInto(std::unique_ptr<Ch[]>& buffer, std::size_t room, Convert convert) {
    UErrorCode err = U_ZERO_ERROR;
    buffer.reset(new Ch[room]);
    int32_t out = convert(buffer.get(), static_cast<int32_t>(room), &err);
    if (err == U_BUFFER_OVERFLOW_ERROR || (U_SUCCESS(err) && static_cast<std::size_t>(out) >= room)) {
        err = U_ZERO_ERROR;
        room = static_cast<std::size_t>(out) + 1;
        buffer.reset(new Ch[room]);
        out = convert(buffer.get(), static_cast<int32_t>(room), &err);
    }
    int length = U_FAILURE(err) ? 0 : out;
    buffer[length] = 0;
    return length;
}

}  // namespace

StToUTF16::StToUTF16(char const* text, int n, char const* encoding) {
    if (text == nullptr) return;
    int len = n < 0 ? CheckedLength(std::strlen(text)) : n;
    UErrorCode err = U_ZERO_ERROR;
    if (IsUtf8Name(encoding)) {
        // A UTF-8 text never needs more units than it has bytes.
        mText.reset(new char16_t[static_cast<std::size_t>(len) + 1]);
        int32_t out = 0;
        u_strFromUTF8WithSub(mText.get(), len + 1, &out, text, len, 0xFFFD, nullptr, &err);
        mLength = U_SUCCESS(err) || err == U_STRING_NOT_TERMINATED_WARNING ? out : 0;
        mText[mLength] = 0;
        return;
    }
    StConverter conv(encoding);
    // One byte gives at most two units (a surrogate pair) in every ICU codepage.
    std::size_t room = static_cast<std::size_t>(CheckedLength(static_cast<std::size_t>(len) * 2)) + 1;
    mLength = ConvertInto(mText, room, [&](char16_t* out, int32_t capacity, UErrorCode* err) {
        return ucnv_toUChars(conv.get(), out, capacity, text, len, err);
    });
}

char16_t* StToUTF16::release() noexcept {
    mLength = 0;
    return mText.release();
}

StFromUTF16::StFromUTF16(char16_t const* text, int n, char const* encoding) {
    if (text == nullptr) return;
    int len = n < 0 ? u_strlen(text) : n;
    UErrorCode err = U_ZERO_ERROR;
    if (IsUtf8Name(encoding)) {
        // At most three bytes per unit (a pair takes four bytes for two units).
        std::size_t room = static_cast<std::size_t>(CheckedLength(static_cast<std::size_t>(len) * 3)) + 1;
        mText.reset(new char[room]);
        int32_t out = 0;
        u_strToUTF8WithSub(mText.get(), static_cast<int32_t>(room), &out, text, len, 0xFFFD, nullptr,
                           &err);
        mLength = U_SUCCESS(err) ? out : 0;
        mText[mLength] = 0;
        return;
    }
    StConverter conv(encoding);
    int32_t maxBytes = ucnv_getMaxCharSize(conv.get());
    // Room for stateful encodings' shift sequences as well.
    std::size_t room = static_cast<std::size_t>(
        CheckedLength((static_cast<std::size_t>(len) + 10) * static_cast<std::size_t>(maxBytes)));
    mLength = ConvertInto(mText, room, [&](char* out, int32_t capacity, UErrorCode* err) {
        return ucnv_fromUChars(conv.get(), out, capacity, text, len, err);
    });
}

char* StFromUTF16::release() noexcept {
    mLength = 0;
    return mText.release();
}

char16_t* zu_memset(char16_t* dst, char16_t c, std::size_t n) noexcept {
    for (std::size_t i = 0; i < n; ++i) dst[i] = c;
    return dst;
}

}  // namespace orx
