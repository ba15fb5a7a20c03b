// The order in which schema objects are written to a dump.
#pragma once

namespace orx {

enum EDumpSortOrder : int {
    kDumpSortOrder_Creation = 0,  // the order in which the objects were made
    kDumpSortOrder_Name = 1,      // sorted by name
};

}  // namespace orx
