/*
 * Keeps one compiled ICU expression and runs searches and replacements with it. Each operation
 * binds its text first, runs ICU, then lets CheckBound turn an exhausted step or stack limit into
 * an exception; other ICU failures raise none there. Compiling drops the old expression first. A
 * step limit belongs to the compiled expression, so it has to be set after compiling, and again
 * after each new pattern.
 */
#include "kernel/text/regex.h"

#include <algorithm>
#include <string>

#include "kernel/errors/error_codes.h"
#include "kernel/errors/exceptions.h"
#include "zshared/strings/string.h"

namespace orx {

RegEx::~RegEx() { Close(); }

RegEx& RegEx::operator=(RegEx const& other) noexcept {
    // The other object's pattern is not taken over; assigning an object to itself keeps its
    // pattern.
    if (this != &other) Close();
    return *this;
}

void RegEx::Close() noexcept {
    if (mRegex) uregex_close(mRegex);
    mRegex = nullptr;
}

bool RegEx::put_Pattern(String const& pattern, ERegexFlags flags) {
    Close();
    UErrorCode status = U_ZERO_ERROR;
    URegularExpression* re =
        uregex_open(pattern.c_str(), pattern.length(), flags, nullptr, &status);
    if (U_FAILURE(status)) {
        if (re) uregex_close(re);
        return false;
    }
    mRegex = re;
    return true;
}

void RegEx::Compile(String const& pattern, ERegexFlags flags) {
    // The old expression goes first, so a refused pattern leaves the object without one when this
    // throws.
    Close();
    UErrorCode status = U_ZERO_ERROR;
    UParseError where{};
    URegularExpression* re = uregex_open(pattern.c_str(), pattern.length(), flags, &where, &status);
    if (U_SUCCESS(status)) {
        mRegex = re;
        return;
    }
    if (re) uregex_close(re);
    std::string reason = "regular expression \"" + pattern.toUtf8() + "\": " + u_errorName(status);
    if (where.line > 0 || where.offset > 0)
        reason += " at line " + std::to_string(where.line) + ", position " + std::to_string(where.offset);
    throw zsql::xDataSQLError(kErrInvalidParameterValue, reason.c_str());
}

bool RegEx::SetText(String const& text) {
    if (!mRegex) return false;
    UErrorCode status = U_ZERO_ERROR;
    uregex_setText(mRegex, text.c_str(), text.length(), &status);
    return U_SUCCESS(status);
}

void RegEx::CheckBound(UErrorCode status) const {
    if (status != U_REGEX_TIME_OUT && status != U_REGEX_STACK_OVERFLOW) return;
    UErrorCode patternStatus = U_ZERO_ERROR;
    std::int32_t length = 0;
    UChar const* pattern = uregex_pattern(mRegex, &length, &patternStatus);
    String text = U_SUCCESS(patternStatus) && pattern ? String(pattern, length) : String();
    throw xMethodError(kErrRegexStepLimit, String("regular expression '") << text << "'", String("the steps of one match"));
}

bool RegEx::Is_Match(String const& text) {
    if (!SetText(text)) return false;
    UErrorCode status = U_ZERO_ERROR;
    bool found = uregex_find(mRegex, 0, &status);
    CheckBound(status);
    return U_SUCCESS(status) && found;
}

void RegEx::ReplaceAll(String const& text, String const& replacement, String& result,
                       bool fixedLength) {
    if (!SetText(text)) {
        if (!fixedLength) result.truncate(0);
        return;
    }
    int capacity = result.length();
    if (fixedLength) {
        if (capacity == 0) return;
        char16_t* buffer = result.getBuffer(capacity);
        UErrorCode status = U_ZERO_ERROR;
        int out = uregex_replaceAll(mRegex, replacement.c_str(), replacement.length(), buffer,
                                    capacity, &status);
        // Output that fills the whole capacity leaves no room for the zero and gets none.
        if (out >= 0 && out < capacity) buffer[out] = 0;
        // Released before CheckBound, which may throw, so the string is not left with its buffer
        // still handed out.
        result.releaseBuffer(capacity);
        CheckBound(status);
        return;
    }

    // The output's length is known after one try, so the second fits; the
    // bound on tries only guards against a length ICU does not keep to.
    UErrorCode status = U_ZERO_ERROR;
    int out = 0;
    // With an empty result and 10 units of output, the first try has capacity 0, overflows and
    // reports 10; the second gets 10 units and fits. The missing terminator is then only a
    // warning, so the loop ends.
    for (int tries = 0; tries < 4; ++tries) {
        char16_t* buffer = result.getBuffer(capacity);
        status = U_ZERO_ERROR;
        out = uregex_replaceAll(mRegex, replacement.c_str(), replacement.length(), buffer,
                                capacity, &status);
        if (out < 0) out = 0;
        result.releaseBuffer(capacity);
        CheckBound(status);
        if (status != U_BUFFER_OVERFLOW_ERROR) break;
        if (out > capacity) capacity = out;
    }
    // Also drops what an earlier, longer content left past the output.
    if (out < result.length()) result.truncate(out);
}

void RegEx::put_TimeLimit(int steps) {
    if (!mRegex) return;
    UErrorCode status = U_ZERO_ERROR;
    uregex_setTimeLimit(mRegex, steps, &status);
}

void RegEx::put_TimeLimitFor(std::int64_t length) {
    // A fraction of a second of ICU's engine for a short text; a long one
    // adds a step for every 5000 units.
    constexpr std::int64_t kMatchSteps = 1000;
    // A text of 1,000,000 units gets 1000 + 200 = 1200 steps. The cap keeps the value inside int
    // for huge lengths.
    put_TimeLimit(static_cast<int>(std::min<std::int64_t>(kMatchSteps + length / 5000, 1 << 30)));
}

int RegEx::ReplacedLength(String const& text, String const& replacement) {
    if (!SetText(text)) return -1;
    UErrorCode status = U_ZERO_ERROR;
    // Without a buffer ICU only counts: an output of 10 units comes back as 10 with an overflow
    // error, which is the expected outcome here and is cleared below.
    int out = uregex_replaceAll(mRegex, replacement.c_str(), replacement.length(), nullptr, 0, &status);
    CheckBound(status);
    if (status == U_BUFFER_OVERFLOW_ERROR || status == U_STRING_NOT_TERMINATED_WARNING) status = U_ZERO_ERROR;
    return U_FAILURE(status) || out < 0 ? -1 : out;
}

}  // namespace orx
