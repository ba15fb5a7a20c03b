/*
 * Keeps text as UTF-16 in mText while raw byte transfers speak UTF-8. Output is added at the end
 * of the text; mPosition belongs to input alone and counts UTF-16 units, not bytes. Raw bytes pass
 * through DoPut, which holds back a character cut off at the end of a write in mPendingUtf8 until
 * the next raw write completes it or Flush decodes it as it stands. Held bytes are invisible to
 * reads, Seek and the text's length until then. Numbers are read back by collecting their
 * characters with TakeNumber and converting them with the C library.
 */
#include "zshared/streams/string_stream.h"

#include <cstdlib>
#include <cstring>

namespace orx {

namespace {

// Numbers longer than this are not numbers a stream ever wrote.
constexpr std::size_t kMaxNumberChars = 64;

bool IsSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }

// The length of the trailing bytes that begin a UTF-8 character still
// missing its continuation bytes; 0 when the text ends on a whole character.
std::size_t IncompleteTail(std::uint8_t const* bytes, std::size_t n) {
    // Steps back over at most three continuation bytes (10xxxxxx) to find the lead byte, as no
    // UTF-8 character has more.
    std::size_t back = 0;
    while (back < 3 && back < n && (bytes[n - 1 - back] & 0xC0) == 0x80) ++back;
    // Nothing but continuation bytes: there is no lead to wait for, so they count as whole.
    if (back == n) return 0;
    std::uint8_t lead = bytes[n - 1 - back];
    std::size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    // For E2 82, back is 1 and the lead E2 needs 3 bytes; 3 > 2, so both bytes are held. With AC
    // added, back is 2, 3 > 3 fails and nothing is held.
    return need > back + 1 ? back + 1 : 0;
}

// UTF-8 form of the character at text[i]; sets `used` to its unit count.
std::size_t EncodeUtf8(char16_t const* text, int i, int length, std::uint8_t out[4], int& used) {
    std::uint32_t c = text[i];
    used = 1;
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
        // Each surrogate carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
        // 0x1F600.
        c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
        used = 2;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
        c = 0xFFFD;  // a lone surrogate has no UTF-8 form
    }
    if (c < 0x80) {
        out[0] = static_cast<std::uint8_t>(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = static_cast<std::uint8_t>(0xC0 | (c >> 6));
        out[1] = static_cast<std::uint8_t>(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        out[0] = static_cast<std::uint8_t>(0xE0 | (c >> 12));
        out[1] = static_cast<std::uint8_t>(0x80 | ((c >> 6) & 0x3F));
        out[2] = static_cast<std::uint8_t>(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = static_cast<std::uint8_t>(0xF0 | (c >> 18));
    out[1] = static_cast<std::uint8_t>(0x80 | ((c >> 12) & 0x3F));
    out[2] = static_cast<std::uint8_t>(0x80 | ((c >> 6) & 0x3F));
    out[3] = static_cast<std::uint8_t>(0x80 | (c & 0x3F));
    return 4;
}

}  // namespace

void String_Stream::Flush() {
    if (mPendingUtf8.empty()) return;
    // No more bytes are awaited here, so the held ones are decoded even though their character is
    // incomplete.
    mText << String(mPendingUtf8.data(), static_cast<int>(mPendingUtf8.size()), "UTF-8");
    mPendingUtf8.clear();
}

void String_Stream::Clear() {
    mText = String();
    mPosition = 0;
    // Held bytes must go as well, or they would be joined to the first raw write after the clear.
    // The indent level is kept.
    mPendingUtf8.clear();
    mLastError = 0;
    mLastCount = 0;
}

std::uint64_t String_Stream::Seek(std::uint64_t offset, ESeekMode mode) {
    std::uint64_t size = static_cast<std::uint64_t>(mText.length());
    std::uint64_t target = SeekTarget(static_cast<std::uint64_t>(mPosition), size, offset, mode);
    // Only text already decoded can be reached; bytes still held are not part of the size.
    if (target == kSeekFailed || target > size) return kSeekFailed;
    mPosition = static_cast<int>(target);
    return target;
}

// ---- output ------------------------------------------------------------------

void String_Stream::put(std::uint8_t const* bytes, std::uint32_t n) {
    mLastCount = (bytes == nullptr || n == 0) ? 0 : DoPut(bytes, n);
}

// The source drives the copy, as it knows in which form it holds its content; it calls back into
// this stream's put.
void String_Stream::put(I_IStream& source) { source.get(*this); }

void String_Stream::put(char16_t const* text, int n) {
    if (text == nullptr || n == 0) return;
    mText.append(text, n);
}

void String_Stream::put(char const* text, int n) {
    if (text == nullptr) return;
    std::size_t len = n < 0 ? std::strlen(text) : static_cast<std::size_t>(n);
    // A chunk may end inside a character; DoPut holds the first part and joins it to the next
    // chunk.
    PutInChunks(*this, reinterpret_cast<std::uint8_t const*>(text), len);
}

void String_Stream::WriteIndent() {
    for (std::uint32_t i = 0; i < mIndent; ++i) mText << u'\t';
}

std::uint32_t String_Stream::DoPut(std::uint8_t const* bytes, std::uint32_t n) {
    std::string joined;
    if (!mPendingUtf8.empty()) {
        // The swap also empties mPendingUtf8, so the held bytes are used once and stand before the
        // new ones.
        joined.swap(mPendingUtf8);
        joined.append(reinterpret_cast<char const*>(bytes), n);
    } else {
        joined.assign(reinterpret_cast<char const*>(bytes), n);
    }
    auto const* data = reinterpret_cast<std::uint8_t const*>(joined.data());
    std::size_t tail = IncompleteTail(data, joined.size());
    std::size_t whole = joined.size() - tail;
    if (whole > 0) mText << String(joined.data(), static_cast<int>(whole), "UTF-8");
    // At most three bytes are kept. When the text ends on a whole character, tail is 0 and this
    // leaves the pending bytes empty.
    mPendingUtf8.assign(joined, whole, tail);
    // Held bytes count as written, so the caller does not send them again.
    return n;
}

// ---- input -------------------------------------------------------------------

std::uint32_t String_Stream::get(std::uint8_t* bytes, std::uint32_t n) {
    if (bytes == nullptr || n == 0) {
        mLastCount = 0;
        return 0;
    }
    std::uint32_t got = DoGet(bytes, n);
    mLastCount = got;
    // A short count alone is no end of input: with a three-byte character next and n of 2, the
    // read answers 0 and sets no error. A buffer of four bytes or more fits any character.
    if (mPosition >= mText.length() && got < n) mLastError = kStreamErrorEndOfInput;
    return got;
}

// Whole UTF-8 characters only: one that does not fit waits for the next call.
std::uint32_t String_Stream::DoGet(std::uint8_t* bytes, std::uint32_t n) {
    char16_t const* text = mText.c_str();
    int length = mText.length();
    std::uint32_t done = 0;
    while (mPosition < length) {
        std::uint8_t encoded[4];
        int used = 0;
        std::size_t size = EncodeUtf8(text, mPosition, length, encoded, used);
        if (done + size > n) break;
        std::memcpy(bytes + done, encoded, size);
        done += static_cast<std::uint32_t>(size);
        // Moves by UTF-16 units, two for a surrogate pair, while done counts UTF-8 bytes.
        mPosition += used;
    }
    return done;
}

void String_Stream::get(I_OStream& target) {
    int length = mText.length();
    // Hands over the UTF-16 units directly, with no detour through UTF-8. Draining an already
    // finished stream sets no error.
    if (mPosition < length) target.put(mText.c_str() + mPosition, length - mPosition);
    mPosition = length;
}

void String_Stream::get(char& v) {
    if (mPosition >= mText.length()) {
        mLastError = kStreamErrorEndOfInput;
        v = 0;
        return;
    }
    // Takes one UTF-16 unit, not one byte of the UTF-8 form that the raw get delivers.
    v = static_cast<char>(mText.c_str()[mPosition++]);
}

void String_Stream::get(char16_t* text, int n) {
    if (text == nullptr || n <= 0) return;
    int left = mText.length() - mPosition;
    int count = n < left ? n : left;
    if (count > 0) std::memcpy(text, mText.c_str() + mPosition, count * sizeof(char16_t));
    mPosition += count;
    // Asked for 5 units with 3 left, the call copies 3, zeroes 2 and reports the end of input. No
    // terminator is added when all n are found.
    if (count < n) {
        std::memset(text + count, 0, (n - count) * sizeof(char16_t));
        mLastError = kStreamErrorEndOfInput;
    }
}

std::string String_Stream::TakeNumber(bool allowFraction) {
    char16_t const* text = mText.c_str();
    int length = mText.length();
    while (mPosition < length && IsSpace(text[mPosition])) ++mPosition;
    std::string number;
    while (mPosition < length && number.size() < kMaxNumberChars) {
        char16_t c = text[mPosition];
        // A sign is taken only at the start or right after an exponent mark, so "12-3" reads as 12
        // and then -3, while "1e-5" stays one number when fractions are allowed.
        bool sign = (c == u'-' || c == u'+') &&
                    (number.empty() || (allowFraction && (number.back() == 'e' || number.back() == 'E')));
        bool digit = c >= u'0' && c <= u'9';
        bool fraction = allowFraction && (c == u'.' || c == u'e' || c == u'E');
        // The character that ends the number is not consumed; the next read starts at it.
        if (!sign && !digit && !fraction) break;
        number.push_back(static_cast<char>(c));
        ++mPosition;
    }
    // Text that is no number, such as "abc", gives an empty result without an error and stays
    // unread; the callers then answer 0.
    if (number.empty() && mPosition >= length) mLastError = kStreamErrorEndOfInput;
    return number;
}

// A value out of range is clamped by strtoll to the nearest limit of long long.
long long String_Stream::ReadSigned() { return std::strtoll(TakeNumber(false).c_str(), nullptr, 10); }

unsigned long long String_Stream::ReadUnsigned() {
    std::string number = TakeNumber(false);
    // strtoull would wrap a negative text around; a count is never negative.
    if (!number.empty() && number[0] == '-') return 0;
    return std::strtoull(number.c_str(), nullptr, 10);
}

double String_Stream::ReadDouble() { return std::strtod(TakeNumber(true).c_str(), nullptr); }

}  // namespace orx
