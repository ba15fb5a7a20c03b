// RAWTOHEX, HEX, FROMBIN, TOBIN and BINARY_LEFT.
#include "functions/strings/hex_bits.h"

#include <algorithm>

#include "expressions/field_nodes/enode_field.h"
#include "expressions/functions/func_factory.h"
#include "expressions/node_bytes.h"
#include "fields/i_fld_blob.h"
#include "functions/strings/arg_text.h"
#include "zshared/values/field_types.h"
#include "zshared/strings/hex_table.h"
#include "zshared/values/i_value.h"

namespace orx {
namespace {

// Converts between raw bytes, hexadecimal digits and bit strings for five SQL functions. Each
// Build first works out how much input the room can show, reads that much through TextBytes,
// ArgText or a field, and hands the bytes to a shared converter. AppendHex and Put do the final
// cut, so rounding the input up to whole bytes is harmless. BINARY_LEFT also depends on
// Preprocess, which finds the field and BLOB that its later reads use.
std::uint32_t LengthTypeOf(I_ENode& arg) { return arg.GetLengthType() == 2 ? 2 : 1; }

// Replaces the content of out, unlike AppendHex, which keeps what is there. The length is checked
// before it is narrowed to int for the buffer.
void Put(String& out, char16_t const* text, std::int64_t n, std::int64_t room, char const* name) {
    n = std::min(n, room);
    CheckTextLength(static_cast<std::uint64_t>(n), name);
    std::copy(text, text + n, out.getBuffer(static_cast<int>(n)));
    out.releaseBuffer(static_cast<int>(n));
}

// The low bytes of the argument's text, at most `most` of them (-1: all).
bool TextBytes(I_ENode& arg, RecID id, std::int64_t most, std::string& bytes) {
    ArgText text;
    if (!(most < 0 ? text.ReadWhole(arg, id) : text.Read(arg, id, most))) return false;
    bytes.resize(static_cast<std::size_t>(text.size()));
    // Only the low eight bits survive: a unit of 0x0141 becomes the byte 0x41.
    for (int i = 0; i < text.size(); ++i) bytes[static_cast<std::size_t>(i)] = static_cast<char>(text.data()[i] & 0xFF);
    return true;
}

}  // namespace

// The cut counts digits, not bytes, so it can fall inside a byte: the bytes AB CD with room 3 give
// 'ABC'. In the loop k / 2 picks the byte and k % 2 its digit.
void AppendHex(String& out, unsigned char const* bytes, std::size_t count, std::int64_t room) {
    std::int64_t n = std::min<std::int64_t>(static_cast<std::int64_t>(count) * 2, room);
    CheckTextLength(static_cast<std::uint64_t>(n), "hex");
    int at = out.length();
    char16_t* d = out.getBuffer(at + static_cast<int>(n)) + at;
    for (std::int64_t k = 0; k < n; ++k) d[k] = static_cast<char16_t>(sHex[bytes[k / 2]][k % 2]);
    out.releaseBuffer(at + static_cast<int>(n));
}

String LLongAsHex(long long value) {
    // The unsigned type makes the right shift bring in zeros, so the loop ends for negative
    // numbers too: -1 gives sixteen F digits.
    auto v = static_cast<unsigned long long>(value);
    char16_t digits[18];
    int n = 0;
    // Digits come out lowest first and are reversed below: 26 yields 'A', then '1', and the text
    // is '0x1A'. Testing at the end lets zero still give '0x0'.
    do {
        digits[n++] = static_cast<char16_t>("0123456789ABCDEF"[v & 0xF]);
        v >>= 4;
    } while (v != 0);
    String out(u"0x");
    for (int i = n - 1; i >= 0; --i) out << digits[i];
    return out;
}

std::u16string DataToBinString(unsigned char const* bytes, std::size_t count) {
    std::u16string out(count * 8, u'0');
    // Only one bits need writing, since the text starts as all zeros: the byte 0x41 sets positions
    // 1 and 7 and gives '01000001'.
    for (std::size_t i = 0; i < count; ++i)
        for (int b = 0; b < 8; ++b)
            if (bytes[i] & (0x80 >> b)) out[i * 8 + static_cast<std::size_t>(b)] = u'1';
    return out;
}

std::string DataFromBinString(char16_t const* text, std::size_t length) {
    // The integer division drops an incomplete last group: 19 characters give 2 bytes and the last
    // 3 are ignored.
    std::string bytes(length / 8, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        unsigned char byte = 0;
        for (int b = 0; b < 8; ++b) byte = static_cast<unsigned char>((byte << 1) | (text[i * 8 + b] == u'1'));
        bytes[i] = static_cast<char>(byte);
    }
    return bytes;
}

// ---- RAWTOHEX ---------------------------------------------------------------------

ENode_Func_RAWTOHEX::ENode_Func_RAWTOHEX() {
    put_Name("RAWTOHEX");
    put_ArgLimits(1, 1);
    put_Descriptions("Str", "Returns the string representing the string str in the HEX form.");
}

bool ENode_Func_RAWTOHEX::Build(RecID id, std::int64_t room, String& out) {
    std::string bytes;
    // Two digits a unit: no more units are read than the room shows.
    if (!TextBytes(*Arg(1), id, room >= kUnbounded ? -1 : (room + 1) / 2, bytes)) return false;
    // The unit count above was rounded up, so this cut is still needed: room 5 reads 3 units,
    // which make 6 digits, of which 5 are kept.
    AppendHex(out, reinterpret_cast<unsigned char const*>(bytes.data()), bytes.size(), room);
    return true;
}

// The product is formed in 64 bits, so a large maximum cannot wrap around before SaturatedLength
// brings it into range.
std::uint32_t ENode_Func_RAWTOHEX::define_length(RecID id) { return SaturatedLength(4ull * Arg(1)->max_length(id)); }

std::uint32_t ENode_Func_RAWTOHEX::setup_length_type() { return mLengthType = LengthTypeOf(*Arg(1)); }

// ---- HEX --------------------------------------------------------------------------

ENode_Func_HEX::ENode_Func_HEX() {
    put_Name("HEX");
    put_ArgLimits(1, 1);
    put_Descriptions("Number", "Returns string representation of hex number.");
}

bool ENode_Func_HEX::Build(RecID id, std::int64_t room, String& out) {
    // Byte values take the form without '0x' and go out in stored order; other arguments are read
    // as an integer and get the prefix.
    if (GivesBytes(*Arg(1))) {
        std::string bytes;
        if (!ReadNodeBytes(*Arg(1), id, bytes)) return false;
        AppendHex(out, reinterpret_cast<unsigned char const*>(bytes.data()), bytes.size(), room);
        return true;
    }
    long long v = Arg(1)->llong_val(id);
    if (Arg(1)->is_null()) return false;
    String text = LLongAsHex(v);
    Put(out, text.c_str(), text.length(), room, get_NodeName());
    return true;
}

std::uint32_t ENode_Func_HEX::define_length(RecID id) {
    // 18 is the longest integer form: '0x' and the 16 digits of a 64-bit number. For bytes the
    // value itself is read to learn its size.
    if (!GivesBytes(*Arg(1))) return 18;
    std::string bytes;
    ReadNodeBytes(*Arg(1), id, bytes);
    return SaturatedLength(2ull * bytes.size());
}

// ---- FROMBIN and TOBIN ------------------------------------------------------------

ENode_Func_FromBin::ENode_Func_FromBin() {
    put_Name("FromBin");
    put_ArgLimits(1, 1);
    put_Descriptions("Str", "Returns '011010100' representation of binary data.");
}

bool ENode_Func_FromBin::Build(RecID id, std::int64_t room, String& out) {
    std::string bytes;
    // One unit makes eight characters, so the count is rounded up: room 12 reads 2 units, and Put
    // cuts their 16 characters to 12.
    if (!TextBytes(*Arg(1), id, room >= kUnbounded ? -1 : (room + 7) / 8, bytes)) return false;
    std::u16string bits = DataToBinString(reinterpret_cast<unsigned char const*>(bytes.data()), bytes.size());
    Put(out, bits.data(), static_cast<std::int64_t>(bits.size()), room, get_NodeName());
    return true;
}

std::uint32_t ENode_Func_FromBin::define_length(RecID id) { return SaturatedLength(8ull * Arg(1)->max_length(id)); }

std::uint32_t ENode_Func_FromBin::setup_length_type() { return mLengthType = LengthTypeOf(*Arg(1)); }

ENode_Func_ToBin::ENode_Func_ToBin() {
    put_Name("ToBin");
    put_ArgLimits(1, 1);
    put_Descriptions("Str", "Returns binary data from '011010100' representation.");
}

bool ENode_Func_ToBin::Build(RecID id, std::int64_t room, String& out) {
    ArgText text;
    // Eight characters make one unit of the result, so room 3 needs at most 24 of them.
    if (!(room >= kUnbounded ? text.ReadWhole(*Arg(1), id) : text.Read(*Arg(1), id, room * 8))) return false;
    std::string bytes = DataFromBinString(text.data(), static_cast<std::size_t>(text.size()));
    std::u16string units(bytes.begin(), bytes.end());
    // Where char is signed, the range constructor above widens the byte 0xFF to 0xFFFF. Writing
    // each unit again through unsigned char gives 0x00FF.
    for (std::size_t i = 0; i < bytes.size(); ++i) units[i] = static_cast<unsigned char>(bytes[i]);
    Put(out, units.data(), static_cast<std::int64_t>(units.size()), room, get_NodeName());
    return true;
}

std::uint32_t ENode_Func_ToBin::define_length(RecID id) { return Arg(1)->max_length(id) / 8; }

std::uint32_t ENode_Func_ToBin::setup_length_type() { return mLengthType = LengthTypeOf(*Arg(1)); }

// ---- BINARY_LEFT ------------------------------------------------------------------

ENode_Func_BinaryLeft::ENode_Func_BinaryLeft() {
    put_Name("BINARY_LEFT");
    put_ArgLimits(2, 2);
    put_Descriptions("data, Len", "Returns the leftmost len bytes from the data in the HEX form.");
}

// Both pointers start null rather than pointing into the other node's arguments. Until Preprocess
// runs, the copy reads its argument as text.
ENode_Func_BinaryLeft::ENode_Func_BinaryLeft(ENode_Func_BinaryLeft const& other) : Cloneable(other) {}

smart_ptr<I_ENode> ENode_Func_BinaryLeft::Preprocess(Environment* env) {
    ENode_Func_StringBuilt::Preprocess(env);
    // Both are cleared first, because the argument may not be a field this time. A BLOB face is
    // set only together with mField, and later code relies on that when it tests mBlob alone.
    mField = nullptr;
    mBlob = nullptr;
    if (Arg(1)->get_Type() == I_ENode::kNodeField) mField = dynamic_cast<ENode_Field*>(Arg(1));
    if (mField && mField->get_Field()) {
        std::uint32_t type = mField->get_Field()->get_Type();
        if (type == kTypeBLOB || type == 25 || type == 26 || type == 27)
            mBlob = static_cast<I_FldBlob*>(mField->get_Field()->QueryInterface(I_FldBlob::kIID));
    }
    return nullptr;
}

// Takes the bytes from the first source that applies: the BLOB data, the field's stored value, or
// the low bytes of the argument's text. A count beyond the data is reduced to what exists.
bool ENode_Func_BinaryLeft::CalculateResult(RecID id, std::int64_t count, std::string& bytes) {
    if (mField) {
        mField->LoadValueFromField(id);
        if (mField->is_null()) return false;
        if (mBlob) {
            if (id != 0) mField->get_Field()->ReadValue(id);
            std::int64_t n = mBlob->get_DataSize();
            if (count >= 0) n = std::min(n, count);
            // The buffer is first sized for the request, then set to the number ReadData returns,
            // so a short read leaves no zero bytes at the end.
            bytes.resize(static_cast<std::size_t>(n));
            // Only the bytes asked for are read.
            bytes.resize(mBlob->ReadData(bytes.data(), static_cast<std::uint32_t>(n)));
            return true;
        }
        I_Value* value = mField->GetRealValue();
        if (!value || value->get_IsNull()) return false;
        std::int64_t n = value->get_ByteLength();
        if (count >= 0) n = std::min(n, count);
        bytes.assign(value->begin(), value->begin() + n);
        return true;
    }
    return TextBytes(*Arg(1), id, count, bytes);
}

bool ENode_Func_BinaryLeft::Build(RecID id, std::int64_t room, String& out) {
    std::int64_t len = Arg(2)->long_val(id);
    if (Arg(2)->is_null()) return false;
    // A negative Len returns before the data is looked at, so NULL data gives the empty text here.
    // With Len 0 a NULL field still gives NULL.
    if (len < 0) return true;
    // Two digits a byte: no more bytes than the room shows.
    std::int64_t count = std::min<std::int64_t>(len, room >= kUnbounded ? len : (room + 1) / 2);
    std::string bytes;
    if (!CalculateResult(id, count, bytes)) return false;
    AppendHex(out, reinterpret_cast<unsigned char const*>(bytes.data()), bytes.size(), room);
    return true;
}

// Len plays no part: 100 bytes of BLOB data announce 200 digits even if Len is 4. Without a BLOB
// the whole data is read to be measured.
std::uint32_t ENode_Func_BinaryLeft::define_length(RecID id) {
    if (mBlob) {
        // The size alone, without reading the data.
        mField->LoadValueFromField(id);
        if (mField->is_null()) return 0;
        if (id != 0) mField->get_Field()->ReadValue(id);
        return SaturatedLength(2ull * mBlob->get_DataSize());
    }
    std::string bytes;
    if (!CalculateResult(id, -1, bytes)) return 0;
    return SaturatedLength(2ull * bytes.size());
}

namespace {
ENode_Func* make_rawtohex() { return new ENode_Func_RAWTOHEX; }
ENode_Func* make_hex() { return new ENode_Func_HEX; }
ENode_Func* make_frombin() { return new ENode_Func_FromBin; }
ENode_Func* make_tobin() { return new ENode_Func_ToBin; }
ENode_Func* make_binary_left() { return new ENode_Func_BinaryLeft; }
}  // namespace

ORX_REGISTER_FUNC("rawtohex", make_rawtohex);
ORX_REGISTER_FUNC("hex", make_hex);
ORX_REGISTER_FUNC("frombin", make_frombin);
ORX_REGISTER_FUNC("tobin", make_tobin);
ORX_REGISTER_FUNC("binary_left", make_binary_left);

}  // namespace orx
