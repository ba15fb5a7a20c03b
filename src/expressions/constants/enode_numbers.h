// The numeric constants: ENode_Int (a signed 64-bit value) with the typed
// literal classes of the integer types, ENode_UInt (unsigned 64-bit) with
// the unsigned ones, ENode_Double and ENode_Money. Each class differs from
// its base only in the value type it announces (the value class toValue
// makes) and its dump line; a number wider than the class's type is kept
// whole and only toValue narrows it.
//
// The text of the value is made once, on first demand, and kept until
// Assign changes the value.
#pragma once

#include <cstdint>
#include <memory>

#include "expressions/constants/enode_const.h"

namespace orx {

class ENode_Int : public ENode_Const {
public:
    explicit ENode_Int(long long value);
    ENode_Int(ENode_Int const& other);
    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new ENode_Int(*this)); }

    int long_val(RecID) override { return static_cast<int>(mValue); }
    long long llong_val(RecID) override { return mValue; }
    double double_val(RecID) override { return static_cast<double>(mValue); }
    char16_t* str_val(RecID id, char16_t* buffer, int length) override;
    std::unique_ptr<String> str_val(RecID id, int limit) override;
    void Assign(smart_ptr<I_ENode> other) override;
    std::uint32_t define_length(RecID) override;
    smart_ptr<I_Value> toValue() override;
    void DumpSelf(I_OStream& stream) override;

    long long get_Value() const { return mValue; }

protected:
    ENode_Int(long long value, std::uint32_t valueType);
    virtual char const* DumpName() const { return "ENode_Int( "; }
    String const& Text();
    void DropText();

    long long mValue;

private:
    std::unique_ptr<String> mText;
};

class ENode_UInt : public ENode_Const {
public:
    explicit ENode_UInt(unsigned long long value);
    ENode_UInt(ENode_UInt const& other);
    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new ENode_UInt(*this)); }

    int long_val(RecID) override { return static_cast<int>(mValue); }
    long long llong_val(RecID) override { return static_cast<long long>(mValue); }
    double double_val(RecID) override { return static_cast<double>(mValue); }
    char16_t* str_val(RecID id, char16_t* buffer, int length) override;
    std::unique_ptr<String> str_val(RecID id, int limit) override;
    void Assign(smart_ptr<I_ENode> other) override;
    std::uint32_t define_length(RecID) override;
    smart_ptr<I_Value> toValue() override;
    void DumpSelf(I_OStream& stream) override;

    unsigned long long get_Value() const { return mValue; }

protected:
    ENode_UInt(unsigned long long value, std::uint32_t valueType);
    virtual char const* DumpName() const { return "ENode_UInt( "; }
    String const& Text();

    unsigned long long mValue;

private:
    std::unique_ptr<String> mText;
};

class ENode_Double : public ENode_Const {
public:
    explicit ENode_Double(double value);
    ENode_Double(ENode_Double const& other);
    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new ENode_Double(*this)); }

    // Truncated toward zero; NaN gives 0 and values beyond 64 bits stop at
    // the limits.
    int long_val(RecID id) override { return static_cast<int>(llong_val(id)); }
    long long llong_val(RecID) override;
    double double_val(RecID) override { return mValue; }
    char16_t* str_val(RecID id, char16_t* buffer, int length) override;
    std::unique_ptr<String> str_val(RecID id, int limit) override;
    void Assign(smart_ptr<I_ENode> other) override;
    std::uint32_t define_length(RecID) override;
    smart_ptr<I_Value> toValue() override;
    void DumpSelf(I_OStream& stream) override;

    double get_Value() const { return mValue; }

protected:
    ENode_Double(double value, std::uint32_t resultType, std::uint32_t valueType);
    virtual char const* DumpName() const { return "ENode_Double( "; }
    String const& Text();

    double mValue;

private:
    std::unique_ptr<String> mText;
};

// A money amount: a double of result type MONEY.
class ENode_Money : public ENode_Double {
public:
    explicit ENode_Money(char const* literal);
    explicit ENode_Money(double value);
    ENode_Money(ENode_Money const& other) = default;
    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new ENode_Money(*this)); }
    smart_ptr<I_Value> toValue() override;

protected:
    char const* DumpName() const override { return "ENode_Money( "; }
};

// The typed literal classes over ENode_Int: the value type and dump name.
#define ORX_SIGNED_CONST(Name, ValueType, DumpText, ArgType)                                 \
    class Name : public ENode_Int {                                                         \
    public:                                                                                 \
        explicit Name(ArgType value);                                                       \
        explicit Name(char const* literal);                                                 \
        Name(Name const& other) = default;                                                  \
        smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new Name(*this)); }   \
                                                                                            \
    protected:                                                                              \
        char const* DumpName() const override { return DumpText; }                          \
    };

ORX_SIGNED_CONST(ENode_Bool, 2, "ENode_Bool( ", bool)
ORX_SIGNED_CONST(ENode_Short, 4, "ENode_Short( ", short)
ORX_SIGNED_CONST(ENode_Medium, 6, "ENode_Medium( ", int)
ORX_SIGNED_CONST(ENode_Long, 8, "ENode_Long( ", int)
ORX_SIGNED_CONST(ENode_LLong, 10, "ENode_LLong( ", long long)

#undef ORX_SIGNED_CONST

// A byte constant. From a signed char the number is sign-extended; a byte
// read from a stored value (an unsigned 8-bit number) keeps its 0..255.
class ENode_Byte : public ENode_Int {
public:
    explicit ENode_Byte(signed char value);
    explicit ENode_Byte(unsigned char value);
    explicit ENode_Byte(char const* literal);
    ENode_Byte(ENode_Byte const& other) = default;
    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new ENode_Byte(*this)); }

protected:
    char const* DumpName() const override { return "ENode_Byte( "; }
};

// A bit literal: made from text only.
class ENode_Bit : public ENode_Int {
public:
    explicit ENode_Bit(char const* literal);
    ENode_Bit(ENode_Bit const& other) = default;
    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new ENode_Bit(*this)); }

protected:
    char const* DumpName() const override { return "Bit( "; }
};

#define ORX_UNSIGNED_CONST(Name, ValueType, DumpText, ArgType)                               \
    class Name : public ENode_UInt {                                                        \
    public:                                                                                 \
        explicit Name(ArgType value);                                                       \
        explicit Name(char const* literal);                                                 \
        Name(Name const& other) = default;                                                  \
        smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new Name(*this)); }   \
                                                                                            \
    protected:                                                                              \
        char const* DumpName() const override { return DumpText; }                          \
    };

ORX_UNSIGNED_CONST(ENode_UShort, 5, "ENode_UShort( ", unsigned short)
ORX_UNSIGNED_CONST(ENode_UMedium, 7, "ENode_UMedium( ", unsigned int)
ORX_UNSIGNED_CONST(ENode_ULong, 9, "ENode_ULong( ", unsigned int)
ORX_UNSIGNED_CONST(ENode_ULLong, 11, "ENode_ULLong( ", unsigned long long)

#undef ORX_UNSIGNED_CONST

}  // namespace orx
