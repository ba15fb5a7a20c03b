/*
 * Turns a pattern into a tree of text generators, one UTF-8 byte at a time. The current state
 * picks the handler for each byte; mStates remembers what to return to, and mBuffer gathers
 * characters until a syntax character flushes them as a generator. Finished generators collect on
 * mLevels, where the end marker folds them into one root. A failure sets mFailed, which stops the
 * parse with a null result.
 */
#include "kernel/text/regex_parser.h"

#include <limits>

namespace orx {

smart_ptr<I_Generator> RegexParser::parseExpression(String const& pattern) {
    RegexParser parser;
    return parser.parseRegex(pattern);
}

// Levels come in pairs: the lower one holds the finished alternatives, the upper one the series
// being built. This first pair belongs to the pattern itself, and each open group adds another, so
// the bar can rely on a level below the last.
RegexParser::RegexParser() { mLevels.resize(2); }

smart_ptr<I_Generator> RegexParser::parseRegex(String const& pattern) {
    std::string const text = pattern.toUtf8();
    for (char ch : text) {
        processCharAndTellIfShouldRerun(static_cast<signed char>(ch));
        if (mFailed) return nullptr;
    }
    // A trailing "\" would take the end itself as the escaped character.
    if (mState == kEscaped) Fail("Pattern ends with an unfinished escape");
    else processCharAndTellIfShouldRerun(kEnd);
    if (mFailed) return nullptr;

    if (mState != kDefault) mMessages.push_back(String("Finished parsing in an unexpected state"));
    else if (!mStates.empty()) Fail("Pattern ends inside a group");
    if (mFailed || mLevels.empty() || mLevels.back().empty()) return nullptr;

    // After a regular end the level holds just the finished root; an empty pattern gives one too,
    // made over an empty series.
    smart_ptr<I_Generator> root = mLevels.back().back();
    if (root->get_MaxLenth() > kMaxGeneratedLength) return nullptr;
    return root;
}

int RegexParser::processCharAndTellIfShouldRerun(int c) {
    switch (mState) {
        case kDefault: processCharInDefaultState(c); break;
        case kCharClass: processCharInCharAlternativeState(c); break;
        case kBounds: processCharInRepetitionsSpecsState(c); break;
        // The character joins the buffer whatever it means elsewhere, and the interrupted state
        // goes on: a\(b stays one text, a(b.
        case kEscaped:
            mBuffer += static_cast<char>(c);
            PopState();
            break;
        default: break;
    }
    return 0;
}

void RegexParser::Fail(char const* why) {
    mFailed = true;
    mMessages.push_back(String(why));
}

void RegexParser::PushState(State next) {
    mStates.push_back(mState);
    mState = next;
}

void RegexParser::PopState() {
    if (mStates.empty()) {
        mState = kDefault;
        return;
    }
    mState = mStates.back();
    mStates.pop_back();
}

void RegexParser::Append(smart_ptr<I_Generator> g) {
    if (g->get_Depth() > kMaxDepth) return Fail("Pattern nests too deeply");
    mLevels.back().push_back(std::move(g));
}

void RegexParser::FlushAsText() {
    if (mBuffer.empty()) return;
    Append(smart_ptr<I_Generator>(new ConstGenerator(mBuffer)));
    mBuffer.clear();
}

void RegexParser::FlushAsClass() {
    if (mBuffer.empty()) return;
    Append(smart_ptr<I_Generator>(new CharAlternativeGenerator(mBuffer)));
    mBuffer.clear();
}

// Folds the top pair of levels into one generator: the series becomes the last alternative, then
// the alternatives become one item of the enclosing series. For x(a|b), a was filed at the bar, b
// is filed here, and the group lands after x.
void RegexParser::CloseGroup() {
    GeneratorList series = std::move(mLevels.back());
    mLevels.pop_back();
    Append(smart_ptr<I_Generator>(new SeriesOfGeneratorsGenerator(std::move(series))));
    // The levels are left half folded, which does no harm because parseRegex stops at mFailed
    // before reading them.
    if (mFailed) return;
    GeneratorList alternatives = std::move(mLevels.back());
    mLevels.pop_back();
    Append(smart_ptr<I_Generator>(new AlternativeOfGeneratorsGenerator(std::move(alternatives))));
}

void RegexParser::processCharInDefaultState(int c) {
    switch (c) {
        case '(':
            FlushAsText();
            // In this state the number of saved states equals the number of open groups.
            if (mStates.size() >= kMaxDepth) return Fail("Pattern nests too deeply");
            PushState(kDefault);
            mLevels.emplace_back();
            mLevels.emplace_back();
            break;
        case ')':
            // In the default state only groups have pushed a state.
            if (mStates.empty()) return Fail("Closing parenthesis without a group");
            FlushAsText();
            CloseGroup();
            PopState();
            break;
        case '[':
            FlushAsText();
            PushState(kCharClass);
            break;
        case '\\': PushState(kEscaped); break;
        case '{':
            FlushAsText();
            PushState(kBounds);
            break;
        case '|': {
            FlushAsText();
            GeneratorList series = std::move(mLevels.back());
            mLevels.back().clear();
            // The finished branch goes to the alternatives level just below, and the emptied
            // series level collects the next branch.
            mLevels[mLevels.size() - 2].push_back(
                smart_ptr<I_Generator>(new SeriesOfGeneratorsGenerator(std::move(series))));
            break;
        }
        case kEnd: {
            FlushAsText();
            // Closes the innermost group; the pattern's own level when every
            // group was closed (an open one is refused afterwards).
            GeneratorList series = std::move(mLevels.back());
            mLevels.pop_back();
            mLevels.back().push_back(smart_ptr<I_Generator>(new SeriesOfGeneratorsGenerator(std::move(series))));
            GeneratorList alternatives = std::move(mLevels.back());
            // A moved-from vector has no guaranteed content, so it is cleared before it takes the
            // root.
            mLevels.back().clear();
            Append(smart_ptr<I_Generator>(new AlternativeOfGeneratorsGenerator(std::move(alternatives))));
            break;
        }
        default: mBuffer += static_cast<char>(c); break;
    }
}

void RegexParser::processCharInCharAlternativeState(int c) {
    switch (c) {
        case '-': mRangePending = true; break;
        case '\\': PushState(kEscaped); break;
        case ']':
            // A minus sign just before "]" opens no range.
            mRangePending = false;
            PopState();
            FlushAsClass();
            break;
        case kEnd: FlushAsClass(); break;
        default:
            if (!mRangePending) {
                mBuffer += static_cast<char>(c);
                break;
            }
            mRangePending = false;
            int const from = mBuffer.empty() ? 0 : static_cast<signed char>(mBuffer.back());
            // The lower end is already in the buffer, so a-d adds b, c and d. A reversed range
            // such as d-a adds nothing and leaves d.
            for (int ch = from + 1; ch <= c; ++ch) mBuffer += static_cast<char>(ch);
            break;
    }
}

void RegexParser::processCharInRepetitionsSpecsState(int c) {
    if (c >= '0' && c <= '9') {
        mBuffer += static_cast<char>(c);
        return;
    }
    // Bounds saturate: the total length check refuses what they would make.
    std::int64_t n = 0;
    // Capping after each digit also keeps the arithmetic far inside 64 bits. No digits give 0, so
    // {,3} means 0 to 3.
    for (char d : mBuffer) {
        n = n * 10 + (d - '0');
        if (n > std::numeric_limits<std::int32_t>::max()) n = std::numeric_limits<std::int32_t>::max();
    }
    mBuffer.clear();
    mBounds.push_back(static_cast<std::int32_t>(n));
    // Any character other than a digit ends a number, but only the closing brace completes the
    // bound.
    if (c != '}') return;

    // A single number serves as both ends: {3} means exactly three.
    if (mBounds.size() == 1) mBounds.push_back(mBounds.front());
    std::int32_t const min = mBounds[0], max = mBounds[1];
    mBounds.clear();
    PopState();
    GeneratorList& series = mLevels.back();
    if (series.empty()) return Fail("Repetition bound with nothing to repeat");
    if (max < min) return Fail("Repetition bound with max below min");
    // The bound takes the last item of the series; for plain text that is the whole run flushed at
    // the opening brace.
    smart_ptr<I_Generator> child = series.back();
    series.pop_back();
    auto* repeated = new RepetitionsGenerator(min, max, std::move(child));
    smart_ptr<I_Generator> g(repeated);
    // Refused at once: a later bound could multiply the length further.
    if (g->get_MaxLenth() > kMaxGeneratedLength) return Fail("Pattern makes too long a text");
    Append(std::move(g));
}

}  // namespace orx
