// ArgText: one argument's text for a record, as a string function reads it
// to work on: at most a given number of units, into a small inline buffer
// when that is enough, else through the argument's String form (which holds
// the text's real length, never a room sized from a maximum length). The
// text may be changed in place; it stays valid until the next Read.
#pragma once

#include <cstdint>
#include <memory>

#include "expressions/i_enode.h"

namespace orx {

class ArgText {
public:
    static constexpr int kInline = 256;

    ArgText() = default;
    ArgText(ArgText const&) = delete;
    ArgText& operator=(ArgText const&) = delete;

    // Reads the text of arg for the record, at most limit units (-1 or a
    // limit past 2^31 - 2: the whole text). Answers false for NULL.
    bool Read(I_ENode& arg, RecID id, std::int64_t limit);
    // Reads the whole text: into the inline buffer when the argument's
    // bound (get_TextBound) fits it, else through the String form.
    bool ReadWhole(I_ENode& arg, RecID id);

    bool IsNull() const { return mNull; }
    char16_t* data() { return mData; }
    char16_t const* data() const { return mData; }
    int size() const { return mSize; }
    char16_t const* end() const { return mData + mSize; }

private:
    char16_t mInline[kInline];
    std::unique_ptr<String> mText;
    char16_t* mData = mInline;
    int mSize = 0;
    bool mNull = true;
};

// A limit of units for a later read: the value, clamped to 0 .. 2^31 - 2.
int ClampLimit(std::int64_t n);

// The String form's result: the units cut to the limit (-1: none), refused
// with 0x53504 when a whole result passes the bound.
std::unique_ptr<String> MakeResult(char16_t const* text, std::int64_t length, int limit, char const* functionName);

}  // namespace orx
