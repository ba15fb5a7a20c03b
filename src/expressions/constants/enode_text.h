// The text and byte constants. ENode_Str holds a UTF-16 text (string
// literals, folded string expressions, the kernel's text answers);
// ENode_BlobText and ENode_Method_Str mark a text-BLOB literal and the
// formula of a calculated field. ENode_Str_UTF8 keeps UTF-8 bytes (the key
// of a key-value statement). ENode_HexStr holds a hexadecimal literal and
// the bytes it stands for; its subclasses differ in the value type they
// announce and the value they make.
//
// Lengths: a text's maximum length is its length in UTF-16 units, that of
// UTF-8 bytes their byte count (never fewer than the units they decode to),
// that of a binary constant its byte count.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "expressions/constants/enode_const.h"

namespace orx {

class ENode_Str : public ENode_Const {
public:
    ENode_Str(char16_t const* text, int count = -1);
    explicit ENode_Str(String const& text);
    // The bytes decoded as UTF-8.
    explicit ENode_Str(char const* utf8);
    // An empty text that announces `capacity` as its maximum length: the
    // typed holder of a string variable before it has a value.
    explicit ENode_Str(int capacity);
    ENode_Str(ENode_Str const& other) = default;
    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new ENode_Str(*this)); }

    // 1 when the text begins with "true" in any case, else the number the
    // text starts with.
    int long_val(RecID) override;
    long long llong_val(RecID) override;
    double double_val(RecID) override;
    char16_t* str_val(RecID id, char16_t* buffer, int length) override;
    std::unique_ptr<String> str_val(RecID id, int limit) override;
    // The text's own length.
    std::uint32_t get_TextBound() override { return static_cast<std::uint32_t>(mText.length()); }
    void Assign(smart_ptr<I_ENode> other) override;
    smart_ptr<I_Value> toValue() override;
    void DumpSelf(I_OStream& stream) override;

    String const& get_Text() const { return mText; }

protected:
    void put_Text(String text);
    virtual char const* DumpName() const { return "ENode_Str( '"; }
    String mText;
};

class ENode_BlobText : public ENode_Str {
public:
    explicit ENode_BlobText(char const* utf8);
    ENode_BlobText(ENode_BlobText const& other) = default;
    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new ENode_BlobText(*this)); }

protected:
    char const* DumpName() const override { return "ENode_BlobText( '"; }
};

class ENode_Method_Str : public ENode_Str {
public:
    explicit ENode_Method_Str(String const& text) : ENode_Str(text) {}
    ENode_Method_Str(ENode_Method_Str const& other) = default;
    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new ENode_Method_Str(*this)); }

protected:
    char const* DumpName() const override { return "ENode_Method_Str( '"; }
};

// UTF-8 bytes kept as they are. Its numbers read the bytes as a hexadecimal
// number.
class ENode_Str_UTF8 : public ENode_Const {
public:
    explicit ENode_Str_UTF8(char const* utf8);
    explicit ENode_Str_UTF8(std::string bytes);
    ENode_Str_UTF8(ENode_Str_UTF8 const& other) = default;
    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new ENode_Str_UTF8(*this)); }

    int long_val(RecID) override;
    long long llong_val(RecID) override;
    double double_val(RecID) override;
    // The decoded text.
    char16_t* str_val(RecID id, char16_t* buffer, int length) override;
    // The bytes cut to `limit` bytes, decoded.
    std::unique_ptr<String> str_val(RecID id, int limit) override;
    smart_ptr<I_Value> toValue() override;
    void DumpSelf(I_OStream& stream) override;

    std::string const& get_Bytes() const { return mBytes; }

private:
    std::string mBytes;
};

// A hexadecimal literal: the text as written and its bytes. Its numbers
// read the text (not the bytes) as a hexadecimal number; its text forms
// hand out the bytes themselves, two to a code unit in machine order.
class ENode_HexStr : public ENode_Const {
public:
    explicit ENode_HexStr(char const* hexText);
    ENode_HexStr(ENode_HexStr const& other) = default;
    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new ENode_HexStr(*this)); }

    int long_val(RecID) override;
    long long llong_val(RecID) override;
    double double_val(RecID) override;
    // The whole byte count when it fits in `length` units, else
    // 2 * length - 2 bytes; a zero unit follows when there is room.
    char16_t* str_val(RecID id, char16_t* buffer, int length) override;
    // Half the bytes (at most 2 * limit) in code units; an odd last byte is
    // dropped.
    std::unique_ptr<String> str_val(RecID id, int limit) override;
    // A binary value of the class's value code holding the bytes.
    smart_ptr<I_Value> toValue() override;
    void DumpSelf(I_OStream& stream) override;

    std::string const& get_Literal() const { return mLiteral; }
    std::vector<std::uint8_t> const& get_Bytes() const { return mBytes; }

protected:
    ENode_HexStr(char const* hexText, std::uint32_t valueType);
    virtual char const* DumpName() const { return "ENode_HexStr( '"; }
    virtual std::uint32_t ValueCode() const { return 21; }

private:
    std::string mLiteral;
    std::vector<std::uint8_t> mBytes;
};

#define ORX_BINARY_CONST(Name, ValueType, Code)                                              \
    class Name : public ENode_HexStr {                                                      \
    public:                                                                                 \
        explicit Name(char const* hexText) : ENode_HexStr(hexText, ValueType) {}            \
        Name(Name const& other) = default;                                                  \
        smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new Name(*this)); }   \
                                                                                            \
    protected:                                                                              \
        char const* DumpName() const override { return #Name "( '"; }                       \
        std::uint32_t ValueCode() const override { return Code; }                           \
    };

ORX_BINARY_CONST(ENode_FixedBinary, 21, 21)
ORX_BINARY_CONST(ENode_VarBinary, 22, 22)
// A BLOB literal makes a fixed-binary value: no value class of its own.
ORX_BINARY_CONST(ENode_Blob, 23, 21)
ORX_BINARY_CONST(ENode_BlobPicture, 25, 25)

#undef ORX_BINARY_CONST

}  // namespace orx
