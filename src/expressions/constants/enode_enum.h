// ENode_Enum: a value of a user enumeration type (its number and the
// type); its text is the value's identifier in the type. ENode_Variant: a
// variant value, held by reference and deep-copied with the node.
#pragma once

#include <memory>

#include "expressions/constants/enode_const.h"

namespace orx {

class I_Type_Enumerated;

// An operand's value for the record as a number of the enumeration type: a
// STRING operand is looked up as an identifier (0 without text, and 0 for a
// text that names nothing of the type, as a search for it reads it), any
// other is read as a number and checked against the type.
std::uint32_t enum_val(I_ENode& operand, smart_ptr<I_Type_Enumerated> type, RecID id);

// The enumeration type whose numbers the node's values are: its custom
// type's (an enumeration constant), an enumeration field's own; null for
// any other node.
smart_ptr<I_Type_Enumerated> EnumerationOf(I_ENode const& node);

class ENode_Enum : public ENode_Const {
public:
    // Checks that the type has the value (0 is always accepted).
    ENode_Enum(smart_ptr<I_Type_Enumerated> type, unsigned int value);
    ENode_Enum(ENode_Enum const& other);
    ~ENode_Enum() override;
    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new ENode_Enum(*this)); }

    int long_val(RecID) override { return static_cast<int>(mValue); }
    long long llong_val(RecID) override { return mValue; }
    double double_val(RecID) override { return mValue; }
    // The identifier of the value.
    char16_t* str_val(RecID id, char16_t* buffer, int length) override;
    std::unique_ptr<String> str_val(RecID id, int limit) override;
    void Assign(smart_ptr<I_ENode> other) override;
    std::uint32_t define_length(RecID) override;
    // An 8-bit or 16-bit enumeration value by the type's identifier count;
    // any other count: xFeatureError 0xA000 "Not enum8 or enum16".
    smart_ptr<I_Value> toValue() override;
    void DumpSelf(I_OStream& stream) override;

    std::uint32_t get_Value() const { return mValue; }

private:
    String const& Text();

    std::uint32_t mValue;
    std::unique_ptr<String> mText;
    smart_ptr<I_Type_Enumerated> mEnumType;
};

class ENode_Variant : public ENode_Const {
public:
    // Without a variant the node makes an empty one.
    explicit ENode_Variant(smart_ptr<I_ValueVariant> variant = nullptr);
    ENode_Variant(ENode_Variant const& other);
    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new ENode_Variant(*this)); }

    int long_val(RecID) override;
    long long llong_val(RecID) override;
    double double_val(RecID) override;
    char16_t* str_val(RecID id, char16_t* buffer, int length) override;
    std::unique_ptr<String> str_val(RecID id, int limit) override;
    smart_ptr<I_ENode> array_val(RecID) override { return nullptr; }
    smart_ptr<I_ValueVariant> variant_val(RecID) override;
    void Assign(smart_ptr<I_ENode> other) override;
    std::uint32_t define_length(RecID) override;
    // A copy of the variant.
    smart_ptr<I_Value> toValue() override;
    void DumpSelf(I_OStream& stream) override;

    smart_ptr<I_ValueVariant> const& get_Variant() const { return mVariant; }

private:
    smart_ptr<I_Value> Held() const;

    smart_ptr<I_ValueVariant> mVariant;
};

}  // namespace orx
