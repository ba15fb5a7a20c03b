// RegEx: a compiled ICU regular expression, used by the REGEX predicate,
// the regular-expression search of a field, REGEX_REPLACE and key-value
// lookups by pattern. Syntax, matching and replacement rules are ICU's.
//
// One object is used by one thread at a time: it holds the matcher state of
// the last text. The text is not copied and is only read during the call.
#pragma once

#include <cstdint>

#include <unicode/uregex.h>

namespace orx {

class String;

// Flags handed to the compiler; the values are ICU's.
enum ERegexFlags : std::uint32_t {
    kRegexNone = 0,
    kRegexUnixLines = UREGEX_UNIX_LINES,
    kRegexCaseInsensitive = UREGEX_CASE_INSENSITIVE,
    kRegexComments = UREGEX_COMMENTS,
    kRegexMultiline = UREGEX_MULTILINE,
    kRegexLiteral = UREGEX_LITERAL,
    kRegexDotAll = UREGEX_DOTALL,
    kRegexCanonEq = UREGEX_CANON_EQ,
    kRegexUWord = UREGEX_UWORD,
    kRegexErrorOnUnknownEscapes = UREGEX_ERROR_ON_UNKNOWN_ESCAPES,
};

class RegEx {
public:
    RegEx() = default;
    ~RegEx();
    // A copy starts with no pattern and compiles its own.
    RegEx(RegEx const&) noexcept {}
    RegEx& operator=(RegEx const& other) noexcept;

    // Compiles the pattern in place of the previous one. False when ICU
    // rejects it; the object then has no pattern.
    bool put_Pattern(String const& pattern, ERegexFlags flags = kRegexNone);
    bool get_HasPattern() const noexcept { return mRegex != nullptr; }
    // Bounds each match of the compiled pattern to about `steps` steps of
    // ICU's engine (0: no bound), so a pattern that backtracks without end
    // fails instead of running on; a new pattern starts without a bound.
    void put_TimeLimit(int steps);
    // The bound for one match over a text of `length` units: enough for a
    // scan of the whole text, a bound for patterns that backtrack without end.
    void put_TimeLimitFor(std::int64_t length);
    // The same, for callers that report a bad pattern: refuses it with
    // zsql::xDataSQLError 0x22023, naming the pattern, ICU's reason and the
    // place where compiling stopped.
    void Compile(String const& pattern, ERegexFlags flags = kRegexNone);

    // Whether the pattern matches anywhere in the text (a search, not a
    // whole-text match). False without a pattern. A match that runs into
    // the bound of steps (or the engine's stack) has no answer: xMethodError
    // kErrRegexStepLimit, naming the pattern; so do ReplaceAll and
    // ReplacedLength.
    bool Is_Match(String const& text);

    // Replaces every match in the text. A growing result takes the whole
    // output; a fixed-length one keeps its length, takes as much of the
    // output as fits and a zero after a shorter one. Without a pattern a
    // growing result is emptied and a fixed-length one is left alone.
    void ReplaceAll(String const& text, String const& replacement, String& result,
                    bool fixedLength);
    // The length ReplaceAll's whole output would have, without making it;
    // -1 without a pattern or when ICU refuses.
    int ReplacedLength(String const& text, String const& replacement);

private:
    void Close() noexcept;
    bool SetText(String const& text);
    // Throws when the engine's status says a bound ended the match.
    void CheckBound(UErrorCode status) const;

    URegularExpression* mRegex = nullptr;
};

}  // namespace orx
