/*
 * Answers whether an expression gives bytes, reads those bytes for one record, and orders two byte
 * strings. The kind test and the read go through the same sources in the same order: first a
 * choice among operands, then a binary column's buffer, then a binary value. The read has one more
 * step, which takes any other result as UTF-8 text. The kind is asked of the node at run time, so
 * both work on a node that is ready to be evaluated.
 */
#include "expressions/node_bytes.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "expressions/bytes_choice.h"
#include "expressions/field_nodes/enode_field.h"
#include "kernel/objects/assign_to_value.h"
#include "zshared/values/field_types.h"

namespace orx {

namespace {

bool IsBinaryCode(std::uint32_t type) {
    return type == kTypeFixedBinary || type == kTypeVarBinary || type == kTypeBLOB || type == kTypePicture;
}

// A column whose node buffer holds bytes.
ENode_Field* BinaryColumn(I_ENode& node) {
    auto* field = node.get_Type() == I_ENode::kNodeField ? dynamic_cast<ENode_Field*>(&node) : nullptr;
    I_Value* buffer = field ? field->get_ValueBuffer() : nullptr;
    return buffer && buffer->get_Category() == vcBinaryType ? field : nullptr;
}

}  // namespace

bool IsBlobOperand(I_ENode const& node) {
    if (dynamic_cast<ENode_BlobField const*>(&node)) return true;
    auto* choice = dynamic_cast<BytesChoice*>(const_cast<I_ENode*>(&node));
    return choice && choice->AnyAnswer([](I_ENode& operand) { return IsBlobOperand(operand); });
}

// The column and the declared type are tried first because they answer without evaluating
// anything; toValue runs only for a constant of some other declared type.
bool GivesBytes(I_ENode& node) {
    if (auto* choice = dynamic_cast<BytesChoice*>(&node))
        return choice->AnyAnswer([](I_ENode& operand) { return GivesBytes(operand); });
    if (BinaryColumn(node) || IsBinaryCode(node.get_ResultValueType())) return true;
    if (!node.is_const()) return false;
    smart_ptr<I_Value> value = node.toValue();
    return value && value->get_Category() == vcBinaryType;
}

bool ReadNodeBytes(I_ENode& node, RecID id, std::string& bytes) {
    if (auto* choice = dynamic_cast<BytesChoice*>(&node)) return choice->ReadChosenBytes(id, bytes);
    if (ENode_Field* column = BinaryColumn(node)) {
        // The buffer holds whatever record was loaded last, so the load for id must come before
        // the NULL tests and the copy.
        column->LoadValueFromField(id);
        I_Value* buffer = column->get_ValueBuffer();
        if (column->is_null() || buffer->get_IsNull()) return false;
        bytes.assign(buffer->begin(), buffer->get_Length());
        return true;
    }
    // A constant's own value holds every byte; through its text an odd
    // last byte would be lost.
    smart_ptr<I_Value> value;
    if (node.is_const())
        value = node.toValue();
    else if (IsBinaryCode(node.get_ResultValueType()))
        value = GetValue(&node, id);
    if (value && value->get_Category() == vcBinaryType) {
        if (node.is_null() || value->get_IsNull()) return false;
        bytes.assign(value->begin(), value->get_Length());
        return true;
    }
    // An empty text gives true with no bytes, while NULL gives false and leaves bytes as it was.
    std::unique_ptr<String> text = node.str_val(id, -1);
    if (!text || node.is_null()) return false;
    bytes = text->toUtf8();
    return true;
}

int CompareBytes(std::string const& left, std::string const& right) {
    std::size_t const n = std::min(left.size(), right.size());
    // memcmp compares unsigned bytes, so 0x80 sorts after 0x7F. For "ab" and "abc", n is 2 and the
    // common part is equal, so the lengths decide and the answer is -1.
    int const c = n == 0 ? 0 : std::memcmp(left.data(), right.data(), n);
    if (c != 0) return c;
    return left.size() < right.size() ? -1 : left.size() > right.size() ? 1 : 0;
}

}  // namespace orx
