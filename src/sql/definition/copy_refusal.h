// A value refused on a copy of a table's columns (ALTER TABLE tries its
// defaults and conversions on one before anything changes) is refused as
// the table's own column would refuse it: the message names the table,
// not the copy the host never made.
#pragma once

#include "kernel/errors/exceptions.h"

namespace orx::zsql {

// Called inside the handler of `e`: rethrows it, a data exception (22xxx)
// whose text names the copy `copy` naming `table` in its place.
[[noreturn]] void RefuseNamingTable(xException const& e, String const& copy, String const& table);

}  // namespace orx::zsql
