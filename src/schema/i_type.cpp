/*
 * Keeps the default get_Database body out of the header, which only forward-declares I_DatabaseEx.
 */
#include "schema/i_type.h"

#include "database/i_database_ex.h"

namespace orx {

smart_ptr<I_DatabaseEx> I_Type::get_Database() const { return nullptr; }

}  // namespace orx
