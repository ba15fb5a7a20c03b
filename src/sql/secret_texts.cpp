#include "sql/secret_texts.h"

#include <string>
#include <string_view>

namespace orx::zsql {

namespace {

char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + (u'a' - u'A')) : c; }

bool IsSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

bool IsWordPart(char16_t c) {
    return c == u'_' || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

// The end of `word` (lower case) standing at i as a whole word, letter case
// ignored; npos when it does not.
std::size_t WordEnd(std::u16string const& in, std::size_t i, std::u16string_view word) {
    if (i + word.size() > in.size()) return std::u16string::npos;
    for (std::size_t k = 0; k < word.size(); ++k)
        if (Lower(in[i + k]) != word[k]) return std::u16string::npos;
    std::size_t const end = i + word.size();
    return end < in.size() && IsWordPart(in[end]) ? std::u16string::npos : end;
}

std::size_t SkipSpace(std::u16string const& in, std::size_t i) {
    while (i < in.size() && IsSpace(in[i])) ++i;
    return i;
}

// Where the words of a password clause that begins at i end (the spaces
// after them included); npos when none begins there.
std::size_t ClauseEnd(std::u16string const& in, std::size_t i) {
    constexpr std::size_t npos = std::u16string::npos;
    if (i > 0 && IsWordPart(in[i - 1])) return npos;
    if (std::size_t end = WordEnd(in, i, u"__password"); end != npos) return SkipSpace(in, end);
    std::size_t end = WordEnd(in, i, u"identified");
    if (end == npos) return npos;
    end = WordEnd(in, SkipSpace(in, end), u"by");
    if (end == npos) return npos;
    end = SkipSpace(in, end);
    if (std::size_t word = WordEnd(in, end, u"password"); word != npos) end = SkipSpace(in, word);
    return end;
}

// Past the literal whose opening quote is at i: up to its closing quote
// (a doubled quote stays inside), or the text's end.
std::size_t LiteralEnd(std::u16string const& in, std::size_t i) {
    std::size_t close = i + 1;
    while (close < in.size() && !(in[close] == u'\'' && (close + 1 >= in.size() || in[close + 1] != u'\''))) {
        close += in[close] == u'\'' ? 2 : 1;
    }
    return close < in.size() ? close + 1 : in.size();
}

}  // namespace

String WithoutPasswords(String const& text) {
    std::u16string const in(text.c_str(), static_cast<std::size_t>(text.length()));
    std::u16string out;
    out.reserve(in.size());
    std::size_t i = 0;
    while (i < in.size()) {
        if (in[i] == u'\'') {
            // A literal of its own is copied whole: no clause stands in it.
            std::size_t const close = LiteralEnd(in, i);
            out.append(in, i, close - i);
            i = close;
            continue;
        }
        std::size_t const end = ClauseEnd(in, i);
        if (end == std::u16string::npos) {
            out += in[i++];
            continue;
        }
        out.append(in, i, end - i);
        i = end;
        if (i >= in.size() || in[i] != u'\'') continue;
        out += u"'***'";
        i = LiteralEnd(in, i);
    }
    return String(out.c_str(), static_cast<int>(out.size()));
}

}  // namespace orx::zsql
