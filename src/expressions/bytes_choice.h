// BytesChoice: a node that answers one of its operands' values per record
// (IF, IFNULL, NULLIF, COALESCE, CASE). Over BLOB operands its value is
// the chosen operand's bytes, which its text would not keep: a BLOB's
// value buffer holds where the bytes are stored, not the bytes.
#pragma once

#include <functional>
#include <string>

#include "expressions/i_enode.h"

namespace orx {

class BytesChoice {
public:
    virtual ~BytesChoice() = default;
    // The chosen operand's bytes for the record; false (and the node NULL)
    // when the node answers NULL.
    virtual bool ReadChosenBytes(RecID id, std::string& bytes) = 0;
    // Whether `test` holds for an operand the node may answer.
    virtual bool AnyAnswer(std::function<bool(I_ENode&)> const& test) = 0;
};

}  // namespace orx
