// RAND_STRING, RAND_BINARY and RAND_REGEXP.
#include "functions/random_strings/random_strings.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "expressions/functions/func_factory.h"
#include "kernel/text/regex_parser.h"
#include "zshared/codecs/random.h"

namespace orx {
namespace {

// Builds random text one record at a time. The two length-driven functions share a base:
// Preprocess settles whether the length is constant, Build draws a number below 1 for each unit,
// and the subclass's Unit turns it into a letter or a byte. The pattern function keeps a parsed
// generator and feeds it one integer. Preprocess has to run first, since it sets the flags that
// say whether a kept length or generator may be used again.
constexpr char16_t kLatinSymbols[] = u"abcdefghijklmnopqrstuvwxyz";

// Value() lies below 1; a value of exactly 1 would still pick a unit.
double Below1(double v) { return v >= 1.0 ? v - 0.1 : v; }

}  // namespace

// ---- RAND_STRING and RAND_BINARY ----------------------------------------------------

ENode_Func_Rand_Units::ENode_Func_Rand_Units(ENode_Func_Rand_Units const& other)
    : ENode_Func_StringBuilt(other), mLength(other.mLength) {}

smart_ptr<I_ENode> ENode_Func_Rand_Units::Preprocess(Environment* env) {
    // The length type follows from the flag, so it is settled first.
    mLengthConst = Arg(1)->is_const();
    smart_ptr<I_ENode> replaced = ENode_Func_StringBuilt::Preprocess(env);
    // A constant length is read once, at record 0; Build then only tests mLengthNull and takes
    // mLength as it stands.
    if (mLengthConst) mLengthNull = !CalculateLengthValue(0);
    return replaced;
}

// Leaves the length in mLength and answers whether it is usable. A negative one is stored as 0,
// because define_length ignores the answer and casts mLength to unsigned: -5 would become
// 18446744073709551611.
bool ENode_Func_Rand_Units::CalculateLengthValue(RecID id) {
    mLength = Arg(1)->long_val(id);
    bool null = Arg(1)->is_null();
    if (mLength < 0) {
        mLength = 0;
        return false;
    }
    return !null;
}

bool ENode_Func_Rand_Units::Build(RecID id, std::int64_t room, String& out) {
    if (mLengthConst ? mLengthNull : !CalculateLengthValue(id)) return false;
    // The room cuts the length before the size check, so a length of 10 with room for 4 draws 4
    // units.
    std::int64_t n = std::min<std::int64_t>(mLength, room);
    if (n == 0) return true;
    CheckTextLength(static_cast<std::uint64_t>(n), get_NodeName());
    Random random;
    char16_t* at = out.getBuffer(static_cast<int>(n));
    for (std::int64_t i = 0; i < n; ++i) at[i] = Unit(Below1(random.Value()));
    out.releaseBuffer(static_cast<int>(n));
    return true;
}

std::uint32_t ENode_Func_Rand_Units::define_length(RecID id) {
    if (!mLengthConst) CalculateLengthValue(id);
    return SaturatedLength(static_cast<std::uint64_t>(mLength));
}

std::uint32_t ENode_Func_Rand_Units::setup_length_type() { return mLengthType = mLengthConst ? 1 : 2; }

ENode_Func_Rand_String::ENode_Func_Rand_String() {
    put_Name("RAND_STRING");
    put_ArgLimits(1, 1);
    put_Descriptions("inLength", "Returns the random string of inLength length. ");
    put_Volatility(kVolatile);
}

// The cast drops the fraction: 0.5 gives index 13, the letter n. Numbers below 1 keep the index
// within 0 to 25.
char16_t ENode_Func_Rand_String::Unit(double v) const { return kLatinSymbols[static_cast<int>(v * 26)]; }

ENode_Func_Rand_Binary::ENode_Func_Rand_Binary() {
    put_Name("RAND_BINARY");
    put_ArgLimits(1, 1);
    put_Descriptions("inLength", "Returns the random binary data of inLength length. ");
    put_Volatility(kVolatile);
}

// One byte, one unit: the 8-bit text is read byte for byte.
char16_t ENode_Func_Rand_Binary::Unit(double v) const { return static_cast<char16_t>(static_cast<int>(v * 256)); }

// ---- RAND_REGEXP ----------------------------------------------------------------------

ENode_Func_Rand_RegExp_String::ENode_Func_Rand_RegExp_String() {
    put_Name("RAND_REGEXP");
    put_ArgLimits(1, 2);
    put_Descriptions("inPattern [, inRandValue]",
                     "Returns the random string following inPatern. inRandValue is used instead of internal random "
                     "value if mentioned.");
    put_Volatility(kVolatile);
}

ENode_Func_Rand_RegExp_String::ENode_Func_Rand_RegExp_String(ENode_Func_Rand_RegExp_String const& other)
    : Cloneable(other) {}

smart_ptr<I_ENode> ENode_Func_Rand_RegExp_String::Preprocess(Environment* env) {
    smart_ptr<I_ENode> replaced = ENode_Func_StringBuilt::Preprocess(env);
    // Cleared before CalculatePattern runs, which would otherwise return early without parsing,
    // and set only afterwards.
    mPatternFixed = false;
    mGenerator = nullptr;
    if (Arg(1)->is_const()) {
        CalculatePattern(0);
        mPatternFixed = true;
    }
    return replaced;
}

// The pointer stays owned by mGenerator. With a pattern read per record the next call replaces the
// generator, so use the result at once and do not keep it.
I_Generator* ENode_Func_Rand_RegExp_String::CalculatePattern(RecID id) {
    // A null generator is a settled answer too: a constant pattern that was NULL or refused is not
    // parsed again.
    if (mPatternFixed) return mGenerator.get();
    std::unique_ptr<String> pattern = Arg(1)->str_val(id, -1);
    if (Arg(1)->is_null() || !pattern) mGenerator = nullptr;
    else mGenerator = RegexParser::parseExpression(*pattern);
    return mGenerator.get();
}

bool ENode_Func_Rand_RegExp_String::Build(RecID id, std::int64_t room, String& out) {
    I_Generator* generator = CalculatePattern(id);
    if (!generator) return false;
    std::int32_t value = 0;
    if (get_ChildCount() >= 2) {
        value = Arg(2)->long_val(id);
        // A NULL inRandValue makes the result NULL; it does not fall back to rand().
        if (Arg(2)->is_null()) return false;
    } else {
        value = std::rand();
    }
    std::string text;
    generator->Generate(text, value);
    if (static_cast<std::int64_t>(text.size()) > room) text.resize(static_cast<std::size_t>(room));
    out = String::fromUtf8(text);
    if (out.length() > room) out.truncate(static_cast<int>(room));
    return true;
}

std::uint32_t ENode_Func_Rand_RegExp_String::define_length(RecID id) {
    I_Generator* generator = CalculatePattern(id);
    return generator ? SaturatedLength(generator->get_MaxLenth()) : 0;
}

namespace {
template <class T>
ENode_Func* Make() {
    return new T;
}
}  // namespace

ORX_REGISTER_FUNC("rand_string", Make<ENode_Func_Rand_String>);
ORX_REGISTER_FUNC("next_string_rand", Make<ENode_Func_Rand_String>);
ORX_REGISTER_FUNC("rand_binary", Make<ENode_Func_Rand_Binary>);
ORX_REGISTER_FUNC("next_binary_rand", Make<ENode_Func_Rand_Binary>);
ORX_REGISTER_FUNC("rand_regexp", Make<ENode_Func_Rand_RegExp_String>);

}  // namespace orx
