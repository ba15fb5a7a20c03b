// StatementText: a statement's text, shared instead of copied. A String
// copies its units on copy, and the text of one statement reaches many
// objects of its run: the environment of each statement of a block, of each
// operand of a set operation and of each subquery, and every cursor they
// leave. Shared, a block of n statements or a query of n operands holds its
// text once, not n times.
//
// The text never changes once shared: an assignment puts a new one in its
// place. Copies may be read on several threads at once.
#pragma once

#include <memory>
#include <utility>

#include "zshared/strings/string.h"

namespace orx::zsql {

class StatementText {
public:
    StatementText() = default;
    StatementText(String text)  // NOLINT(google-explicit-constructor): stands where a String did
        : mText(text.isEmpty() ? nullptr : std::make_shared<String const>(std::move(text))) {}

    StatementText& operator=(String text) {
        *this = StatementText(std::move(text));
        return *this;
    }

    String const& get() const { return mText ? *mText : String::sEmpty; }
    operator String const&() const { return get(); }  // NOLINT(google-explicit-constructor)

    bool isEmpty() const { return !mText || mText->isEmpty(); }
    int length() const { return mText ? mText->length() : 0; }
    char16_t const* c_str() const { return get().c_str(); }

private:
    std::shared_ptr<String const> mText;
};

}  // namespace orx::zsql
