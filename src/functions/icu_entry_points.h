// The ICU functions that the UTC conversions, ISNORMALIZED and NORMALIZE look up at
// run time: a system ICU may lack them, and the functions then refuse with
// xFeatureError 0xA000 instead of failing later. Here the library is linked
// with ICU, so the built-in lookup answers the linked functions (their
// names carry ICU's version suffix, which a lookup by plain name through
// the loader would not find); a test may install a lookup that leaves some
// out.
//
// Threading: the installed lookup is an atomic pointer; lookups may run on
// any thread.
#pragma once

namespace orx {

// Answers the address of the ICU function of that plain name, or null.
using IcuLookup = void* (*)(char const* name);

// The address through the installed lookup (null when it has none).
void* FindIcuFunction(char const* name);
// Installs a lookup; null restores the built-in one.
void SetIcuLookup(IcuLookup lookup);

}  // namespace orx
