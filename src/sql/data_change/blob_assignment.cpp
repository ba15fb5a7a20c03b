/*
 * Turns an expression or a value into a nullable binary value, and writes such a value to a BLOB
 * or picture field. BytesOf and WriteBytes share one convention: a null pointer to the bytes means
 * NULL, while an empty string means data of length zero.
 */
#include "sql/data_change/blob_assignment.h"

#include <string>

#include "expressions/node_bytes.h"
#include "fields/blob/blob_bytes.h"
#include "zshared/values/field_types.h"
#include "zshared/values/i_value_binary.h"
#include "zshared/values/value_factory.h"

namespace orx::zsql {

bool TakesBytes(I_FieldEx const& field) { return IsBlobOrPicture(field); }

namespace {

smart_ptr<I_Value> Bytes(std::string const* bytes) {
    smart_ptr<I_Value> value = internal::CreateValue_Raw(kTypeVarBinary, internal::kValueNullable, 0);
    if (bytes)
        static_cast<I_ValueBinary*>(value->QueryInterface(IID_I_ValueBinary))
            ->put_Data(reinterpret_cast<std::uint8_t const*>(bytes->data()), static_cast<std::uint32_t>(bytes->size()));
    return value;
}

}  // namespace

smart_ptr<I_Value> BytesOf(I_ENode* node) {
    std::string bytes;
    return Bytes(node && ReadNodeBytes(*node, 0, bytes) ? &bytes : nullptr);
}

smart_ptr<I_Value> BytesOf(I_Value const& value) {
    if (value.get_IsNull()) return Bytes(nullptr);
    // A text é becomes the two bytes C3 A9; a binary value is copied as it is.
    std::string const bytes = value.get_Category() == vcBinaryType ? std::string(value.begin(), value.get_Length())
                                                                    : value.get_String().toUtf8();
    return Bytes(&bytes);
}

void WriteBytes(I_FieldEx& field, I_Value const& bytes) {
    // The bytes are read straight from begin(), so the value has to be a binary one, as BytesOf
    // makes it.
    std::string const data = bytes.get_IsNull() ? std::string() : std::string(bytes.begin(), bytes.get_Length());
    WriteBlobBytes(field, bytes.get_IsNull() ? nullptr : &data);
}

}  // namespace orx::zsql
