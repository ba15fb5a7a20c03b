// The words of the locale and date settings as SQL and dumps write them: a
// collation attribute's value ("default", "on", "primary", ...) and a date
// format ("MDY", "DMY", "YMD"), each way. A dump writes them and SET
// PROPERTY reads them back.
#pragma once

#include <optional>

#include "zshared/strings/i_collator.h"
#include "zshared/strings/string.h"
#include "zshared/values/dt_format.h"

namespace orx {

// A collation attribute value's word; "default" for a value without one.
char const* ColAttribValue2String(int value);
// The value a word names (letter case ignored); none for any other text.
std::optional<UColAttributeValue> String2ColAttribValue(String const& word);

// "MDY", "DMY", "YMD"; null for a value without a text.
char const* DateFormat2String(EDateFormat format);
// The format a word names (letter case ignored); none for any other text.
std::optional<EDateFormat> String2DateFormat(String const& word);

}  // namespace orx
