/*
 * Carries an expression node's answer for one record into an existing value. The target's category
 * picks the accessor the node is asked through; for dates, times and date-times the node's result
 * type also picks the conversion. A combined date-time travels as one 64-bit number, date in the
 * high half and time in the low half, and the small helpers split it. Except on the early returns,
 * the node's null flag is copied last.
 */
#include "kernel/assign_to_value.h"

#include <vector>

#include "zshared/value_category.h"

namespace orx {
namespace {

// The cast keeps the bit pattern, so -1 gives 4294967295. For (5 << 32) + 7 this returns 7 and
// High32 returns 5.
std::uint32_t Low32(long long v) { return static_cast<std::uint32_t>(static_cast<unsigned long long>(v)); }
std::int32_t High32(long long v) { return static_cast<std::int32_t>(v >> 32); }

// The node's whole text put into the value; false when the node has none.
bool PutText(I_Value& value, I_ENode& node, RecID id) {
    // Without a text the value keeps its old content; the callers ignore the false and leave the
    // outcome to the null flag.
    std::unique_ptr<String> text = node.str_val(id, -1);
    if (!text) return false;
    value.put_String(text->c_str(), text->c_str() + text->length());
    return true;
}

}  // namespace

void AssignToValue(I_Value* value, I_ENode* node, RecID id, bool resize) {
    if (!value) return;
    if (!node) {
        value->put_IsNull(true);
        return;
    }
    std::uint32_t result = node->get_ResultType();
    switch (value->get_Category()) {
        case vcIntegerType: value->put_LLong(node->llong_val(id)); break;
        case vcUIntegerType: value->put_ULLong(static_cast<unsigned long long>(node->llong_val(id))); break;
        case vcRealType:
        case vcMoneyType: value->put_Double(node->double_val(id)); break;
        case vcStringType: {
            std::unique_ptr<String> text = node->str_val(id, -1);
            if (!text) break;
            if (resize) {
                std::uint32_t m = node->max_length(id);
                // The size is in bytes: m two-byte characters plus two more, so m = 10 asks for
                // 22.
                if (value->get_MaxChars() < m) value->put_Allocated(2 * m + 2);
            }
            value->put_String(text->c_str(), text->c_str() + text->length());
            break;
        }
        case vcDateType:
            if (result == I_ENode::kDateTime)
                value->put_Long(High32(node->llong_val(id)));
            else if (result == I_ENode::kString)
                PutText(*value, *node, id);  // parsed in the value's own date format
            else if (result == I_ENode::kTime)
                value->put_Long(0);
            else
                value->put_Long(static_cast<int>(Low32(node->llong_val(id))));
            break;
        case vcTimeType:
            if (result == I_ENode::kString)
                PutText(*value, *node, id);
            else if (result == I_ENode::kDate)
                value->put_ULong(0);
            else
                value->put_ULong(Low32(node->llong_val(id)));
            break;
        case vcDateTimeType:
            // A time goes into the low half with date 0. A date moves to the high half, so 5
            // becomes 21474836480; the shift is done unsigned because shifting a negative signed
            // number left was undefined before C++20.
            if (result == I_ENode::kTime)
                value->put_LLong(Low32(node->llong_val(id)));
            else if (result == I_ENode::kDate)
                value->put_LLong(static_cast<long long>(static_cast<unsigned long long>(node->long_val(id)) << 32));
            else if (result == I_ENode::kString)
                PutText(*value, *node, id);
            else
                value->put_LLong(node->llong_val(id));
            break;
        case vcBinaryType: {
            std::uint32_t length = node->max_length(id);
            if (length > 0) {
                std::vector<char16_t> buffer(std::size_t(length) + 1);
                node->str_val(id, buffer.data(), static_cast<int>(length));
                if (resize && value->get_Allocated() < length) value->put_Allocated(length);
                auto const* bytes = reinterpret_cast<char const*>(buffer.data());
                value->put_String(bytes, bytes + length);
            }
            break;
        }
        case vcEnumType:
            if (result == I_ENode::kString)
                PutText(*value, *node, id);
            else
                value->put_LLong(node->llong_val(id));
            break;
        // Returning instead of breaking skips the null flag too, so such a value stays wholly
        // unchanged.
        default: return;  // compound, variant and array values: nothing
    }
    value->put_IsNull(node->is_null());
}

}  // namespace orx
