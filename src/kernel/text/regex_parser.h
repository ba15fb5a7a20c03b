// RegexParser: turns a RAND_REGEXP pattern into a tree of random-string
// generators. The dialect is small and its own: literal text, groups with
// alternatives "(a|b)", character classes with ranges "[a-z]", repetition
// bounds "{n}" or "{min,max}" that repeat the whole generator before them (a
// literal run is one generator), and backslash escapes. Every other
// character, "*", "+", "?" and "." among them, is literal text.
//
// Patterns come from SQL text, so a malformed one (an unmatched ")", a bound
// with nothing before it or with max below min, a trailing "\", an unclosed
// group, nothing made before the pattern ends inside a class or a bound)
// gives a null tree, and so does one that could write more than
// kMaxGeneratedLength characters or nests deeper than kMaxDepth.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "kernel/text/string_generators.h"
#include "zshared/strings/string.h"

namespace orx {

class RegexParser {
public:
    static constexpr std::uint32_t kMaxGeneratedLength = 1u << 20;
    static constexpr std::uint32_t kMaxDepth = 200;

    // The tree of the pattern, or null when the pattern is refused.
    static smart_ptr<I_Generator> parseExpression(String const& pattern);

    RegexParser();
    // Parses the pattern's 8-bit form; the root of its tree, or null.
    smart_ptr<I_Generator> parseRegex(String const& pattern);
    std::vector<String> const& get_Messages() const { return mMessages; }

private:
    enum State : std::uint32_t { kDefault = 0, kCharClass = 1, kBounds = 2, kEscaped = 3 };
    static constexpr int kEnd = -1;

    int processCharAndTellIfShouldRerun(int c);
    void processCharInDefaultState(int c);
    void processCharInCharAlternativeState(int c);
    void processCharInRepetitionsSpecsState(int c);

    void PushState(State next);
    void PopState();
    void FlushAsText();
    void FlushAsClass();
    void Append(smart_ptr<I_Generator> g);
    // Closes the innermost group into its enclosing series.
    void CloseGroup();
    void Fail(char const* why);

    std::deque<std::uint32_t> mStates;
    std::uint32_t mState = kDefault;
    // Per open group: its alternatives, then its current series on top.
    std::vector<GeneratorList> mLevels;
    std::string mBuffer;
    std::vector<std::int32_t> mBounds;
    bool mRangePending = false;
    bool mFailed = false;
    std::vector<String> mMessages;
};

}  // namespace orx
