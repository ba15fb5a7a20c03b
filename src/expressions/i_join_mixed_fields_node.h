// I_JoinMixedFieldsNode: an expression over the fields of a join table.
// Before each evaluation for a join row it is given the row's record ids,
// so that every field node reads its value from the record of its own table.
#pragma once

#include "zshared/containers/mem_ptr.h"

namespace orx {

class I_JoinMixedFieldsNode {
public:
    // ids holds one record id per joined table, in column order.
    virtual void Set_JoinMixedFields_Values(MemPtr<unsigned int>* ids) = 0;

protected:
    ~I_JoinMixedFieldsNode() = default;
};

}  // namespace orx
