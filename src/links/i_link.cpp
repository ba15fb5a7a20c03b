/*
 * Defined outside the header, which only forward-declares I_KeyValue; makes no store.
 */
#include "links/i_link.h"

#include "schema/i_key_value.h"

namespace orx {

smart_ptr<I_KeyValue> I_Link::CreateKeyValue(String const&, std::uint64_t) { return nullptr; }

}  // namespace orx
