// A copy of an ICU collator held apart from the object it was read from
// (a field may go before the texts it compared are keyed, or before the
// table that takes its collation is made), and the settings that give an
// object that collation.
#pragma once

#include <memory>

#include <unicode/ucol.h>

#include "zshared/strings/i_localizable.h"

namespace orx {

// Null where texts compare by their code units.
using CollatorCopy = std::shared_ptr<UCollator const>;

// A copy of the collator (null for null); xInternalError 0x99000 when ICU
// cannot clone it.
CollatorCopy CopyCollator(UCollator const* collator);

// Whether the two compare texts alike: the same locale, every attribute
// of the same value.
bool SameCollation(UCollator const& one, UCollator const& other);

// The object takes the collator's locale and every attribute it has as its
// own; nothing changes when ICU names no locale for it.
void PutCollation(I_Localizable& object, UCollator const& collator);

}  // namespace orx
