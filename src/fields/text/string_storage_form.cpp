/*
 * Turns texts into the bytes a field stores, and back. Reset chooses between plain UTF-16 units
 * and the bytes of a code page, and Encode and Decode follow that choice. Each of the two returns
 * a reference to its own buffer in the object, so a result holds only until the next call of the
 * same method. Neither handles byte order: a caller whose file needs it runs SwapUnits on a copy.
 */
#include "fields/text/string_storage_form.h"

#include <algorithm>
#include <utility>
#include <cstring>

#include "kernel/text/known_converters.h"
#include "zshared/strings/i_converter.h"

namespace orx {
namespace {

// ICU's converter types of UTF-16 in big- and little-endian order.
constexpr int kUtf16BE = 5;
constexpr int kUtf16LE = 6;

// The start of the last whole character at or before `units`.
std::uint32_t CharBoundary(char16_t const* text, std::uint32_t units) {
    // A high surrogate at the end has its other half beyond the cut, so it is left out too:
    // cutting D83D DE00 after 1 unit gives 0 units.
    if (units > 0 && text[units - 1] >= 0xD800 && text[units - 1] <= 0xDBFF) --units;
    return units;
}

}  // namespace

void SwapUnits(char* bytes, std::size_t count) {
    for (std::size_t i = 0; i + 1 < count; i += 2) std::swap(bytes[i], bytes[i + 1]);
}

void StringStorageForm::Reset(I_Converter* converter) {
    int type = converter ? converter->getType() : -1;
    bool utf16 = type == kUtf16BE || type == kUtf16LE;
    std::string name = converter && !utf16 ? CanonicalName(converter) : "";
    // Null and both UTF-16 orders give the empty name, so a change among them does nothing.
    if (name == mEncoding) return;
    mConverter.reset(name.empty() ? nullptr : MakeKnownConverter(name.c_str()));
    mEncoding = name;
    mEightBit = mConverter != nullptr;
}

std::uint32_t StringStorageForm::ItemCapacity(std::uint32_t maxChars) const {
    if (!mEightBit) return 2 * maxChars;
    int perChar = mConverter->getMaxCharSize();
    std::uint64_t bytes = std::uint64_t(maxChars) * static_cast<std::uint32_t>(perChar > 0 ? perChar : 1);
    // For 10 characters of up to 3 bytes this gives 20, not 30; for a single-byte code page, 10.
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(bytes, 2ull * maxChars));
}

std::string const& StringStorageForm::Encode(char16_t const* text, std::uint32_t units, std::uint32_t capacity) {
    if (!mEightBit) {
        std::uint32_t n = CharBoundary(text, std::min(units, capacity / 2));
        mBytes.assign(reinterpret_cast<char const*>(text), 2 * std::size_t(n));
        return mBytes;
    }
    int maxChar = mConverter->getMaxCharSize();
    std::size_t room = std::size_t(units) * static_cast<std::size_t>(maxChar > 0 ? maxChar : 4) + 8;
    mBytes.resize(room);
    for (;;) {
        int err = 0;
        int n = mConverter->fromUChars(mBytes.data(), static_cast<int>(room), text, static_cast<int>(units), &err);
        if (err > 0 || n < 0) n = 0;
        // A failed conversion was set to 0 bytes, so it ends here with an empty result. Past this
        // point n is above capacity, so the division below is never by zero.
        if (static_cast<std::uint32_t>(n) <= capacity || units == 0) {
            mBytes.resize(std::min<std::size_t>(static_cast<std::size_t>(n), capacity));
            return mBytes;
        }
        // Too long for the cell: drop characters from the end until it fits,
        // so no character is ever stored in part.
        std::uint32_t guess = static_cast<std::uint32_t>(std::uint64_t(units) * capacity / static_cast<std::uint32_t>(n));
        // If 100 units gave 150 bytes for a capacity of 60, the next try takes 100 * 60 / 150 =
        // 40. The limit of units - 1 makes each pass shorter, so the loop ends.
        std::uint32_t fewer = CharBoundary(text, std::min(guess, units - 1));
        units = fewer < units ? fewer : units - 1;
    }
}

std::u16string const& StringStorageForm::Decode(char const* bytes, std::uint32_t length) {
    if (!mEightBit) {
        mText.resize(length / 2);
        if (!mText.empty()) std::memcpy(mText.data(), bytes, 2 * mText.size());
        return mText;
    }
    mText.resize(2 * std::size_t(length) + 1);
    int err = 0;
    int n = mConverter->toUChars(mText.data(), static_cast<int>(mText.size()), bytes, static_cast<int>(length), &err);
    if (err > 0 || n < 0) n = 0;
    mText.resize(std::min<std::size_t>(static_cast<std::size_t>(n), mText.size()));
    return mText;
}

}  // namespace orx
