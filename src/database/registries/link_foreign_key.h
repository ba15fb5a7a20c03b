// The foreign key that stands for a link on values, for the copies of a
// database (clones, dumps) that make the link again as that foreign key.
#pragma once

#include "zshared/containers/smart_ptr.h"

namespace orx {

class I_Constraint;
class I_Link;
class I_TableEx;

// The foreign key of the pointer's table whose link is this one; null when
// none is.
smart_ptr<I_Constraint> ForeignKeyOf(I_Link& link, I_TableEx* pointerTable);

}  // namespace orx
