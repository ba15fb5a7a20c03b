/*
 * Turns typed put and get calls into raw transfers through DoPut and DoGet. Numbers and flags pass
 * through the byte-level put and get, which record the count moved; a read that gets fewer bytes
 * than asked also sets the end-of-input error. Texts carry neither a length nor a terminator, so
 * the reader must know how many units to ask for.
 */
#include "zshared/streams/binary_stream.h"

#include <cstring>

namespace orx {

namespace {

std::size_t MeasureUnits(char16_t const* text) {
    std::size_t n = 0;
    while (text[n] != 0) ++n;
    return n;
}

}  // namespace

void Binary_Stream::put(std::uint8_t const* bytes, std::uint32_t n) {
    if (bytes == nullptr || n == 0) {
        mLastCount = 0;
        return;
    }
    mLastCount = DoPut(bytes, n);
}

void Binary_Stream::put(I_IStream& source) { source.get(*this); }

void Binary_Stream::put(bool v) {
    std::uint8_t b = v ? 1 : 0;
    put(&b, 1);
}

void Binary_Stream::put(char16_t const* text, int n) {
    if (text == nullptr) return;
    // A negative n means that the text ends at a zero unit, which is not written itself.
    std::size_t units = n < 0 ? MeasureUnits(text) : static_cast<std::size_t>(n);
    PutInChunks(*this, reinterpret_cast<std::uint8_t const*>(text), units * sizeof(char16_t));
}

void Binary_Stream::put(char const* text, int n) {
    if (text == nullptr) return;
    std::size_t len = n < 0 ? std::strlen(text) : static_cast<std::size_t>(n);
    PutInChunks(*this, reinterpret_cast<std::uint8_t const*>(text), len);
}

void Binary_Stream::WriteIndent() {
    for (std::uint32_t i = 0; i < mIndent; ++i) put('\t');
}

std::uint32_t Binary_Stream::get(std::uint8_t* bytes, std::uint32_t n) {
    if (bytes == nullptr || n == 0) {
        mLastCount = 0;
        return 0;
    }
    std::uint32_t got = DoGet(bytes, n);
    mLastCount = got;
    if (got < n) mLastError = kStreamErrorEndOfInput;
    return got;
}

void Binary_Stream::get(I_OStream& target) {
    std::uint8_t buffer[4096];
    for (;;) {
        // DoGet is called directly, so running out of input ends the copy without setting the
        // end-of-input error or changing this stream's last count.
        std::uint32_t got = DoGet(buffer, sizeof buffer);
        if (got == 0) break;
        target.put(buffer, got);
    }
}

void Binary_Stream::get(bool& v) {
    std::uint8_t b = 0;
    v = get(&b, 1) == 1 && b != 0;
}

void Binary_Stream::get(char16_t* text, int n) {
    if (text == nullptr || n <= 0) return;
    std::size_t want = static_cast<std::size_t>(n) * sizeof(char16_t);
    auto* bytes = reinterpret_cast<std::uint8_t*>(text);
    std::size_t done = 0;
    while (done < want) {
        std::uint32_t step = want - done > kChunk ? kChunk : static_cast<std::uint32_t>(want - done);
        std::uint32_t got = get(bytes + done, step);
        done += got;
        if (got < step) break;
    }
    // Units not read whole are cleared, the torn one included.
    done -= done % sizeof(char16_t);
    // Four units want 8 bytes; if 5 arrive, done is rounded down to 4 and the last two units
    // become zero.
    if (done < want) std::memset(bytes + done, 0, want - done);
}

}  // namespace orx
