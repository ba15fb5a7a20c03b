// The two enumeration value classes are compiled once here.
#include "values/value_enum.h"

namespace orx {

template class Value_enum<kTypeByte>;
template class Value_enum<kTypeUShort>;

}  // namespace orx
