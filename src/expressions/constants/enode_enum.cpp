// Enumeration and variant constants.
#include "expressions/constants/enode_enum.h"

#include "expressions/dump_helpers.h"
#include "expressions/field_nodes/enode_field.h"
#include "fields/numeric/enum_fields.h"
#include "kernel/errors/error_codes.h"
#include "kernel/errors/exceptions.h"
#include "schema/i_type.h"
#include "values/enum_check.h"
#include "values/value_enum.h"
#include "zshared/values/field_types.h"
#include "zshared/values/i_value.h"
#include "zshared/values/i_value_variant.h"
#include "zshared/values/value_factory.h"

namespace orx {
namespace {

// The answer is a bare pointer, so callers use it only while they hold the variant it came from.
I_Value* ValueSide(I_ValueVariant* variant) {
    return variant ? static_cast<I_Value*>(variant->QueryInterface(IID_I_Value)) : nullptr;
}

smart_ptr<I_ValueVariant> NewVariant() {
    smart_ptr<I_Value> value = internal::CreateValue(kTypeVariant, internal::kValueNullable);
    return value ? smart_ptr<I_ValueVariant>(static_cast<I_ValueVariant*>(value->QueryInterface(IID_I_ValueVariant)))
                 : nullptr;
}

// Makes a deep copy, so later changes to either variant do not reach the other. A null variant or
// a failed clone gives a fresh empty variant instead of null.
smart_ptr<I_ValueVariant> CopyVariant(I_ValueVariant* variant) {
    I_Value* value = ValueSide(variant);
    if (value == nullptr) return NewVariant();
    smart_ptr<I_Value> copy = value->Clone(true);
    return copy ? smart_ptr<I_ValueVariant>(static_cast<I_ValueVariant*>(copy->QueryInterface(IID_I_ValueVariant)))
                : NewVariant();
}

// The text is taken by value, so cutting it never shortens the text an ENode_Enum keeps. A
// negative limit means uncut.
std::unique_ptr<String> Cut(String text, int limit) {
    if (limit >= 0 && text.length() > limit) text.truncate(limit);
    return std::make_unique<String>(std::move(text));
}

}  // namespace

std::uint32_t enum_val(I_ENode& operand, smart_ptr<I_Type_Enumerated> type, RecID id) {
    if (operand.get_ResultType() == I_ENode::kString) {
        std::unique_ptr<String> text = operand.str_val(id, -1);
        // This test comes before the one for the type, so an operand without text gives 0 even
        // when no type is known.
        if (!text) return 0;
        if (!type) throw xException(kErrNoEnumeratedType, String());
        std::uint32_t number = 0;
        LookUpEnumValue(*text, *type, number);
        return static_cast<std::uint16_t>(number);
    }
    long long v = operand.long_val(id);
    auto number = static_cast<std::uint16_t>(v);
    // The range is tested on the wide number and not on the narrowed one: 65537 narrows to 1,
    // which the type may well have, and would pass CheckValue.
    if (v < 0 || v > 0xFFFF) throw xValueError(kErrValueNotInEnumeration, String() << v, String());
    CheckValue(number, type);
    return number;
}

// A custom type decides alone: if it is not an enumeration the answer is null, and the field is
// not looked at.
smart_ptr<I_Type_Enumerated> EnumerationOf(I_ENode const& node) {
    if (smart_ptr<I_Type> custom = node.get_CustomType())
        return smart_ptr<I_Type_Enumerated>(static_cast<I_Type_Enumerated*>(custom->QueryInterface(IID_I_Type_Enumerated)));
    if (node.get_Type() != I_ENode::kNodeField) return nullptr;
    auto const* field = dynamic_cast<ENode_Field const*>(&node);
    // Each cast answers null when it does not fit, so a field of another kind ends as null without
    // an error.
    auto const* enumeration = field ? dynamic_cast<ZEnum_imp const*>(field->get_Field()) : nullptr;
    return enumeration ? enumeration->get_EnumType() : nullptr;
}

// ---- ENode_Enum -------------------------------------------------------------------

ENode_Enum::ENode_Enum(smart_ptr<I_Type_Enumerated> type, unsigned int value)
    : ENode_Const(kNodeInt), mValue(value), mEnumType(std::move(type)) {
    mResultType = kEnum;
    mResultValueType = 1;
    mLengthType = 2;
    // This must come before the narrowing cast below: 65536 would narrow to 0, a value that is
    // always accepted.
    if (value > 0xFFFF) throw xValueError(kErrValueNotInEnumeration, String() << value, String());
    CheckValue(static_cast<std::uint16_t>(value), mEnumType);
    // Publishing the type as the custom type is what lets EnumerationOf find it on this node.
    if (mEnumType) put_CustomType(smart_ptr<I_Type>(static_cast<I_Type*>(mEnumType->QueryInterface(IID_I_Type))));
}

ENode_Enum::ENode_Enum(ENode_Enum const& other)
    : ENode_Const(other), mValue(other.mValue), mEnumType(other.mEnumType) {
    // The base's copy brought the source's length along; 0 makes define_length measure the copy's
    // own text.
    mMaxLength = 0;
}

ENode_Enum::~ENode_Enum() = default;

// Looks the identifier up on first use and keeps it until Assign drops it, so the reference must
// not be held across an Assign. Without a type the text is empty.
String const& ENode_Enum::Text() {
    if (!mText) mText = std::make_unique<String>(mEnumType ? mEnumType->get_IdentAsString(static_cast<std::uint16_t>(mValue)) : String());
    return *mText;
}

// A length that was set wins. The measured one is not stored, unlike in ENode_Variant.
std::uint32_t ENode_Enum::define_length(RecID) {
    if (mMaxLength != 0) return mMaxLength;
    return static_cast<std::uint32_t>(Text().length());
}

char16_t* ENode_Enum::str_val(RecID, char16_t* buffer, int length) {
    String const& text = Text();
    return CopyTextToBuffer(text.c_str(), static_cast<std::uint32_t>(text.length()), buffer, length);
}

std::unique_ptr<String> ENode_Enum::str_val(RecID, int limit) { return Cut(Text(), limit); }

void ENode_Enum::Assign(smart_ptr<I_ENode> other) {
    if (!other) return;
    if (other->get_ResultType() != kString) {
        // Read only for its effect on the source's null flag, which is asked for next; enum_val
        // reads the number again.
        other->long_val(0);
    }
    mIsNull = other->is_null();
    if (mIsNull) return;
    if (other->get_ResultType() == kString) {
        // A text given to the value must name one of the type's.
        std::unique_ptr<String> text = other->str_val(0, -1);
        mValue = text ? static_cast<std::uint16_t>(GetEnumValueAsInt(*text, mEnumType)) : 0;
    } else {
        // If enum_val refuses the number it throws before the assignment, so the old value and its
        // kept text still match.
        mValue = enum_val(*other, mEnumType, 0);
    }
    // The kept text names the former number and has to be rebuilt.
    mText.reset();
    mMaxLength = 0;
}

// The type's largest identifier count picks the width: 255 gives the 8-bit value, 65535 the 16-bit
// one. A constant without a type counts 0 and ends in the exception.
smart_ptr<I_Value> ENode_Enum::toValue() {
    std::uint32_t count = mEnumType ? mEnumType->get_MaxIdentCount() : 0;
    smart_ptr<I_Value> value;
    if (count == 255) {
        value = smart_ptr<I_Value>(static_cast<I_Value*>(new Value_enum8(mEnumType)));
    } else if (count == 65535) {
        value = smart_ptr<I_Value>(static_cast<I_Value*>(new Value_enum16(mEnumType)));
    } else {
        throw xFeatureError(kErrFeatureNotSupported, "Not enum8 or enum16");
    }
    value->put_ULong(mValue);
    return value;
}

void ENode_Enum::DumpSelf(I_OStream& stream) {
    String line("ENode_Enum( ");
    line << mValue << " )";
    print(stream, line);
}

// ---- ENode_Variant ----------------------------------------------------------------

ENode_Variant::ENode_Variant(smart_ptr<I_ValueVariant> variant)
    : ENode_Const(kNodeVariant), mVariant(variant ? std::move(variant) : NewVariant()) {
    mResultType = kVariant;
    mResultValueType = kTypeVariant;
    mLengthType = 2;
}

ENode_Variant::ENode_Variant(ENode_Variant const& other) : ENode_Const(other), mVariant(CopyVariant(other.mVariant.get())) {}

// Fetched anew at each read, because the variant is shared and may be given another value through
// get_Variant.
smart_ptr<I_Value> ENode_Variant::Held() const { return mVariant ? mVariant->get_HeldValue() : nullptr; }

int ENode_Variant::long_val(RecID) {
    smart_ptr<I_Value> v = Held();
    // Both a variant holding nothing and one holding a NULL value read as NULL; the flag is set
    // again at every read.
    mIsNull = !v || v->get_IsNull();
    return mIsNull ? 0 : v->get_Long();
}

long long ENode_Variant::llong_val(RecID) {
    smart_ptr<I_Value> v = Held();
    mIsNull = !v || v->get_IsNull();
    return mIsNull ? 0 : v->get_LLong();
}

double ENode_Variant::double_val(RecID) {
    smart_ptr<I_Value> v = Held();
    mIsNull = !v || v->get_IsNull();
    return mIsNull ? 0.0 : v->get_Double();
}

char16_t* ENode_Variant::str_val(RecID, char16_t* buffer, int length) {
    smart_ptr<I_Value> v = Held();
    mIsNull = !v || v->get_IsNull();
    // NULL writes an empty text here, whereas the String form answers null.
    String text = mIsNull ? String() : v->get_String(-1);
    return CopyTextToBuffer(text.c_str(), static_cast<std::uint32_t>(text.length()), buffer, length);
}

std::unique_ptr<String> ENode_Variant::str_val(RecID, int limit) {
    smart_ptr<I_Value> v = Held();
    mIsNull = !v || v->get_IsNull();
    if (mIsNull) return nullptr;
    return Cut(v->get_String(-1), limit);
}

smart_ptr<I_ValueVariant> ENode_Variant::variant_val(RecID) { return CopyVariant(mVariant.get()); }

void ENode_Variant::Assign(smart_ptr<I_ENode> other) {
    if (!other) return;
    // toValue comes before is_null so that the source has been evaluated when its flag is asked
    // for.
    smart_ptr<I_Value> value = other->toValue();
    mIsNull = other->is_null() || !value || value->get_IsNull();
    if (mIsNull) {
        // The NULL is written into the variant itself, so everyone who shares it sees it.
        if (I_Value* side = ValueSide(mVariant.get())) side->put_IsNull(true);
        return;
    }
    if (value->get_Type() == kTypeVariant) {
        if (auto* variant = static_cast<I_ValueVariant*>(value->QueryInterface(IID_I_ValueVariant))) {
            // A variant replaces the held one, and holders of the former variant notice nothing.
            // Any other value is put inside the present variant below, where they do see it.
            mVariant = variant;
            mMaxLength = 0;
            return;
        }
    }
    mVariant->put_HeldValue(value.get());
    mMaxLength = 0;
}

// The length is kept until an Assign of a non-NULL value clears it. As 0 also means not yet known,
// a value of length 0 is asked again each time.
std::uint32_t ENode_Variant::define_length(RecID) {
    if (mMaxLength == 0) {
        smart_ptr<I_Value> v = Held();
        mMaxLength = v ? v->get_MaxChars() : 0;
    }
    return mMaxLength;
}

smart_ptr<I_Value> ENode_Variant::toValue() {
    I_Value* side = ValueSide(mVariant.get());
    // The clone keeps the receiver from changing this node's variant.
    return side ? side->Clone(true) : nullptr;
}

void ENode_Variant::DumpSelf(I_OStream& stream) { print(stream, "ENode_Variant() "); }

}  // namespace orx
