// CreateMethod: the method of a calculated field from its creation
// property. The methods that the fields themselves need ("RecID" of an
// identity field and of the pseudo-field clones, "OID") are built in; any
// other SQL text makes the SQL method, compiled against the table (which
// holds no code when the text does not compile).
#pragma once

#include "schema/routines/i_method.h"
#include "zshared/system/i_property_container.h"
#include "zshared/containers/smart_ptr.h"

namespace orx {

class I_TableEx;

smart_ptr<I_Method> CreateMethod(I_TableEx* table, I_Property const* property);

}  // namespace orx
