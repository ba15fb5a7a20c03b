// The array node.
#include "expressions/enode_array.h"

#include <algorithm>

#include "expressions/constants/enode_const.h"
#include "expressions/constants/enode_text.h"
#include "expressions/expression_depth.h"
#include "expressions/make_enode_const.h"
#include "values/value_array.h"
#include "zshared/values/field_types.h"
#include "zshared/strings/hex_string.h"
#include "zshared/values/i_value.h"
#include "zshared/values/i_value_array.h"
#include "zshared/values/i_value_variant.h"

namespace orx {
namespace {

smart_ptr<ArgumentList> NewList() { return smart_ptr<ArgumentList>(new ArgumentList(10, kOwnItems)); }

}  // namespace

ENode_Array::ENode_Array(std::uint32_t nodeType) : ENode(nodeType) { mResultType = kArray; }

ENode_Array::ENode_Array(smart_ptr<ArgumentList> items) : ENode(kNodeArray), mItems(std::move(items)) {
    mResultType = kArray;
    if (mItems)
        for (std::uint32_t i = 1; i <= mItems->get_Count(); ++i) GrowDepth(mItems->get_ItemAt(i).get());
}

ENode_Array::ENode_Array(ENode_Array const& other) : ENode(other), mItems(other.mItems) {}

ENode_Array::~ENode_Array() {
    if (mItems && mItems->AddRef() == 2) {
        for (std::uint32_t i = 1; i <= mItems->get_Count(); ++i) ReleaseChildDeferred(mItems->get_ItemAt(i));
    }
    if (mItems) mItems->Release();
}

void ENode_Array::GrowDepth(I_ENode* item) {
    if (item) mDepth = std::max(mDepth, CheckExpressionDepth(item->get_Depth() + 1, "ARRAY"));
}

std::uint32_t ENode_Array::get_ArrayType() const {
    if (!mItems || mItems->get_Count() == 0) return 0;
    I_ENode* first = mItems->get_ItemAt(1).get();
    if (!first) return 0;
    if (first->get_Type() == kNodeArray)
        if (auto* inner = dynamic_cast<ENode_Array*>(first)) return inner->get_ArrayType();
    return first->get_Type();
}

std::uint32_t ENode_Array::get_ArrayResultType() const {
    if (!mItems) return 0;
    std::uint32_t element = 0;
    for (std::uint32_t i = 1; i <= mItems->get_Count(); ++i) {
        I_ENode* item = mItems->get_ItemAt(i).get();
        if (!item) continue;
        std::uint32_t t = item->get_ResultType();
        if (t == kArray) t = item->get_ArrayResultType();
        if (t == kNull) continue;
        if (element == 0) element = t;
        else if (element != t) return kVariant;
    }
    return element;
}

bool ENode_Array::is_const() const {
    if (!mItems) return true;
    for (std::uint32_t i = 1; i <= mItems->get_Count(); ++i)
        if (!mItems->get_ItemAt(i)->is_const()) return false;
    return true;
}

std::unique_ptr<String> ENode_Array::str_val(RecID, String const* separator, String const* nullText, int limit) {
    String result;
    bool first = true;
    if (mItems) {
        for (std::uint32_t i = 1; i <= mItems->get_Count(); ++i) {
            I_ENode* item = mItems->get_ItemAt(i).get();
            // The flag is read before the item, as the items are constants.
            bool isNull = item->is_null();
            if (isNull && nullText && nullText->isEmpty()) continue;
            String text;
            if (!isNull) {
                std::unique_ptr<String> t = item->str_val(0, -1);
                if (item->is_null()) {
                    isNull = true;
                    if (nullText && nullText->isEmpty()) continue;
                } else if (t) {
                    text = std::move(*t);
                }
            }
            if (isNull) text = nullText ? *nullText : String("NULL");
            if (!first) {
                if (separator) result << *separator;
                else result << u',';
            }
            result << text;
            first = false;
            if (limit > 0 && result.length() > limit) {
                result.truncate(limit);
                break;
            }
        }
    }
    if (mIsNull) return nullptr;
    return std::make_unique<String>(std::move(result));
}

char16_t* ENode_Array::str_val(RecID, char16_t* buffer, int length) {
    if (buffer == nullptr || length < 1) return buffer;
    char16_t* at = buffer;
    *at = 0;
    if (!mItems) return buffer;
    for (std::uint32_t i = 1; i <= mItems->get_Count(); ++i) {
        int room = length - static_cast<int>(at - buffer);
        if (room <= 1) break;
        I_ENode* item = mItems->get_ItemAt(i).get();
        char16_t* end = item->str_val(0, at, room);
        mIsNull = item->is_null();
        if (mIsNull) {
            *buffer = 0;
            return buffer;
        }
        if (end) at = end;
    }
    return at;
}

smart_ptr<I_ValueVariant> ENode_Array::variant_val(RecID) { return MakeVariantOf(toValue()); }

void ENode_Array::Assign(smart_ptr<I_ENode> other) {
    if (!other) return;
    mIsNull = other->is_null();
    if (mIsNull) return;
    smart_ptr<I_ENode> value = other->array_val(0);
    auto* array = dynamic_cast<ENode_Array*>(value.get());
    if (!array || !array->mItems) {
        mIsNull = true;
        return;
    }
    smart_ptr<ArgumentList> items = NewList();
    for (std::uint32_t i = 1; i <= array->mItems->get_Count(); ++i) items->AddItem(array->mItems->get_ItemAt(i));
    mItems = items;
}

std::uint32_t ENode_Array::define_length(RecID id) {
    if (!mItems) return 0;
    std::uint64_t total = 0;
    for (std::uint32_t i = 1; i <= mItems->get_Count(); ++i) {
        I_ENode* item = mItems->get_ItemAt(i).get();
        total += item->is_null() ? 4 : item->define_length(id);
        if (i > 1) total += 1;
    }
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(total, 0x7FFFFFF0u));
}

smart_ptr<I_ENode> ENode_Array::Preprocess(Environment* env) {
    StExpressionWalk walk("ARRAY");
    if (!mItems) return nullptr;
    for (std::uint32_t i = 1; i <= mItems->get_Count(); ++i) {
        smart_ptr<I_ENode>& item = mItems->get_ItemAt(i);
        if (smart_ptr<I_ENode> replacement = item->Preprocess(env)) item = replacement;
        GrowDepth(item.get());
    }
    return nullptr;
}

smart_ptr<I_Value> ENode_Array::toValue() {
    std::uint32_t itemType = get_ArrayResultValueType();
    std::uint32_t count = get_ArrayItemsCount();
    if (itemType == 0 || !IsSupportedArrayItemType(itemType) || !IsSupportedArrayCount(itemType, count)) {
        // No array value holds such items (texts, variants, nested arrays).
        if (count > 0 || itemType != 0) return nullptr;
        itemType = kTypeLLong;
    }
    auto* array = new Value_Array(itemType, count, true);
    smart_ptr<I_Value> value(static_cast<I_Value*>(array));
    if (mIsNull) {
        value->put_IsNull(true);
        return value;
    }
    value->put_IsNull(false);
    for (std::uint32_t i = 1; i <= count; ++i) {
        I_ENode* item = mItems->get_ItemAt(i).get();
        if (item->is_null()) continue;
        if (smart_ptr<I_Value> v = item->toValue()) array->put_ItemValue(i, *v);
    }
    return value;
}

ENode_Array* ENode_Array::SmartClone() const {
    smart_ptr<ArgumentList> items = NewList();
    if (mItems)
        for (std::uint32_t i = 1; i <= mItems->get_Count(); ++i) items->AddItem(mItems->get_ItemAt(i));
    return new ENode_Array(items);
}

void ENode_Array::AppendItem(smart_ptr<I_ENode> item) {
    if (!mItems) return;
    if (!item) item = MakePlaceholderNode();
    GrowDepth(item.get());
    mItems->AddItem(std::move(item));
}

void ENode_Array::Concatenate(ENode_Array* other) {
    if (!other || !other->mItems) return;
    if (!mItems) {
        mItems = other->mItems;
        mDepth = std::max(mDepth, other->mDepth);
        return;
    }
    // Appending a list to itself reads only the items it had.
    std::uint32_t n = other->mItems->get_Count();
    for (std::uint32_t i = 1; i <= n; ++i) AppendItem(other->mItems->get_ItemAt(i));
}

smart_ptr<I_ENode> ENode_Array::get_ItemAt(std::uint32_t position) const {
    if (!mItems || position < 1 || position > mItems->get_Count()) return nullptr;
    return mItems->get_ItemAt(position);
}

void ENode_Array::ReplaceItemAt(smart_ptr<I_ENode> node, std::uint32_t position, bool keep) {
    if (!mItems || position < 1 || position > mItems->get_Count()) return;
    if (!node) node = MakePlaceholderNode();
    GrowDepth(node.get());
    mItems->RemoveItemAt(position, keep);
    mItems->InsertAfterAt(std::move(node), position - 1);
}

smart_ptr<I_ENode> MakeENodeFromValue(smart_ptr<I_Value> value) {
    if (!value || value->get_IsNull()) return smart_ptr<I_ENode>(new ENode_Null);
    switch (value->get_Type()) {
        case kTypeVariant: {
            auto* variant = static_cast<I_ValueVariant*>(value->QueryInterface(IID_I_ValueVariant));
            return MakeENodeFromValue(variant ? variant->get_HeldValue() : nullptr);
        }
        case kTypePicture:
        case kTypeFixedBinary:
        case kTypeVarBinary: {
            auto const* bytes = reinterpret_cast<std::uint8_t const*>(value->begin());
            std::string hex = DataToHexString(bytes, value->get_Length());
            if (value->get_Type() == kTypePicture) return smart_ptr<I_ENode>(new ENode_BlobPicture(hex.c_str()));
            return smart_ptr<I_ENode>(new ENode_FixedBinary(hex.c_str()));
        }
        default: return make_enode_const(smart_ptr<I_Value const>(value.get()));
    }
}

smart_ptr<ENode_Array> ArrayValue_To_ENodeArray(smart_ptr<I_Value> value) {
    auto* items = value ? static_cast<I_ValueArray*>(value->QueryInterface(IID_I_ValueArray)) : nullptr;
    if (!items || value->get_IsNull()) return smart_ptr<ENode_Array>(new ENode_Array(I_ENode::kNodeArray));
    smart_ptr<ENode_Array> array(new ENode_Array(NewList()));
    for (std::uint32_t i = 1; i <= items->get_DimSize(); ++i) array->AppendItem(MakeENodeFromValue(items->get_ItemValue(i)));
    return array;
}

}  // namespace orx
