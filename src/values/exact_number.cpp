#include "values/exact_number.h"

#include <bit>
#include <cmath>
#include <limits>

#include "zshared/values/field_types.h"
#include "zshared/values/i_value.h"
#include "zshared/values/value_category.h"

namespace orx {

namespace {

// 2^63 and 2^64: an integral real in [-2^63, 2^63) converts to a signed
// 64-bit integer exactly, one in [2^63, 2^64) to an unsigned one.
constexpr double kTwo63 = 9223372036854775808.0, kTwo64 = 18446744073709551616.0;

constexpr std::uint32_t kEqual = 0, kGreater = 1, kLess = 2, kNotComparable = 4;

template <class T>
std::uint32_t ThreeWay(T a, T b) {
    return a > b ? kGreater : a < b ? kLess : kEqual;
}

std::uint32_t Reversed(std::uint32_t c) { return c == kGreater ? kLess : c == kLess ? kGreater : c; }

// An integer against a real that no 64-bit integer holds: a fraction lies
// between two integers, the rest beyond every integer.
std::uint32_t IntegerAgainstReal(ExactNumber i, double d) {
    if (std::isnan(d)) return kNotComparable;
    if (d >= kTwo64) return kLess;
    if (d < -kTwo63) return kGreater;
    if (i.kind == ExactNumber::kUnsigned) return kGreater;  // d is below 2^53 here
    // |d| < 2^53 with a fraction: floor(d) is exact and i is above d when above it.
    return i.get_Signed() > static_cast<long long>(std::floor(d)) ? kGreater : kLess;
}

}  // namespace

ExactNumber ExactNumber::Unsigned(unsigned long long v) {
    if (v > static_cast<unsigned long long>(std::numeric_limits<long long>::max())) return {kUnsigned, v};
    return Signed(static_cast<long long>(v));
}

ExactNumber ExactNumber::Real(double d) {
    if (std::floor(d) == d) {
        if (d >= -kTwo63 && d < kTwo63) return Signed(static_cast<long long>(d));
        if (d >= kTwo63 && d < kTwo64) return {kUnsigned, static_cast<std::uint64_t>(d)};
    }
    if (std::isnan(d)) d = std::numeric_limits<double>::quiet_NaN();
    return {kReal, std::bit_cast<std::uint64_t>(d)};
}

bool ExactNumber::Of(I_Value const& v, ExactNumber& out) {
    if (v.get_IsNull()) return false;
    std::uint32_t const type = v.get_Type();
    if (IsRealFieldType(type)) out = Real(v.get_Double());
    else if (type == kTypeULLong) out = Unsigned(v.get_ULLong());
    else if (type == kTypeBoolean || IsIntegerFieldType(type)) out = Signed(v.get_LLong());
    else return false;
    return true;
}

bool EqualsNothing(I_Value const& value) {
    return !value.get_IsNull() && IsRealFieldType(value.get_Type()) && std::isnan(value.get_Double());
}

double ExactNumber::get_Real() const {
    switch (kind) {
        case kSigned: return static_cast<double>(get_Signed());
        case kUnsigned: return static_cast<double>(bits);
        default: return std::bit_cast<double>(bits);
    }
}

std::uint32_t CompareExact(ExactNumber a, ExactNumber b) {
    if (a.kind == ExactNumber::kReal && b.kind == ExactNumber::kReal) {
        double const x = a.get_Real(), y = b.get_Real();
        if (x != x || y != y) return kNotComparable;
        return ThreeWay(x, y);
    }
    if (b.kind == ExactNumber::kReal) return IntegerAgainstReal(a, b.get_Real());
    if (a.kind == ExactNumber::kReal) return Reversed(IntegerAgainstReal(b, a.get_Real()));
    if (a.kind != b.kind) return a.kind == ExactNumber::kUnsigned ? kGreater : kLess;
    return a.kind == ExactNumber::kUnsigned ? ThreeWay(a.bits, b.bits) : ThreeWay(a.get_Signed(), b.get_Signed());
}

bool AssignsExactly(I_Value& target, I_Value const& key) {
    // A text longer than the target holds would be cut: the cut text is
    // another value.
    if (key.get_Category() == vcStringType && target.get_Category() == vcStringType && !key.get_IsNull() &&
        key.get_Length() > target.get_MaxChars())
        return false;
    if (target.get_Type() == key.get_Type()) {
        target.Assign(key);
        return true;
    }
    ExactNumber before{};
    std::uint32_t const category = target.get_Category();
    bool const integerTarget = category == vcIntegerType || category == vcUIntegerType;
    bool const realTarget = category == vcRealType;
    bool const integerKey = key.get_Category() == vcIntegerType || key.get_Category() == vcUIntegerType;
    if (!(integerTarget || (realTarget && integerKey)) || !ExactNumber::Of(key, before)) {
        target.Assign(key);
        return true;
    }
    if (integerTarget && before.kind == ExactNumber::kReal) return false;
    // A real past the target's range would not convert (2^63 into a signed
    // 64-bit integer); an integer past it converts by wrapping, which the
    // comparison below tells.
    if (integerTarget && key.get_Category() == vcRealType) {
        double const d = key.get_Double();
        bool const inRange = category == vcIntegerType ? d >= -9223372036854775808.0 && d < 9223372036854775808.0
                                                       : d >= 0 && d < 18446744073709551616.0;
        if (!inRange) return false;
    }
    target.Assign(key);
    ExactNumber after{};
    return ExactNumber::Of(target, after) && CompareExact(before, after) == 0;
}

}  // namespace orx
