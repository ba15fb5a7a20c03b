// The name of the exception class that reports an error code: what a host
// catches to handle it, and the name SHOW ZERRORS lists beside the code.
#pragma once

#include <cstdint>

namespace orx {

// The class of a code of the kernel's error table (`sqlTable` false) or of
// the SQL layer's (true), by the code's SQLSTATE class and the few codes
// another class reports; "xException" for a code of no known class.
char const* ErrorClassName(std::uint32_t code, bool sqlTable);

}  // namespace orx
