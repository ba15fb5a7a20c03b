/*
 * Answers interface queries by scanning a zero-terminated table and offsetting the object pointer.
 */
#include "zshared/system/i_unknown.h"

namespace orx {

void* InterfaceTableQueryInterface(void const* object, InterfaceEntry const* table,
                                   unsigned int iid) {
    if (object == nullptr || table == nullptr) return nullptr;
    // Id 0 ends the scan, so asking for id 0 gives null.
    for (InterfaceEntry const* row = table; row->iid != 0; ++row) {
        if (row->iid == iid)
            return const_cast<char*>(static_cast<char const*>(object)) + row->offset;
    }
    return nullptr;
}

}  // namespace orx
