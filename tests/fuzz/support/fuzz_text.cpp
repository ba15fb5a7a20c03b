/*
 * Makes a target's text from the input after its first byte, and copies text to the heap without a
 * terminating null.
 */
#include "fuzz/support/fuzz_text.h"

#include <cstring>

namespace orx::fuzz {

std::string TextOrSplice(std::uint8_t const* data, std::size_t size, bool splice, char const* const* words,
                         std::size_t count) {
    std::string text;
    if (size == 0) return text;
    if (!splice) return std::string(reinterpret_cast<char const*>(data) + 1, size - 1);
    for (std::size_t i = 1; i < size; ++i) {
        if (i > 1) text += ' ';
        // With 10 words, byte 23 picks word 3; count must not be zero.
        text += words[data[i] % count];
    }
    return text;
}

ExactCopy::ExactCopy(std::string const& text) : mChars(new char[text.size() ? text.size() : 1]), mSize(text.size()) {
    std::memcpy(mChars.get(), text.data(), text.size());
}

}  // namespace orx::fuzz
