// Expression values: a node's result as a value object, stored into an
// existing value, and the sort and search of value pointers.
#include "kernel/objects/assign_to_value.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "expressions/constants/enode_const.h"
#include "expressions/enode_array.h"
#include "expressions/functions/enode_func_date_time.h"
#include "expressions/node_bytes.h"
#include "kernel/locale/date_time_convert.h"
#include "values/value_numeric.h"
#include "zshared/values/i_value_array.h"
#include "zshared/values/i_value_variant.h"
#include "zshared/values/value_category.h"
#include "zshared/values/value_factory.h"
#include "zshared/values/value_string.h"

namespace orx {
namespace {

std::uint32_t Low32(long long v) { return static_cast<std::uint32_t>(static_cast<unsigned long long>(v)); }
std::int32_t High32(long long v) { return static_cast<std::int32_t>(v >> 32); }

// The node's text read into a date, time or date-time value (AssignDateTimeText).
// A NULL leaves the value as it is (the caller marks it).
void PutDateTimeText(I_Value& value, I_ENode& node, RecID id, DTFormat const* format, String const& column) {
    std::unique_ptr<String> text = node.str_val(id, -1);
    if (!text || node.is_null()) return;
    AssignDateTimeText(value, *text, format ? *format : CurrentDateTimeFormat(), column);
}

// The node's whole text put into the value; false when the node has none.
bool PutText(I_Value& value, I_ENode& node, RecID id) {
    std::unique_ptr<String> text = node.str_val(id, -1);
    if (!text) return false;
    value.put_String(text->c_str(), text->c_str() + text->length());
    return true;
}

// The node's bytes for the record (a binary result's str_val writes bytes
// into its buffer); none for a length of 0.
void PutBytes(I_Value& value, I_ENode& node, RecID id, bool grow) {
    // A choice among BLOBs reads the chosen operand's bytes: its text is
    // where a BLOB's bytes are stored, or bytes read as UTF-8.
    if (IsBlobOperand(node)) {
        std::string bytes;
        if (ReadNodeBytes(node, id, bytes))
            value.put_String(bytes.data(), bytes.data() + bytes.size());
        else
            value.put_IsNull(true);
        return;
    }
    std::uint32_t length = node.max_length(id);
    if (length == 0 || length >= 0x7FFFFFF0u) return;
    std::vector<char16_t> buffer(std::size_t(length) + 1);
    node.str_val(id, buffer.data(), static_cast<int>(length));
    if (grow && value.get_Allocated() < length) value.put_Allocated(length);
    auto const* bytes = reinterpret_cast<char const*>(buffer.data());
    value.put_String(bytes, bytes + length);
}

I_ValueArray* ArrayFace(I_Value* value) {
    return value ? static_cast<I_ValueArray*>(value->QueryInterface(IID_I_ValueArray)) : nullptr;
}

void AssignToVariantValue(I_Value& value, I_ENode& node, RecID id) {
    std::uint32_t type = node.get_ResultValueType();
    if (type == 0 || type == 38) {
        smart_ptr<I_ValueVariant> variant = node.variant_val(id);
        smart_ptr<I_Value> held = variant ? variant->get_HeldValue() : nullptr;
        if (!held) {
            value.put_IsNull(true);
            return;
        }
        value.Assign(*held);
        return;
    }
    // A result no value holds marks the variant NULL.
    smart_ptr<I_Value> made = GetValue(&node, id);
    if (made)
        value.Assign(*made);
    else
        value.put_IsNull(true);
}

void AssignToArrayValue(I_Value& value, I_ENode& node, RecID id, bool resize) {
    smart_ptr<I_ENode> result = node.array_val(id);
    auto* array = dynamic_cast<ENode_Array*>(result.get());
    I_ValueArray* items = ArrayFace(&value);
    if (!array || !items) {
        // A constant answers its value; any other node that gives no array
        // node leaves the array NULL.
        smart_ptr<I_Value> constant = dynamic_cast<ENode_Const*>(&node) ? node.toValue() : nullptr;
        if (constant)
            value.Assign(*constant);
        else
            value.put_IsNull(true);
        return;
    }
    std::uint32_t n = array->get_ArrayItemsCount();
    if (resize) items->put_DimSize(n);
    std::uint32_t k = items->get_DimSize();
    if (n > k) n = k;
    for (std::uint32_t i = 1; i <= k; ++i) {
        smart_ptr<I_Value> item = items->get_ItemValue(i);
        if (!item) continue;
        smart_ptr<I_ENode> element = i <= n ? array->get_ItemAt(i) : nullptr;
        // The item is evaluated before its null flag is read.
        if (element)
            AssignToValue(item.get(), element.get(), id, true);
        else
            item->put_IsNull(true);
        items->put_ItemValue(i, *item);
    }
    value.put_IsNull(false);
}

smart_ptr<I_Value> MakeOfResultType(I_ENode& node, RecID id) {
    smart_ptr<I_Value> value;
    switch (node.get_ResultType()) {
        case I_ENode::kInt:
        case I_ENode::kPointer:
        case I_ENode::kEnum:
            value = internal::CreateValue(10);
            if (value) value->put_LLong(node.llong_val(id));
            return value;
        case I_ENode::kDouble:
            value = internal::CreateValue(13);
            if (value) value->put_Double(node.double_val(id));
            return value;
        case I_ENode::kString: {
            std::unique_ptr<String> text = node.str_val(id, -1);
            if (!text) return nullptr;
            auto length = static_cast<std::uint32_t>(text->length());
            value = internal::CreateValue_String(0, length > 0 ? length : 1, nullptr, false);
            if (value) value->put_String(*text);
            return value;
        }
        case I_ENode::kDateTime:
            value = internal::CreateValue(18);
            if (value) value->put_LLong(node.llong_val(id));
            return value;
        case I_ENode::kDate:
            value = internal::CreateValue(16);
            if (value) value->put_Long(static_cast<int>(Low32(node.llong_val(id))));
            return value;
        case I_ENode::kTime:
            value = internal::CreateValue(17);
            if (value) value->put_ULong(Low32(node.llong_val(id)));
            return value;
        case I_ENode::kMoney:
            value = internal::CreateValue(37);
            if (value) value->put_Double(node.double_val(id));
            return value;
        case I_ENode::kArray: {
            // An array value holds fixed-width items: the array node makes
            // its value in its own element type.
            smart_ptr<I_ENode> array = node.array_val(id);
            return array ? array->toValue() : nullptr;
        }
        case I_ENode::kVariant:
            value = internal::CreateValue(38);
            if (value) AssignToVariantValue(*value, node, id);
            return value;
        default: return nullptr;
    }
}

}  // namespace

bool AssignDateTimeText(I_Value& value, String const& text, DTFormat const& format, String const& column) {
    EDateTimeKind kind;
    switch (value.get_Category()) {
        case vcDateType: kind = EDateTimeKind::kDate; break;
        case vcTimeType: kind = EDateTimeKind::kTime; break;
        case vcDateTimeType: kind = EDateTimeKind::kDateTime; break;
        default: return false;
    }
    std::int64_t const encoded = ReadDateTimeText(
        std::u16string_view(text.c_str(), static_cast<std::size_t>(text.length())), kind, format, column);
    switch (kind) {
        case EDateTimeKind::kDate: value.put_Long(static_cast<int>(encoded)); break;
        case EDateTimeKind::kTime: value.put_ULong(static_cast<std::uint32_t>(encoded)); break;
        default: value.put_LLong(encoded); break;
    }
    return true;
}

smart_ptr<I_Value> GetValue(I_ENode* node, RecID id) {
    if (!node) return nullptr;
    std::uint32_t type = node->get_ResultValueType();
    if (type >= 2 && type <= 11) {
        smart_ptr<I_Value> value = internal::CreateValue(type);
        if (value) value->put_LLong(node->llong_val(id));
        return value;
    }
    if (type == 21 || type == 22 || type == 23 || type == 25) {
        std::uint32_t made = type == 23 ? 21 : type;
        smart_ptr<I_Value> value = internal::CreateValue_Raw(made, 0, 0);
        if (value) PutBytes(*value, *node, id, true);
        return value;
    }
    return MakeOfResultType(*node, id);
}

void AssignToValue(I_Value* value, I_ENode* node, RecID id, bool resize, DTFormat const* format,
                   String const& column) {
    if (!value) return;
    if (!node) {
        value->put_IsNull(true);
        return;
    }
    std::uint32_t result = node->get_ResultType();
    switch (value->get_Category()) {
        case vcIntegerType: value->put_LLong(node->llong_val(id)); break;
        case vcUIntegerType:
            if (result == I_ENode::kDouble) {
                // A real past the signed range (an integer literal past it is
                // one) keeps its value up to the unsigned top, which reading
                // it as a signed integer would hold at 2^63 - 1.
                double const d = node->double_val(id);
                if (d >= 9223372036854775808.0)
                    value->put_Double(d);
                else
                    value->put_ULLong(static_cast<unsigned long long>(value_detail::FromFloating<long long>(d)));
                break;
            }
            value->put_ULLong(static_cast<unsigned long long>(node->llong_val(id)));
            break;
        case vcRealType:
        case vcMoneyType: value->put_Double(node->double_val(id)); break;
        case vcStringType: {
            // A short text is written into room here: no String is made and
            // freed for each record. It is taken up to its end (the first
            // zero, where putting a text stops too), whatever the node
            // answered as its end. Only a node whose bound says every text
            // fits takes this road: asking again for a text that filled the
            // room would run its expression (a sequence, a writing function)
            // twice.
            constexpr int kRoomOnStack = 512;
            if (!resize && node->get_TextBound() <= static_cast<std::uint32_t>(kRoomOnStack - 1)) {
                char16_t room[kRoomOnStack] = {};
                node->str_val(id, room, kRoomOnStack);
                if (node->is_null()) break;
                char16_t const* const last = room + kRoomOnStack - 1;
                char16_t const* const end = std::find(static_cast<char16_t const*>(room), last, u'\0');
                value->put_String(room, end);
                break;
            }
            std::unique_ptr<String> text = node->str_val(id, -1);
            if (!text) break;
            if (resize) {
                std::uint32_t m = node->max_length(id);
                if (value->get_MaxChars() < m) value->put_Allocated(2 * m + 2);
            }
            value->put_String(text->c_str(), text->c_str() + text->length());
            break;
        }
        case vcDateType:
            if (result == I_ENode::kDateTime)
                value->put_Long(High32(node->llong_val(id)));
            else if (result == I_ENode::kString)
                PutDateTimeText(*value, *node, id, format, column);
            else if (result == I_ENode::kTime)
                value->put_Long(0);
            else
                value->put_Long(static_cast<int>(Low32(node->llong_val(id))));
            break;
        case vcTimeType:
            if (result == I_ENode::kDateTime)
                value->put_ULong(Low32(node->llong_val(id)));
            else if (result == I_ENode::kString)
                PutDateTimeText(*value, *node, id, format, column);
            else if (result == I_ENode::kDate)
                value->put_ULong(0);
            else
                value->put_ULong(Low32(node->llong_val(id)));
            break;
        case vcDateTimeType:
            if (result == I_ENode::kTime)
                value->put_LLong(Low32(node->llong_val(id)));
            else if (result == I_ENode::kDate)
                value->put_LLong(static_cast<long long>(static_cast<unsigned long long>(node->long_val(id)) << 32));
            else if (result == I_ENode::kString)
                PutDateTimeText(*value, *node, id, format, column);
            else
                value->put_LLong(node->llong_val(id));
            break;
        case vcBinaryType: PutBytes(*value, *node, id, resize); break;
        case vcEnumType:
            if (result != I_ENode::kString || !PutText(*value, *node, id)) value->put_LLong(node->llong_val(id));
            break;
        case vcVariantType:
            AssignToVariantValue(*value, *node, id);
            if (node->is_null()) value->put_IsNull(true);
            return;
        case vcArrayType:
            AssignToArrayValue(*value, *node, id, false);
            if (node->is_null()) value->put_IsNull(true);
            return;
        default: return;  // compound values: nothing
    }
    value->put_IsNull(node->is_null());
}

// ---- sorting and searching value pointers ----------------------------------------------------

namespace {

void SiftDown(I_Value** first, std::size_t p, std::size_t last) {
    for (;;) {
        std::size_t left = 2 * p + 1;
        if (left > last) return;
        std::size_t child = left;
        if (left < last && first[left]->Compare(*first[left + 1]) < 0) child = left + 1;
        if (first[p]->Compare(*first[child]) >= 0) return;
        std::swap(first[p], first[child]);
        p = child;
    }
}

}  // namespace

void QuickSort(I_Value** first, I_Value** last) {
    if (!first || !last || last <= first) return;
    auto n = static_cast<std::size_t>(last - first) + 1;
    std::size_t end = n - 1;
    for (std::size_t p = n / 2; p-- > 0;) SiftDown(first, p, end);
    while (end > 0) {
        std::swap(first[0], first[end]);
        --end;
        SiftDown(first, 0, end);
    }
}

std::uint32_t BinarySearch(I_Value** first, I_Value** last, I_Value const* value) {
    if (!first || !last || !value || last < first) return 0;
    std::uint32_t lo = 0, hi = static_cast<std::uint32_t>(last - first);
    while (lo < hi) {
        std::uint32_t mid = (lo + hi) / 2;
        int c = value->Compare(*first[mid], kCompareDefault);
        if (c == 0) return mid + 1;
        if (c > 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return value->Compare(*first[lo], kCompareDefault) == 0 ? lo + 1 : 0;
}

}  // namespace orx
