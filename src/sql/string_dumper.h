// StringDumper: a text built line by line with an indentation level, for
// the XML and JSON renderings of result rows. Its users write
// kTabs[level] before each line and raise and lower the level themselves
// (10 at most).
#pragma once

#include <cstdint>

#include "zshared/strings/string.h"

namespace orx::zsql {

class StringDumper {
public:
    static constexpr std::uint16_t kMaxLevel = 10;
    // Index k: k tab characters.
    static constexpr char const* kTabs[kMaxLevel + 1] = {
        "", "\t", "\t\t", "\t\t\t", "\t\t\t\t", "\t\t\t\t\t", "\t\t\t\t\t\t", "\t\t\t\t\t\t\t",
        "\t\t\t\t\t\t\t\t", "\t\t\t\t\t\t\t\t\t", "\t\t\t\t\t\t\t\t\t\t"};

    virtual ~StringDumper() = default;

    void WriteNewLine() { mText << "\n"; }

    String mText;
    std::uint16_t mLevel = 0;
};

}  // namespace orx::zsql
