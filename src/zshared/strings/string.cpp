/*
 * Implements a string as a handle on a body object that a replaceable factory creates. A null body
 * stands for empty text, so empty strings need no allocation. Reading methods answer for a null
 * body themselves, while most writing methods go through body(), which creates one on first need.
 * Encoding, number conversion and library case folding are left to the body.
 */
#include "zshared/strings/string.h"

#include <climits>
#include <stdexcept>

#include "zshared/strings/text_conversion.h"

namespace orx {

I_StringFactory* String::sFactory = nullptr;
// Constant-initialised: no body, so it is usable from any static initialiser.
constinit String const String::sEmpty;

// Looked up for each new body, so a changed sFactory affects strings that get their body
// afterwards.
I_StringFactory* String::Factory() { return sFactory ? sFactory : DefaultStringFactory(); }

// Clears the pointer without deleting the factory; later bodies come from the default one.
void String::Cleanup() { sFactory = nullptr; }

String::String(char const* text, int n, char const* encoding) {
    // A negative n means zero-terminated text, and the first unit is examined only then. Counted
    // text may therefore begin with a zero and still gets a body.
    if (text == nullptr || n == 0 || (n < 0 && *text == 0)) return;
    mBody = Factory()->CreateString(text, n, encoding);
}

String::String(char16_t const* text, int n) {
    if (text == nullptr || n == 0 || (n < 0 && *text == 0)) return;
    mBody = Factory()->CreateString(text, n);
}

String::String(char16_t const* begin, char16_t const* end) {
    if (begin == nullptr || end <= begin) return;
    mBody = Factory()->CreateString(begin, end);
}

// Unlike the other constructors this one creates a body even for count 0, so the capacity is
// passed on.
String::String(int capacity, char16_t fill, int count)
    : mBody(Factory()->CreateString(capacity, fill, count)) {}

String::String(String const& other) {
    if (other.mBody) mBody = other.mBody->Clone();
}

String::String(String&& other) noexcept : mBody(other.mBody) { other.mBody = nullptr; }

String& String::operator=(String const& other) {
    // Keeps SetTo from being given the very body it writes to.
    if (this == &other) return *this;
    if (!other.mBody)
        mBody = nullptr;
    else if (mBody)
        mBody->SetTo(other.mBody.get());  // reuses this string's buffer when it fits
    else
        mBody = other.mBody->Clone();
    return *this;
}

String& String::operator=(String&& other) noexcept {
    // Without this test a self-move would clear the string's own text.
    if (this != &other) {
        mBody = other.mBody;
        other.mBody = nullptr;
    }
    return *this;
}

String& String::operator=(char16_t const* text) {
    // Null drops the body, whereas an empty text is set into it, creating one if needed.
    if (text == nullptr) {
        mBody = nullptr;
        return *this;
    }
    body()->SetTo(text, -1);
    return *this;
}

String& String::operator=(char const* text) {
    if (text == nullptr) {
        mBody = nullptr;
        return *this;
    }
    body()->SetTo(text, -1);
    return *this;
}

// Creates a body even for an empty string, since the caller needs somewhere to write.
// releaseBuffer then takes the length n.
char16_t* String::getBuffer(int n) { return body()->GetBufferU(n); }

void String::releaseBuffer(int n) {
    if (mBody) mBody->ReleaseBufferU(n);
}

char16_t* String::getBufferOwnership() { return mBody ? mBody->GetBufferOwnershipU() : nullptr; }

char const* String::getBufferA(char const* encoding) const {
    return mBody ? mBody->GetBufferA(encoding) : "";
}

bool String::truncate(int n) { return mBody ? mBody->Truncate(n) : false; }

String& String::operator<<(String const& s) {
    // Appending empty text is skipped, so it creates no body.
    if (s.mBody && s.mBody->get_Length() > 0) body()->Append(s.mBody.get());
    return *this;
}

String& String::operator<<(char16_t const* s) {
    if (s && *s) body()->Append(s, -1);
    return *this;
}

String& String::operator<<(char const* s) {
    if (s && *s) body()->Append(s, -1);
    return *this;
}

String& String::operator<<(char16_t c) {
    // No test for zero here: a zero unit is appended like any other.
    body()->Append(c);
    return *this;
}

String& String::operator<<(unsigned int v) {
    body()->ConvertAndAppendUInt_10(v);
    return *this;
}

String& String::operator<<(unsigned long long v) {
    body()->ConvertAndAppendULLong_10(v);
    return *this;
}

String& String::operator<<(double v) {
    body()->ConvertAndAppendDouble(v);
    return *this;
}

String& String::addInt(long long v) {
    body()->ConvertAndAppendLLong_10(v);
    return *this;
}

String& String::append(char16_t const* s, int n) {
    // Only a count of 0 is skipped; a negative one is passed on to the body.
    if (s && n != 0) body()->Append(s, n);
    return *this;
}

int String::caseCompare(String const& other, unsigned int options) const {
    int n = length(), m = other.length();
    // Empty texts are settled first, since either body may be null and the call at the end
    // dereferences mBody.
    if (n == 0) return m != 0 ? -1 : 0;
    if (m == 0) return 1;
    // Names and keywords are mostly ASCII, where folding is lowering: no
    // call into the library while both texts stay in it. The first other
    // unit hands the whole comparison over (folding may change lengths).
    if (options == 0) {
        char16_t const* a = c_str();
        char16_t const* b = other.c_str();
        auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
        int i = 0;
        // The first differing ASCII pair decides: "abc" against "ABD" gives 'c' - 'd', which is
        // -1.
        for (int common = n < m ? n : m; i < common && a[i] < 0x80 && b[i] < 0x80; ++i)
            if (lower(a[i]) != lower(b[i])) return int(lower(a[i])) - int(lower(b[i]));
        // Reached the end of the shorter text, so the length decides: "ab" sorts before "ABC". For
        // "STRASSE" against "straße" the loop stops at index 4, before that end, and the body
        // compares both texts from the start.
        if (i == (n < m ? n : m)) return n == m ? 0 : (n < m ? -1 : 1);
    }
    return mBody->CaseCompare(other.mBody.get(), options);
}

unsigned int String::parseUInt() const { return mBody ? mBody->ParseUInt() : 0; }
unsigned long long String::parseULLong() const { return mBody ? mBody->ParseULLong() : 0; }
long long String::parseLLong() const { return mBody ? mBody->ParseLLong() : 0; }
double String::parseDouble() const { return mBody ? mBody->ParseDouble() : 0.0; }

I_String* String::body() {
    // The cast picks the UTF-16 overload; a bare nullptr would fit the char one too.
    if (!mBody) mBody = Factory()->CreateString(static_cast<char16_t const*>(nullptr));
    return mBody.get();
}

std::string String::toUtf8() const {
    if (isEmpty()) return std::string();
    StFromUTF16 text(c_str(), length(), kDefaultEncoding);
    // The explicit length keeps zeros inside the text.
    return std::string(text.c_str(), static_cast<std::size_t>(text.length()));
}

String String::fromUtf8(std::string_view text) {
    // The constructor takes an int, and a size beyond INT_MAX could turn negative, which would
    // mean zero-terminated; a string_view need not end in a zero.
    if (text.size() > static_cast<std::size_t>(INT_MAX)) throw std::length_error("text too long");
    return String(text.data(), static_cast<int>(text.size()), kDefaultEncoding);
}

}  // namespace orx
