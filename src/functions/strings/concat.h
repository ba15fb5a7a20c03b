// CONCAT(str1, ..., strN) and the || operator: the arguments' texts one
// after the other (a number argument gives its text form). A NULL argument
// makes the result NULL; so it does when the room ran out before it, as the
// arguments past the room are still asked whether they are NULL (with no
// room for their text), so a cut read never turns a NULL into a text.
#pragma once

#include "expressions/cloneable.h"
#include "functions/strings/enode_func_string.h"

namespace orx {

class ENode_Func_Concat : public Cloneable<ENode_Func_Concat, ENode_Func_String> {
public:
    ENode_Func_Concat();
    ENode_Func_Concat(smart_ptr<I_ENode> a, smart_ptr<I_ENode> b);

    char16_t* str_val(RecID id, char16_t* buffer, int length) override;
    std::unique_ptr<String> str_val(RecID id, int limit) override;
    // The sum of the arguments' maximum lengths.
    std::uint32_t define_length(RecID id) override;
    std::uint32_t setup_length_type() override;
    // The sum of the arguments' bounds, when each has one.
    std::uint32_t get_TextBound() override;

private:
    // Whether any argument from `first` on is NULL for the record.
    bool AnyNullFrom(std::uint32_t first, RecID id);
};

}  // namespace orx
