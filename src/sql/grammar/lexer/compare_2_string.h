// Compare2String: whether a token's text is a given word that is no keyword
// ("first" and "last" after NULLS, the interval words): the same length and
// each character, lower-cased in the C locale, equal to the word's. The word
// is given in lower case; two empty texts are equal.
#pragma once

namespace orx::zsql {

bool Compare2String(char const* text, char const* word);

}  // namespace orx::zsql
