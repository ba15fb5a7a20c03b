// The condition text of a check constraint, by which a copy of its table
// compiles the check again over its own fields.
#pragma once

#include "zshared/strings/string.h"

namespace orx {

class I_CheckText {
public:
    virtual ~I_CheckText() = default;
    virtual String const& get_Text() const = 0;
    // The text after a column it names was renamed: the compiled condition
    // stays bound to its fields, the stored text is written again.
    virtual void put_Text(String const& text) = 0;
};

}  // namespace orx
