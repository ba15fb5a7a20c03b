// I_Link2_WithOrder (interface id 1009): a binary link whose index side keeps
// the linked records of each record in the caller's order.
#pragma once

#include "zshared/containers/array_set.h"
#include "zshared/system/i_unknown.h"
#include "zshared/containers/smart_ptr.h"
#include "zshared/values/types.h"

namespace orx {

class I_Link2_WithOrder : public I_Unknown {
public:
    static constexpr unsigned int kIID = 1009;

    // Makes `records` (of the other table, in their order) the whole list of
    // linked records of `id`: the one-to-many and many-to-many links take a
    // left record and right records, the many-to-one link a right record
    // and left records. Records that leave the list are unlinked.
    virtual void LinkRecords2(RecID id, smart_ptr<ArraySet> records) = 0;
};

}  // namespace orx
