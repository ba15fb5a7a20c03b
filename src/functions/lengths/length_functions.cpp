// Lengths, sizes and hashes.
#include "functions/lengths/length_functions.h"

#include <cstring>

#include "expressions/functions/func_factory.h"
#include "expressions/node_bytes.h"
#include "fields/convert_data.h"
#include "fields/i_field_ex.h"
#include "functions/operator_makers.h"
#include "zshared/values/i_value.h"

namespace orx {
namespace {

// The argument's text for the record; null (and the node NULL) for NULL.
std::unique_ptr<String> TextOf(ENode_Func& node, RecID id) {
    I_ENode* arg = node.Arg(1);
    std::unique_ptr<String> text = arg->str_val(id, -1);
    node.put_IsNull(arg->is_null() || !text);
    return node.is_null() ? nullptr : std::move(text);
}

// Bytes of the UTF-8 form of UTF-16 text (a lone surrogate counts as the
// three bytes of the replacement character).
long long Utf8Length(String const& text) {
    long long n = 0;
    int length = text.length();
    char16_t const* p = text.c_str();
    for (int i = 0; i < length; ++i) {
        char16_t c = p[i];
        if (c < 0x80) n += 1;
        else if (c < 0x800) n += 2;
        else if (c >= 0xD800 && c <= 0xDBFF && i + 1 < length && p[i + 1] >= 0xDC00 && p[i + 1] <= 0xDFFF) n += 4, ++i;
        else n += 3;
    }
    return n;
}

}  // namespace

ENode_Func_Length::ENode_Func_Length() { Init(); }
ENode_Func_Length::ENode_Func_Length(smart_ptr<I_ENode> operand) : Cloneable(std::move(operand)) { Init(); }

void ENode_Func_Length::Init() {
    put_Name("Char_Length");
    put_ArgLimits(1, 1);
    put_Descriptions("Str", "Returns the length of the string str.");
}

long long ENode_Func_Length::llong_val(RecID id) {
    // Bytes (a BLOB, a binary value) count as bytes, as SQLite counts them.
    if (GivesBytes(*Arg(1))) {
        std::string bytes;
        put_IsNull(!ReadNodeBytes(*Arg(1), id, bytes));
        return is_null() ? 0 : static_cast<long long>(bytes.size());
    }
    // The String form: a value of unbounded length needs no buffer of its maximum.
    std::unique_ptr<String> text = TextOf(*this, id);
    if (!text) return 0;
    // Up to the first zero unit, as the length of a text in a buffer is counted.
    char16_t const* p = text->c_str();
    int n = 0;
    while (n < text->length() && p[n] != 0) ++n;
    return n;
}

ENode_Func_OctetLength::ENode_Func_OctetLength(smart_ptr<I_ENode> operand) : Cloneable(std::move(operand)) {
    put_Name("Octet_Length");
    put_ArgLimits(1, 1);
    put_Descriptions("arg1", "");
}

long long ENode_Func_OctetLength::llong_val(RecID id) {
    std::unique_ptr<String> text = TextOf(*this, id);
    return text ? Utf8Length(*text) : 0;
}

ENode_Func_BitLength::ENode_Func_BitLength(smart_ptr<I_ENode> operand) : Cloneable(std::move(operand)) {
    put_Name("Bit_Length");
    put_ArgLimits(1, 1);
    put_Descriptions("arg1", "");
}

long long ENode_Func_BitLength::llong_val(RecID id) {
    std::unique_ptr<String> text = TextOf(*this, id);
    return text ? 8 * Utf8Length(*text) : 0;
}

// ---- VALUE_SIZE ---------------------------------------------------------------------

ENode_Func_Size::ENode_Func_Size() {
    put_Name("Size");
    put_ArgLimits(1, 1);
    put_Descriptions("Str", "Returns the size of field in bytes.");
    put_Volatility(kVolatile);
}

long long ENode_Func_Size::llong_val(RecID id) {
    I_FieldEx* field = Arg(1)->GetSingleField();
    if (!field || Arg(1)->get_Type() != kNodeField) {
        mIsNull = true;
        return 0;
    }
    std::uint32_t size = GetValueSize(field, id);
    smart_ptr<I_Value> value = field->get_Value();
    mIsNull = !value || value->get_IsNull();
    return mIsNull ? 0 : size;
}

// ---- BINARY_LENGTH ------------------------------------------------------------------

ENode_Func_BinaryLength::ENode_Func_BinaryLength() {
    put_Name("Binary_Length");
    put_ArgLimits(1, 1);
    put_Descriptions("Str", "Returns the binary length of the data.");
}

long long ENode_Func_BinaryLength::llong_val(RecID id) {
    I_ENode* arg = Arg(1);
    long long length = 0;
    switch (arg->get_ResultType()) {
        case kInt:
        case kDateTime:
        case kPointer:
            arg->llong_val(id);
            length = 8;
            break;
        case kDate:
        case kTime:
        case kEnum:
            arg->long_val(id);
            length = 4;
            break;
        case kDouble:
        case kMoney:
            arg->double_val(id);
            length = 8;
            break;
        default:
            if (I_FieldEx* field = arg->get_Type() == kNodeField ? arg->GetSingleField() : nullptr) {
                // The stored data: a BLOB's size, any other value's bytes.
                arg->long_val(id);
                if (!arg->is_null() && id != 0) length = GetValueSize(field, id);
            } else {
                // A text's UTF-16 units, as a text value holds them.
                std::unique_ptr<String> text = arg->str_val(id, -1);
                length = text ? 2LL * text->length() : 0;
            }
            break;
    }
    mIsNull = arg->is_null();
    return mIsNull ? 0 : length;
}

// ---- MURMURHASH ---------------------------------------------------------------------

ENode_Func_MurMurHash::ENode_Func_MurMurHash() {
    put_Name("MurMurHash");
    put_ArgLimits(1, 1);
    put_Descriptions("Str", "Returns the MurMurHash of the string str.");
}

long long ENode_Func_MurMurHash::llong_val(RecID id) {
    std::unique_ptr<String> text = TextOf(*this, id);
    if (!text) return 0;
    // Every byte of the 8-bit form: texts that differ only past their first
    // units hash apart.
    char const* bytes = text->getBufferA();
    mHash.Add(bytes, std::strlen(bytes));
    return static_cast<long long>(mHash.Calculate());
}

namespace {

template <class T>
ENode_Func* Make() {
    return new T;
}

}  // namespace

ORX_REGISTER_FUNC("length", Make<ENode_Func_Length>);
ORX_REGISTER_FUNC("value_size", Make<ENode_Func_Size>);
ORX_REGISTER_FUNC("binary_length", Make<ENode_Func_BinaryLength>);
ORX_REGISTER_FUNC("murmurhash", Make<ENode_Func_MurMurHash>);
// CHAR_LENGTH (a), OCTET_LENGTH (a), BIT_LENGTH (a)
ORX_REGISTER_OPERATOR(kENode_Length, MakeUnaryOperator<ENode_Func_Length>);
ORX_REGISTER_OPERATOR(kENode_OctetLength, MakeUnaryOperator<ENode_Func_OctetLength>);
ORX_REGISTER_OPERATOR(kENode_BitLength, MakeUnaryOperator<ENode_Func_BitLength>);

}  // namespace orx
