// How the SQL targets read their input: the bytes after the first as the
// text itself, or as a splice of words, one a byte (word i % count), so
// that the fuzzer reaches sequences of statements and clauses a byte-level
// mutation rarely makes; and the text as an exact copy, so that a read past
// its end is a sanitizer report.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace orx::fuzz {

std::string TextOrSplice(std::uint8_t const* data, std::size_t size, bool splice, char const* const* words,
                         std::size_t count);

class ExactCopy {
public:
    explicit ExactCopy(std::string const& text);
    char const* begin() const { return mChars.get(); }
    char const* end() const { return mChars.get() + mSize; }

private:
    std::unique_ptr<char[]> mChars;
    std::size_t mSize;
};

}  // namespace orx::fuzz
