// The eight collation attributes that objects can own one by one: each one's
// own-attribute bit, and the order in which attributes are copied from one
// collator to another.
#pragma once

#include <cstdint>

#include "zshared/strings/i_collator.h"

namespace orx {

inline constexpr int kCollationAttributeCount = 8;

// The attribute's name as settings and dumps write it, in ICU's numbering
// ("FrenchCollation" for 0 ... "NumericCollation" for 7); null above 7.
char const* CollationAttributeName(int attr);

// Whether ICU takes `value` for the attribute: UCOL_DEFAULT, or one of the
// values the attribute has (the strengths for UCOL_STRENGTH, off and on
// for the switches, and so on).
bool IsCollationAttributeValue(UColAttribute attr, int value);

// The own-attribute bit of an attribute; 0 for a number above 7.
std::uint16_t CollationAttributeBit(UColAttribute attr);

// Copies every attribute whose own bit is not in `mask` from `from` to
// `to`. ICU errors are ignored: a collator keeps what it accepted.
void CopyCollatorAttributes(I_Collator* from, I_Collator* to, std::uint16_t mask);

}  // namespace orx
