// The numeric value classes are compiled once here; the headers declare the
// instances extern so that users do not compile them again.
#include "values/value_numeric.h"
#include "values/value_numeric_nullable.h"

namespace orx {

// Emits the member code of the numeric templates once, for users whose headers only declare these
// instances extern. Each extern line in the headers needs its matching line here, with the same
// three arguments, or users can fail to link.
template class Value_Numeric<kTypeBoolean, vcUIntegerType, policy_of<bool>>;
template class Value_Numeric<kTypeByte, vcUIntegerType, policy_of<unsigned char>>;
template class Value_Numeric<kTypeShort, vcIntegerType, policy_of<short>>;
template class Value_Numeric<kTypeUShort, vcUIntegerType, policy_of<unsigned short>>;
template class Value_Numeric<kTypeMedium, vcIntegerType, policy_of<int>>;
template class Value_Numeric<kTypeUMedium, vcUIntegerType, policy_of<unsigned int>>;
// Stores an int just as Medium does, but the type code is a template argument, so this is a
// separate class with its own get_Type.
template class Value_Numeric<kTypeLong, vcIntegerType, policy_of<int>>;
template class Value_Numeric<kTypeULong, vcUIntegerType, policy_of<unsigned int>>;
template class Value_Numeric<kTypeLLong, vcIntegerType, policy_of<long long>>;
template class Value_Numeric<kTypeULLong, vcUIntegerType, policy_of<unsigned long long>>;
template class Value_Numeric<kTypeObjectPtr, vcUIntegerType, policy_of<unsigned int>>;

// Pairs with the extern list in the nullable header. The other nullable aliases, such as
// Value_byte_null, are not on it and are instantiated wherever they are used.
template class Value_Numeric_Nullable<kTypeBoolean, vcUIntegerType, policy_of<bool>>;
template class Value_Numeric_Nullable<kTypeLong, vcIntegerType, policy_of<int>>;
template class Value_Numeric_Nullable<kTypeULong, vcUIntegerType, policy_of<unsigned int>>;
template class Value_Numeric_Nullable<kTypeLLong, vcIntegerType, policy_of<long long>>;
template class Value_Numeric_Nullable<kTypeObjectPtr, vcUIntegerType, policy_of<unsigned int>>;

}  // namespace orx
