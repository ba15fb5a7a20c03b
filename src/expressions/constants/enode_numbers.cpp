// The numeric constants.
#include "expressions/constants/enode_numbers.h"

#include "expressions/constants/literal_parsers.h"
#include "expressions/dump_helpers.h"
#include "values/value_approximate.h"
#include "values/value_money.h"
#include "values/value_numeric.h"
#include "zshared/values/field_types.h"
#include "zshared/values/i_value.h"
#include "zshared/values/value_factory.h"

namespace orx {
namespace {

// The value of the type code, NULL when the node is.
smart_ptr<I_Value> MakeNumberValue(std::uint32_t valueType, bool isNull) {
    smart_ptr<I_Value> value = internal::CreateValue(valueType, isNull ? internal::kValueNullable : 0);
    if (value && isNull) value->put_IsNull(true);
    return value;
}

std::unique_ptr<String> CutText(String const& text, int limit) {
    if (limit >= 0 && text.length() > limit) return std::make_unique<String>(text.c_str(), limit);
    return std::make_unique<String>(text);
}

// Parses a literal with String's reader of 32-bit numbers (bit and byte literals).
long long ParseIntLiteral(char const* literal) {
    String text = String::fromUtf8(literal ? literal : "");
    return static_cast<int>(text.parseLLong());
}

}  // namespace

// ---- ENode_Int ------------------------------------------------------------------

ENode_Int::ENode_Int(long long value) : ENode_Int(value, kTypeLLong) {}

ENode_Int::ENode_Int(long long value, std::uint32_t valueType) : ENode_Const(kNodeInt), mValue(value) {
    mResultType = kInt;
    mResultValueType = valueType;
    mLengthType = 1;
    mMaxLength = 0;
}

ENode_Int::ENode_Int(ENode_Int const& other) : ENode_Const(other), mValue(other.mValue) { mMaxLength = 0; }

String const& ENode_Int::Text() {
    if (!mText) {
        mText = std::make_unique<String>();
        *mText << mValue;
    }
    return *mText;
}

void ENode_Int::DropText() {
    mText.reset();
    mMaxLength = 0;
}

std::uint32_t ENode_Int::define_length(RecID) {
    if (mMaxLength != 0) return mMaxLength;
    return static_cast<std::uint32_t>(Text().length());
}

char16_t* ENode_Int::str_val(RecID, char16_t* buffer, int length) {
    String const& text = Text();
    mMaxLength = static_cast<std::uint32_t>(text.length());
    return CopyTextToBuffer(text.c_str(), mMaxLength, buffer, length);
}

std::unique_ptr<String> ENode_Int::str_val(RecID, int limit) {
    String const& text = Text();
    mMaxLength = static_cast<std::uint32_t>(text.length());
    return CutText(text, limit);
}

void ENode_Int::Assign(smart_ptr<I_ENode> other) {
    if (!other) return;
    long long v = other->llong_val(0);
    mIsNull = other->is_null();
    if (mIsNull) return;
    mValue = v;
    DropText();
}

smart_ptr<I_Value> ENode_Int::toValue() {
    smart_ptr<I_Value> value = MakeNumberValue(get_ResultValueType(), mIsNull);
    if (value && !mIsNull) value->put_LLong(mValue);
    return value;
}

void ENode_Int::DumpSelf(I_OStream& stream) {
    String line(DumpName());
    line << mValue << " )";
    print(stream, line);
}

#define ORX_SIGNED_CONST_BODY(Name, ValueType, ArgType, Parse)                                         \
    Name::Name(ArgType value) : ENode_Int(static_cast<long long>(value), ValueType) {}                 \
    Name::Name(char const* literal) : ENode_Int(Parse, ValueType) {}

ORX_SIGNED_CONST_BODY(ENode_Bool, kTypeBoolean, bool, string2bool(literal ? literal : "") ? 1 : 0)
ORX_SIGNED_CONST_BODY(ENode_Short, kTypeShort, short, string_2_vint64(literal ? literal : ""))
ORX_SIGNED_CONST_BODY(ENode_Medium, kTypeMedium, int, string_2_vint64(literal ? literal : ""))
ORX_SIGNED_CONST_BODY(ENode_Long, kTypeLong, int, string_2_vint64(literal ? literal : ""))
ORX_SIGNED_CONST_BODY(ENode_LLong, kTypeLLong, long long, string_2_vint64(literal ? literal : ""))

#undef ORX_SIGNED_CONST_BODY

ENode_Byte::ENode_Byte(signed char value) : ENode_Int(static_cast<long long>(value), kTypeByte) {}
ENode_Byte::ENode_Byte(unsigned char value) : ENode_Int(static_cast<long long>(value), kTypeByte) {}
ENode_Byte::ENode_Byte(char const* literal) : ENode_Int(ParseIntLiteral(literal), kTypeByte) {}

ENode_Bit::ENode_Bit(char const* literal) : ENode_Int(ParseIntLiteral(literal), kTypeBoolean) {}

// ---- ENode_UInt -----------------------------------------------------------------

ENode_UInt::ENode_UInt(unsigned long long value) : ENode_UInt(value, kTypeULLong) {}

ENode_UInt::ENode_UInt(unsigned long long value, std::uint32_t valueType) : ENode_Const(kNodeInt), mValue(value) {
    mResultType = kInt;
    mResultValueType = valueType;
    mLengthType = 1;
    mMaxLength = 0;
}

ENode_UInt::ENode_UInt(ENode_UInt const& other) : ENode_Const(other), mValue(other.mValue) { mMaxLength = 0; }

String const& ENode_UInt::Text() {
    if (!mText) {
        mText = std::make_unique<String>();
        *mText << mValue;
    }
    return *mText;
}

std::uint32_t ENode_UInt::define_length(RecID) {
    if (mMaxLength != 0) return mMaxLength;
    return static_cast<std::uint32_t>(Text().length());
}

char16_t* ENode_UInt::str_val(RecID, char16_t* buffer, int length) {
    String const& text = Text();
    mMaxLength = static_cast<std::uint32_t>(text.length());
    return CopyTextToBuffer(text.c_str(), mMaxLength, buffer, length);
}

std::unique_ptr<String> ENode_UInt::str_val(RecID, int limit) {
    String const& text = Text();
    mMaxLength = static_cast<std::uint32_t>(text.length());
    return CutText(text, limit);
}

void ENode_UInt::Assign(smart_ptr<I_ENode> other) {
    if (!other) return;
    long long v = other->llong_val(0);
    mIsNull = other->is_null();
    if (mIsNull) return;
    mValue = static_cast<unsigned long long>(v);
    mText.reset();
    mMaxLength = 0;
}

smart_ptr<I_Value> ENode_UInt::toValue() {
    smart_ptr<I_Value> value = MakeNumberValue(get_ResultValueType(), mIsNull);
    if (value && !mIsNull) value->put_ULLong(mValue);
    return value;
}

void ENode_UInt::DumpSelf(I_OStream& stream) {
    String line(DumpName());
    line << mValue << " )";
    print(stream, line);
}

#define ORX_UNSIGNED_CONST_BODY(Name, ValueType, ArgType)                                          \
    Name::Name(ArgType value) : ENode_UInt(static_cast<unsigned long long>(value), ValueType) {}   \
    Name::Name(char const* literal) : ENode_UInt(string_2_vuint64(literal ? literal : ""), ValueType) {}

ORX_UNSIGNED_CONST_BODY(ENode_UShort, kTypeUShort, unsigned short)
ORX_UNSIGNED_CONST_BODY(ENode_UMedium, kTypeUMedium, unsigned int)
ORX_UNSIGNED_CONST_BODY(ENode_ULong, kTypeULong, unsigned int)
ORX_UNSIGNED_CONST_BODY(ENode_ULLong, kTypeULLong, unsigned long long)

#undef ORX_UNSIGNED_CONST_BODY

// ---- ENode_Double ---------------------------------------------------------------

ENode_Double::ENode_Double(double value) : ENode_Double(value, kDouble, kTypeDouble) {}

ENode_Double::ENode_Double(double value, std::uint32_t resultType, std::uint32_t valueType)
    : ENode_Const(kNodeDouble), mValue(value) {
    mResultType = resultType;
    mResultValueType = valueType;
    mLengthType = 1;
    mMaxLength = 0;
}

ENode_Double::ENode_Double(ENode_Double const& other) : ENode_Const(other), mValue(other.mValue) { mMaxLength = 0; }

long long ENode_Double::llong_val(RecID) { return value_detail::FromFloating<long long>(mValue); }

String const& ENode_Double::Text() {
    if (!mText) {
        mText = std::make_unique<String>();
        *mText << mValue;
    }
    return *mText;
}

std::uint32_t ENode_Double::define_length(RecID) {
    if (mMaxLength != 0) return mMaxLength;
    return static_cast<std::uint32_t>(Text().length());
}

char16_t* ENode_Double::str_val(RecID, char16_t* buffer, int length) {
    String const& text = Text();
    mMaxLength = static_cast<std::uint32_t>(text.length());
    return CopyTextToBuffer(text.c_str(), mMaxLength, buffer, length);
}

std::unique_ptr<String> ENode_Double::str_val(RecID, int limit) {
    String const& text = Text();
    mMaxLength = static_cast<std::uint32_t>(text.length());
    return CutText(text, limit);
}

void ENode_Double::Assign(smart_ptr<I_ENode> other) {
    if (!other) return;
    double v = other->double_val(0);
    mIsNull = other->is_null();
    if (mIsNull) return;
    mValue = v;
    mText.reset();
    mMaxLength = 0;
}

smart_ptr<I_Value> ENode_Double::toValue() {
    smart_ptr<I_Value> value(static_cast<I_Value*>(new Value_double_null(gDoubleDefaultPrecision, gDoubleDefaultScale)));
    if (mIsNull) {
        value->put_IsNull(true);
    } else {
        value->put_Double(mValue);
    }
    return value;
}

void ENode_Double::DumpSelf(I_OStream& stream) {
    String line(DumpName());
    line << mValue << " )";
    print(stream, line);
}

ENode_Money::ENode_Money(char const* literal)
    : ENode_Double(string_2_double(literal ? literal : ""), kMoney, kTypeMoney) {}

ENode_Money::ENode_Money(double value) : ENode_Double(value, kMoney, kTypeMoney) {}

smart_ptr<I_Value> ENode_Money::toValue() {
    smart_ptr<I_Value> value = MakeMoneyValue(true);
    if (mIsNull) {
        value->put_IsNull(true);
    } else {
        value->put_Double(mValue);
    }
    return value;
}

}  // namespace orx
