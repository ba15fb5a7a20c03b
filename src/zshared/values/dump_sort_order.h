// The order in which schema objects are written to a dump, and its text
// form, as the "DumpSortOrder" property reads and shows it.
#pragma once

#include "zshared/strings/string.h"

namespace orx {

enum EDumpSortOrder : int {
    kDumpSortOrder_Creation = 0,  // the order in which the objects were made
    kDumpSortOrder_Name = 1,      // sorted by name
};

// "Creation" or "Name"; the empty text for a value that is no order.
String DumpSortOrder2String(EDumpSortOrder order);

// The order a text names, without regard to case; the numbers "0" and "1"
// name them too. Any other text is refused with 0x22023 ("Invalid parameter
// value") and the text, so that a mistyped setting never passes as an order.
EDumpSortOrder String2DumpSortOrder(String const& text);

}  // namespace orx
