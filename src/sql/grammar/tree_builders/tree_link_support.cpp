/*
 * Reads a link type from its digits, with 0xFFFF standing for whatever does not convert.
 */
#include "sql/grammar/tree_builders/tree_link_support.h"

#include <charconv>

namespace orx::zsql {

std::uint16_t LinkTypeNumber(std::string const& digits) {
    unsigned long long value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    (void)end;
    // Empty digits end here too, as from_chars reports them as an error.
    if (error != std::errc() || value > 0xFFFF) return 0xFFFF;
    return static_cast<std::uint16_t>(value);
}

}  // namespace orx::zsql
