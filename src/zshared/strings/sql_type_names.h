// The SQL type keywords of the value type codes, as dumps write them and
// the schema listings show them.
#pragma once

#include <cstdint>
#include <string>

namespace orx {

// The SQL type keyword of a value type code ("LONG", "VARCHAR", ...); empty
// for a code that has none.
char const* GetInternalTypeCodeString(std::uint32_t code);
// The code of an SQL type keyword (any case); 0 when it names none.
std::uint32_t SqlTypeNameToCode(std::string const& name);

}  // namespace orx
