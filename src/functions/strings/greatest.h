// GREATEST(arg1 [, ..., argN]): the greatest of the arguments compared as
// texts (code point order), whatever their types, so greatest(9, 10) is
// '9'. A NULL argument gives NULL; of equal texts the first stays.
#pragma once

#include "expressions/cloneable.h"
#include "functions/strings/enode_func_string.h"

namespace orx {

class ENode_Func_GREATEST : public Cloneable<ENode_Func_GREATEST, ENode_Func_StringBuilt> {
public:
    ENode_Func_GREATEST();

    // The greatest of the arguments' maximum lengths.
    std::uint32_t define_length(RecID id) override;
    std::uint32_t setup_length_type() override;

    // The winning text for the record; null for NULL.
    std::unique_ptr<String> makeAnswer(RecID id);

protected:
    bool Build(RecID id, std::int64_t room, String& out) override;
};

}  // namespace orx
