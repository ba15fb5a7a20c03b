// orx::String, the Unicode string of the whole system: UTF-16 code units
// kept in a body object made by String::sFactory.
//
// The kernel's ICU body is the default: String::sFactory starts out null and
// the first string made picks up DefaultStringFactory(), so a String works
// before start-up and in code that never starts the kernel. Start-up may
// install another factory; bodies already made keep theirs.
//
// A String has value semantics: copying copies the text. An empty String may
// have no body at all; c_str() is never null.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "zshared/strings/code_point_order.h"
#include "zshared/strings/i_string.h"

namespace orx {

// The process's default body factory (the kernel's ICU factory).
I_StringFactory* DefaultStringFactory();

class String {
public:
    static I_StringFactory* sFactory;
    static String const sEmpty;

    // The factory in use: sFactory, or the default when none is installed.
    static I_StringFactory* Factory();
    // Drops the factory pointer at shutdown (bodies made later use the default).
    static void Cleanup();

    constexpr String() noexcept = default;
    String(char const* text, int n = -1, char const* encoding = nullptr);
    String(char16_t const* text, int n = -1);
    String(char16_t const* begin, char16_t const* end);
    // Room for `capacity` units, filled with `count` copies of `fill` (-1: all).
    String(int capacity, char16_t fill, int count);
    explicit String(smart_ptr<I_String> body) noexcept : mBody(std::move(body)) {}
    String(std::u16string_view text) : String(text.data(), static_cast<int>(text.size())) {}

    String(String const& other);
    // A move takes the body; the source is left empty.
    String(String&& other) noexcept;
    String& operator=(String const& other);
    String& operator=(String&& other) noexcept;
    String& operator=(char16_t const* text);
    String& operator=(char const* text);
    ~String() = default;

    // Text access.
    char16_t const* c_str() const noexcept {
        char16_t const* p = mBody ? mBody->PeekText() : nullptr;
        return p ? p : u"";
    }
    int length() const noexcept { return mBody ? mBody->PeekLength() : 0; }
    bool isEmpty() const noexcept { return length() == 0; }
    char16_t operator[](int i) const noexcept { return c_str()[i]; }

    // Writing into the buffer: getBuffer(n) gives room for n units;
    // releaseBuffer(n) sets the length (-1: up to the first zero).
    char16_t* getBuffer(int n);
    void releaseBuffer(int n = -1);
    // Hands the text buffer to the caller (free with delete[]); leaves empty.
    char16_t* getBufferOwnership();
    // 8-bit rendering in the named encoding (null: the default, UTF-8);
    // valid until the next 8-bit call or the string's destruction.
    char const* getBufferA(char const* encoding = nullptr) const;
    bool truncate(int n);

    // Appending.
    String& operator<<(String const& s);
    String& operator<<(char16_t const* s);
    String& operator<<(char const* s);
    String& operator<<(char16_t c);
    String& operator<<(int v) { return addInt(v); }
    String& operator<<(unsigned int v);
    String& operator<<(long long v) { return addInt(v); }
    String& operator<<(unsigned long long v);
    String& operator<<(double v);
    String& addInt(long long v);
    String& append(char16_t const* s, int n);

    // Comparison (code point order) and case-insensitive comparison.
    int compare(String const& other) const {
        // Read straight from the bodies: the hot path of sorting and lookups.
        int n = length(), m = other.length();
        if (n == 0) return m != 0 ? -1 : 0;
        if (m == 0) return 1;
        return CompareCodePointOrder(mBody->PeekText(), n, other.mBody->PeekText(), m);
    }
    int caseCompare(String const& other, unsigned int options = 0) const;
    bool operator==(String const& other) const { return compare(other) == 0; }
    bool operator!=(String const& other) const { return compare(other) != 0; }
    bool operator<(String const& other) const { return compare(other) < 0; }

    unsigned int parseUInt() const;
    unsigned long long parseULLong() const;
    long long parseLLong() const;
    double parseDouble() const;

    // The body, made on demand; never null.
    I_String* body();
    // The body if there is one (may be null for an empty string).
    I_String const* peekBody() const noexcept { return mBody.get(); }

    // UTF-8 copy, for logs, tests and the C++ library.
    std::string toUtf8() const;
    static String fromUtf8(std::string_view text);

private:
    smart_ptr<I_String> mBody;
};

}  // namespace orx
