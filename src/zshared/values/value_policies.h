// Storage policies of the value templates: type_traits<T> says how an integer
// type is written and read as text, policyInPlace keeps the number inside the
// value object, policyNullable adds the NULL flag of the nullable forms.
#pragma once

#include <cstdint>
#include <type_traits>

namespace orx {

// How text turns into a number for one integer type (see type_traits).
enum class TextReader8 { Signed64, Unsigned64, ScanULLong };
enum class TextReader16 { Long, ULong, LLong, ULLong };

// Facts of one integer type. raw_type is how its bytes are read back from an
// index or a binary image: a boolean byte is read as an unsigned byte so that
// a stored byte other than 0 and 1 never becomes an invalid bool.
template <class T>
struct type_traits;

template <class T, std::uint32_t MaxChars, bool TrueRule, TextReader8 R8, TextReader16 R16>
struct integer_traits {
    using value_type = T;
    using raw_type = std::conditional_t<std::is_same_v<T, bool>, unsigned char, T>;
    static constexpr std::uint32_t kMaxChars = MaxChars;
    static constexpr bool kIsSigned = std::is_signed_v<T>;
    // Whether a text starting with the four letters "true" reads as 1.
    static constexpr bool kTrueRule = TrueRule;
    static constexpr TextReader8 kReader8 = R8;
    static constexpr TextReader16 kReader16 = R16;
};

// MaxChars is the length of the longest decimal text, minus sign included;
// the boolean keeps 7 for the width of its column although its text is "0"/"1".
template <> struct type_traits<bool>
    : integer_traits<bool, 7, false, TextReader8::Signed64, TextReader16::Long> {};
template <> struct type_traits<unsigned char>
    : integer_traits<unsigned char, 3, false, TextReader8::Signed64, TextReader16::Long> {};
template <> struct type_traits<short>
    : integer_traits<short, 6, true, TextReader8::Signed64, TextReader16::Long> {};
template <> struct type_traits<unsigned short>
    : integer_traits<unsigned short, 5, true, TextReader8::Signed64, TextReader16::Long> {};
template <> struct type_traits<int>
    : integer_traits<int, 11, true, TextReader8::Signed64, TextReader16::Long> {};
template <> struct type_traits<unsigned int>
    : integer_traits<unsigned int, 10, true, TextReader8::Unsigned64, TextReader16::ULong> {};
template <> struct type_traits<long long>
    : integer_traits<long long, 20, true, TextReader8::Signed64, TextReader16::LLong> {};
template <> struct type_traits<unsigned long long>
    : integer_traits<unsigned long long, 20, true, TextReader8::ScanULLong, TextReader16::ULLong> {};

// Keeps the value inside the object.
template <class Traits>
class policyInPlace {
public:
    using traits = Traits;
    using value_type = typename Traits::value_type;

protected:
    value_type mValue{};
};

// The NULL flag of the nullable forms; a new value is NULL.
template <class Policy>
class policyNullable {
protected:
    bool mIsNull = true;
};

}  // namespace orx
