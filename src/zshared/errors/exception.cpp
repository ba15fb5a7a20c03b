/*
 * Keeps an error code with copies of up to four text arguments and turns them into readable text
 * on request. The constructors lead to SetArg, which marks the arguments that were given, and the
 * getters and what() rely on those marks. The message comes from an installed hook; without one,
 * what() shows the code and the raw arguments.
 */
#include "zshared/errors/exception.h"

#include <cstdio>

namespace orx {

FormatErrorMessageFn gpFormatErrorMessage = nullptr;

xException::xException(std::uint32_t code, char16_t const* a1, char16_t const* a2,
                       char16_t const* a3, char16_t const* a4)
    : mCode(code) {
    SetArg(0, a1);
    SetArg(1, a2);
    SetArg(2, a3);
    SetArg(3, a4);
}

xException::xException(std::uint32_t code, char const* a1, char const* a2, char const* a3,
                       char const* a4)
    : mCode(code) {
    SetArg(0, a1);
    SetArg(1, a2);
    SetArg(2, a3);
    SetArg(3, a4);
}

// The c_str() pointers are needed only until the delegated constructor returns, because SetArg
// copies the text.
xException::xException(std::uint32_t code, String const& a1) : xException(code, a1.c_str()) {}
xException::xException(std::uint32_t code, String const& a1, String const& a2)
    : xException(code, a1.c_str(), a2.c_str()) {}
xException::xException(std::uint32_t code, String const& a1, String const& a2, String const& a3)
    : xException(code, a1.c_str(), a2.c_str(), a3.c_str()) {}
xException::xException(std::uint32_t code, String const& a1, String const& a2, String const& a3,
                       String const& a4)
    : xException(code, a1.c_str(), a2.c_str(), a3.c_str(), a4.c_str()) {}

void xException::SetArg(int i, char16_t const* text) {
    if (!text) return;
    // The flag records presence, not the text, so an empty argument still counts as given.
    mHas[i] = true;
    mArgs[i] = text;
}

void xException::SetArg(int i, char const* text) {
    if (!text) return;
    mHas[i] = true;
    String s(text);
    mArgs[i].assign(s.c_str(), static_cast<std::size_t>(s.length()));
}

char16_t const* xException::get_Arg(int i) const noexcept {
    if (i < 0 || i >= kMaxArgs || !mHas[i]) return nullptr;
    return mArgs[i].c_str();
}

// Counts up to the last given argument: with only the first and third present it returns 3, and
// get_Arg(1) is still null.
int xException::get_ArgCount() const noexcept {
    int n = 0;
    for (int i = 0; i < kMaxArgs; ++i)
        if (mHas[i]) n = i + 1;
    return n;
}

String xException::get_ErrorString() const {
    if (gpFormatErrorMessage) return gpFormatErrorMessage(*this);
    return String();
}

char const* xException::what() const noexcept {
    // Formatting can throw, for instance when memory runs out, and an exception leaving this
    // noexcept method would end the program.
    try {
        String text = get_ErrorString();
        char head[32];
        std::snprintf(head, sizeof head, "error 0x%05X", static_cast<unsigned>(mCode));
        // Built in a member so that the returned pointer outlives the call; the next what() on the
        // same object rewrites it.
        mWhat = head;
        if (!text.isEmpty()) {
            mWhat += ": ";
            mWhat += text.toUtf8();
        } else {
            for (int i = 0; i < kMaxArgs; ++i) {
                if (!mHas[i]) continue;
                mWhat += i == 0 ? ": " : ", ";
                mWhat += String(mArgs[i].c_str()).toUtf8();
            }
        }
    } catch (...) {
        mWhat = "error";
    }
    return mWhat.c_str();
}

}  // namespace orx
