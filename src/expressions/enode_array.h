// ENode_Array: the node of an array: the ARRAY[...] constructor, array
// constants made from stored array values, and the arrays the array
// functions build, extend and read. It holds an ordered list of item nodes
// (from 1), read for record 0 (items are constants, or field nodes on
// their table's current record). Its result type is ARRAY; the element
// type follows from the items (mixed types give variant).
//
// The item list may be shared by several array nodes (Clone, Concatenate
// onto an array without a list, the constructor over a given list): a
// change made through one is seen by all. SmartClone and Assign give an
// array a list of its own; item nodes themselves are always shared.
#pragma once

#include "expressions/enode.h"
#include "expressions/functions/func_factory.h"

namespace orx {

class ENode_Array : public ENode {
public:
    explicit ENode_Array(std::uint32_t nodeType);
    explicit ENode_Array(smart_ptr<ArgumentList> items);
    ENode_Array(ENode_Array const& other);
    ~ENode_Array() override;
    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new ENode_Array(*this)); }

    std::uint32_t get_ArrayType() const override;
    std::uint32_t get_ArrayResultType() const override;
    std::uint32_t get_ArrayItemsCount() const override { return mItems ? mItems->get_Count() : 0; }
    bool is_const() const override;
    // The items' texts written one after another (no separator); a NULL
    // item makes the array NULL and the text empty.
    char16_t* str_val(RecID id, char16_t* buffer, int length) override;
    std::unique_ptr<String> str_val(RecID id, int limit) override { return str_val(id, nullptr, nullptr, limit); }
    // The items' texts joined by the separator ("," without one); a NULL
    // item reads as the null text ("NULL" without one) and is left out when
    // the null text is empty.
    std::unique_ptr<String> str_val(RecID id, String const* separator, String const* nullText, int limit);
    smart_ptr<I_ENode> array_val(RecID) override { return smart_ptr<I_ENode>(this); }
    smart_ptr<I_ValueVariant> variant_val(RecID id) override;
    void Assign(smart_ptr<I_ENode> other) override;
    std::uint32_t define_length(RecID id) override;
    smart_ptr<I_ENode> Preprocess(Environment* env) override;
    // An array value of the element type (empty when no array value can
    // hold such items).
    smart_ptr<I_Value> toValue() override;

    // A new array over a new list of the same items.
    ENode_Array* SmartClone() const;
    void AppendItem(smart_ptr<I_ENode> item);
    void Concatenate(ENode_Array* other);
    // 1-based, between 1 and the count.
    smart_ptr<I_ENode> get_ItemAt(std::uint32_t position) const;
    void ReplaceItemAt(smart_ptr<I_ENode> node, std::uint32_t position, bool keep);
    smart_ptr<ArgumentList> const& get_Items() const { return mItems; }

private:
    void GrowDepth(I_ENode* item);

    smart_ptr<ArgumentList> mItems;
};

// An array node of constants, one per element of an array value; an array
// without a list for no value, another kind of value or a NULL array.
smart_ptr<ENode_Array> ArrayValue_To_ENodeArray(smart_ptr<I_Value> value);
// The item node of one element value.
smart_ptr<I_ENode> MakeENodeFromValue(smart_ptr<I_Value> value);

}  // namespace orx
