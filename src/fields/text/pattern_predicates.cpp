/*
 * Tests values against a LIKE pattern or a regular expression. The LIKE constructor sorts its
 * pattern into a shape once, and both LIKE operators end in Matches_, which compares a plain
 * literal directly or hands the whole pattern to the general matcher.
 */
#include "fields/text/pattern_predicates.h"

#include "kernel/text/like.h"

namespace orx {

Predicate_Field_Like_Value::Predicate_Field_Like_Value(I_Value const& pattern, char16_t escape, I_Collator* collator)
    : mPattern(pattern.get_String(-1)), mEscape(escape), mCollator(collator) {
    Classify_();
}

void Predicate_Field_Like_Value::Classify_() {
    // A collator may equate texts whose units differ, so the literal shapes apply only without
    // one.
    if (mCollator) return;
    std::u16string_view p(mPattern.c_str(), static_cast<std::size_t>(mPattern.length()));
    bool lead = !p.empty() && p.front() == u'%';
    if (lead) p.remove_prefix(1);
    bool trail = !p.empty() && p.back() == u'%';
    if (trail) p.remove_suffix(1);
    // "%", "%%" and the empty pattern leave no literal and stay kGeneral.
    if (p.empty()) return;
    // With escape "!", the pattern "ab!%" has lost its "%" by now, but the "!" still found here
    // keeps it kGeneral, so the escaped "%" is not taken for a wildcard.
    for (char16_t c : p)
        if (c == u'%' || c == u'_' || (mEscape != 0 && c == mEscape)) return;
    mLiteral.assign(p);
    mShape = lead ? (trail ? Shape::kContains : Shape::kSuffix) : (trail ? Shape::kPrefix : Shape::kEqual);
}

bool Predicate_Field_Like_Value::Matches_(char16_t const* text, std::uint32_t length) const {
    std::u16string_view t(text, text ? length : 0);
    std::size_t n = mLiteral.size();
    switch (mShape) {
        case Shape::kEqual: return t == mLiteral;
        case Shape::kPrefix: return t.size() >= n && t.compare(0, n, mLiteral) == 0;
        // The size test comes first because the unsigned subtraction would wrap on a shorter text;
        // "%abc" against "xabc" compares from 4 - 3 = 1.
        case Shape::kSuffix: return t.size() >= n && t.compare(t.size() - n, n, mLiteral) == 0;
        case Shape::kContains: return t.find(mLiteral) != std::u16string_view::npos;
        case Shape::kGeneral: break;
    }
    char16_t const* p = mPattern.c_str();
    auto units = static_cast<unsigned int>(mPattern.length());
    if (mCollator) return Like_Collator(text, length, p, units, mEscape, mCollator) == 1;
    return Like(text, length, p, units, mEscape) == 1;
}

bool Predicate_Field_Like_Value::operator()(I_Value const& v) const {
    String s = v.get_String(-1);
    return Matches_(s.c_str(), static_cast<std::uint32_t>(s.length()));
}

bool Predicate_Field_Like_Value_String::operator()(I_Value const& v) const {
    // A text value keeps its UTF-16 units in its buffer; any other form
    // (a single-byte or converted one) is read as a string.
    std::uint32_t length = v.get_Length();
    if (v.get_Category() == vcStringType && v.get_ByteLength() == 2 * length && v.begin())
        return Matches_(reinterpret_cast<char16_t const*>(v.begin()), length);
    return Predicate_Field_Like_Value::operator()(v);
}

Predicate_Field_RegEx_Value::Predicate_Field_RegEx_Value(I_Value const& pattern) {
    mRegex.put_Pattern(pattern.get_String(-1), kRegexNone);
}

bool Predicate_Field_RegEx_Value::operator()(I_Value const& v) const {
    // Held across both calls below, so that the limit set for this text's length still applies
    // when it is matched.
    std::lock_guard<std::mutex> guard(mMutex);
    if (!mRegex.get_HasPattern()) return false;
    // Bounded as the predicate's own match is, so that a pattern that
    // backtracks without end fails here too instead of hanging the search.
    String text = v.get_String(-1);
    mRegex.put_TimeLimitFor(text.length());
    return mRegex.Is_Match(text);
}

}  // namespace orx
