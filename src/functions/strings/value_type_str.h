// value_type_str(X): the name of the type of the value X reads in the
// current record: the type of the one field under X, or, for a variant
// field, the type of the value stored in that record. NULL when X reads no
// single field (a constant, an expression over several fields).
#pragma once

#include "expressions/cloneable.h"
#include "functions/strings/enode_func_string.h"

namespace orx {

class ENode_Func_Type_Str : public Cloneable<ENode_Func_Type_Str, ENode_Func_String> {
public:
    ENode_Func_Type_Str();

    char16_t* str_val(RecID id, char16_t* buffer, int length) override;
    std::unique_ptr<String> str_val(RecID id, int limit) override;
    std::uint32_t setup_length_type() override { return mLengthType = 1; }
    std::uint32_t define_length(RecID) override { return 20; }

private:
    // The type name for the record; empty with the null flag set when none.
    String TypeName(RecID id);
};

}  // namespace orx
