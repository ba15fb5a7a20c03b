// I_KeyValue_ForLink (interface id 0x44F): a key-value store bound to one
// binary link, whose keys begin with a pair of linked RecIDs.
#pragma once

#include "zshared/system/i_unknown.h"
#include "zshared/containers/smart_ptr.h"

namespace orx {

class I_Link;

class I_KeyValue_ForLink : public I_Unknown {
public:
    static constexpr unsigned int kIID = 0x44F;

    // The link; it owns the store.
    virtual I_Link* get_Link() const = 0;
};

}  // namespace orx
