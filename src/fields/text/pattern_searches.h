// The pattern-search helper shared by the LIKE searches of fields: whether a
// LIKE pattern is a plain prefix followed by one "%".
#pragma once

#include "zshared/strings/i_localizable.h"
#include "zshared/values/i_value.h"
#include "zshared/containers/smart_ptr.h"

namespace orx {

// True when the pattern is text without "_" and with one "%", at its end,
// after at least one character; the pattern value is then cut to the prefix.
// The escape character is not known here: the caller keeps patterns that
// contain it away.
bool CanBe_Optimized_To_StartWith(smart_ptr<I_Value> const& pattern, I_Localizable* localizable);

}  // namespace orx
