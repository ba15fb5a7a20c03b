// Hexadecimal and bit-string forms: RAWTOHEX (the low byte of each unit of
// a text, two upper-case digits each), HEX (an integer as "0x" and its
// 64-bit two's-complement digits, upper case, no leading zeros), FROMBIN
// (the bytes of a text as eight '0'/'1' characters each, the most
// significant bit first), TOBIN (the reverse: every eight characters one
// byte, '1' a one bit and anything else a zero, a short tail dropped) and
// BINARY_LEFT (the first bytes of a value, or of a BLOB field's data read
// no further, in hexadecimal).
//
// The bytes of a text are its units' low eight bits, so FROMBIN and TOBIN
// are inverse on whole bytes; BINARY_LEFT over anything but a field reads
// the argument's text the same way.
#pragma once

#include "expressions/cloneable.h"
#include <string>

#include "functions/strings/enode_func_string.h"

namespace orx {

class ENode_Field;
class I_FldBlob;

class ENode_Func_RAWTOHEX : public Cloneable<ENode_Func_RAWTOHEX, ENode_Func_StringBuilt> {
public:
    ENode_Func_RAWTOHEX();
    std::uint32_t define_length(RecID id) override;
    std::uint32_t setup_length_type() override;

protected:
    bool Build(RecID id, std::int64_t room, String& out) override;
};

class ENode_Func_HEX : public Cloneable<ENode_Func_HEX, ENode_Func_StringBuilt> {
public:
    ENode_Func_HEX();
    // Bytes (a BLOB, a binary value) give two digits each, as SQLite's hex.
    std::uint32_t define_length(RecID id) override;
    std::uint32_t setup_length_type() override { return mLengthType = 2; }

protected:
    bool Build(RecID id, std::int64_t room, String& out) override;
};

class ENode_Func_FromBin : public Cloneable<ENode_Func_FromBin, ENode_Func_StringBuilt> {
public:
    ENode_Func_FromBin();
    std::uint32_t define_length(RecID id) override;
    std::uint32_t setup_length_type() override;

protected:
    bool Build(RecID id, std::int64_t room, String& out) override;
};

class ENode_Func_ToBin : public Cloneable<ENode_Func_ToBin, ENode_Func_StringBuilt> {
public:
    ENode_Func_ToBin();
    std::uint32_t define_length(RecID id) override;
    std::uint32_t setup_length_type() override;

protected:
    bool Build(RecID id, std::int64_t room, String& out) override;
};

// BINARY_LEFT(data, Len): a negative Len gives the empty text, a NULL one
// NULL.
class ENode_Func_BinaryLeft : public Cloneable<ENode_Func_BinaryLeft, ENode_Func_StringBuilt> {
public:
    ENode_Func_BinaryLeft();
    // A copy finds its field again when it is prepared.
    ENode_Func_BinaryLeft(ENode_Func_BinaryLeft const& other);
    std::uint32_t get_FuncType() const override { return 1; }

    // The base preparation, then the field of a field-reference argument
    // and, for a BLOB-like field, its BLOB face.
    smart_ptr<I_ENode> Preprocess(Environment* env) override;
    // The length of the whole hexadecimal text of the data.
    std::uint32_t define_length(RecID id) override;
    std::uint32_t setup_length_type() override { return mLengthType = 2; }

protected:
    bool Build(RecID id, std::int64_t room, String& out) override;

private:
    // The first `count` bytes of the data (count < 0: all); false for NULL.
    bool CalculateResult(RecID id, std::int64_t count, std::string& bytes);

    ENode_Field* mField = nullptr;
    I_FldBlob* mBlob = nullptr;
};

// The hexadecimal text of the bytes appended to out, cut at `room` units.
void AppendHex(String& out, unsigned char const* bytes, std::size_t count, std::int64_t room);
// The text of HEX.
String LLongAsHex(long long value);
// Eight '0'/'1' per byte, the most significant bit first, and the bytes of
// such a text (each eight characters one byte).
std::u16string DataToBinString(unsigned char const* bytes, std::size_t count);
std::string DataFromBinString(char16_t const* text, std::size_t length);

}  // namespace orx
