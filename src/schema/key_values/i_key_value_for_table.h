// I_KeyValue_ForTable (interface id 0x44E): a key-value store bound to one
// table, whose keys begin with the RecID of one of the table's records.
#pragma once

#include "zshared/system/i_unknown.h"
#include "zshared/containers/smart_ptr.h"

namespace orx {

class I_TableEx;

class I_KeyValue_ForTable : public I_Unknown {
public:
    static constexpr unsigned int kIID = 0x44E;

    // The table; it owns the store.
    virtual I_TableEx* get_Table() const = 0;
};

}  // namespace orx
