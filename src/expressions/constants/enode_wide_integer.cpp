// An integer literal past the signed 64-bit range.
#include "expressions/constants/enode_wide_integer.h"

#include <cstdlib>
#include <utility>

namespace orx {
namespace {

bool ReadDigits(std::string const& digits, SqlNumber& number) {
    std::u16string const wide(digits.begin(), digits.end());
    return ReadNumberText(wide, number);
}

double RealOfDigits(std::string const& digits) {
    // A negative one reads as its nearest real, as SQLite reads it
    // (-9223372036854775809 is the real -2^63); only a column or CAST
    // takes the digits.
    if (!digits.empty() && digits[0] == '-') return std::strtod(digits.c_str(), nullptr);
    SqlNumber number;
    if (!ReadDigits(digits, number)) return std::strtod(digits.c_str(), nullptr);
    return number.kind == SqlNumber::kUnsigned ? static_cast<double>(number.u) : number.d;
}

}  // namespace

ENode_WideInteger::ENode_WideInteger(std::string digits)
    : ENode_Double(RealOfDigits(digits)), mDigits(std::move(digits)) {}

bool WideIntegerLiteral(I_ENode const& node, SqlNumber& number) {
    auto const* wide = dynamic_cast<ENode_WideInteger const*>(&node);
    return wide && ReadDigits(wide->get_Digits(), number);
}

}  // namespace orx
