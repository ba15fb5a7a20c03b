/*
 * Expands a message text in one pass from left to right, sending each unit or argument through a
 * writer that drops what no longer fits. Inserted arguments are not scanned again, so a percent
 * sign inside one stays plain text. Positional and sequential placeholders read the same four
 * arguments.
 */
#include "zshared/errors/error_message_format.h"

namespace orx {

namespace {

class BoundedWriter {
public:
    // One unit is held back for the terminating zero: size 4 keeps three units of text, and Finish
    // writes the zero at index 3 at most.
    BoundedWriter(char16_t* buffer, std::size_t size) : mBuf(buffer), mCap(size ? size - 1 : 0) {}

    void Put(char16_t c) {
        if (mLen < mCap) mBuf[mLen++] = c;
    }
    void Put(char16_t const* s) {
        if (!s) return;
        while (*s && mLen < mCap) mBuf[mLen++] = *s++;
    }
    std::size_t Finish() {
        if (mBuf) mBuf[mLen] = 0;
        return mLen;
    }

private:
    char16_t* mBuf;
    std::size_t mCap;
    std::size_t mLen = 0;
};

}  // namespace

std::size_t FormatErrorMessage_printf(char16_t* buffer, std::size_t size, char16_t const* text,
                                      char16_t const* arg1, char16_t const* arg2, char16_t const* arg3,
                                      char16_t const* arg4) {
    if (!buffer || size == 0) return 0;
    BoundedWriter out(buffer, size);
    if (!text) return out.Finish();
    char16_t const* args[4] = {arg1, arg2, arg3, arg4};
    auto given = [&](char16_t c) { return args[c - u'1'] && *args[c - u'1']; };
    int next = 0;
    for (char16_t const* p = text; *p; ++p) {
        // A detail in parentheses, " (%2)", is left out when its argument is
        // missing or empty (a failure with no reason to tell).
        if (p[0] == u' ' && p[1] == u'(' && p[2] == u'%' && p[3] >= u'1' && p[3] <= u'4' && p[4] == u')' &&
            !given(p[3])) {
            // Four steps here and one from the loop pass the five units of the detail: "Failed
            // (%2): %1" with only x as first argument gives "Failed: x".
            p += 4;
            continue;
        }
        if (*p != u'%') {
            out.Put(*p);
            continue;
        }
        char16_t c = p[1];
        if (c == u'%') {
            out.Put(u'%');
            ++p;
        } else if (c >= u'1' && c <= u'4') {
            out.Put(args[c - u'1']);
            ++p;
        } else if (c == u's' || c == u'S') {
            out.Put(next < 4 ? args[next] : nullptr);
            // Only the sequential forms advance next, so "%2 %s" writes the second argument and
            // then the first.
            ++next;
            ++p;
        } else if (c == u'l' && p[2] == u's') {
            out.Put(next < 4 ? args[next] : nullptr);
            ++next;
            p += 2;
        } else {
            out.Put(u'%');
        }
    }
    return out.Finish();
}

}  // namespace orx
