// The "none" answers of I_DatabaseEx that need the complete types.
#include "database/i_database_ex.h"

#include "indexes/i_index.h"
#include "kernel/errors/exceptions.h"
#include "links/i_link.h"
#include "schema/i_key_value.h"
#include "tables/i_table_ex.h"
#include "zshared/values/dt_format.h"

namespace orx {

// Fallbacks for databases that override none of these: no index, a closed-database error, a shared
// date format.
smart_ptr<I_Index> I_DatabaseEx::get_Index(String const&) const { return nullptr; }

GoneMark I_DatabaseEx::get_WhyObjectsGo() const {
    GoneMark closed;
    // The name comes from the virtual getter, empty unless overridden.
    closed.Set(xOSFileError(0x59505, get_DatabaseName()));
    return closed;
}

DTFormat& I_DatabaseEx::get_DTFormat() const {
    // Initialised once, on the first call; callers share this one mutable object.
    static DTFormat sDefault = GetCurrentDateTimeFormat();
    return sDefault;
}

}  // namespace orx
