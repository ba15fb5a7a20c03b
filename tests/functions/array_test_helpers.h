// Helpers of the array function tests: array nodes from items, an array
// column whose value differs by record, the text of an array result (its
// items joined by ","), and element nodes a[i].
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "expressions/enode_array.h"
#include "expressions/functions/enode_func.h"
#include "expressions/node_builders.h"
#include "functions/function_fixture.h"

namespace orx::test {

inline smart_ptr<I_ENode> Arr(std::initializer_list<smart_ptr<I_ENode>> items) {
    smart_ptr<ArgumentList> list(new ArgumentList(10, kOwnItems));
    for (auto const& i : items) list->AddItem(i);
    return smart_ptr<I_ENode>(new ENode_Array(list));
}

// An array column: record id yields rows[id] (NULL where absent).
class ArrayColumn : public ENode {
public:
    explicit ArrayColumn(std::vector<std::optional<std::vector<long long>>> rows)
        : ENode(kNodeField), mRows(std::move(rows)) {
        mResultType = kArray;
    }
    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new ArrayColumn(*this)); }
    bool is_fieldDependent() const override { return true; }
    std::uint32_t get_ArrayResultType() const override { return kInt; }
    smart_ptr<I_ENode> array_val(RecID id) override {
        mIsNull = id >= mRows.size() || !mRows[id];
        if (mIsNull) return nullptr;
        smart_ptr<ArgumentList> list(new ArgumentList(10, kOwnItems));
        for (long long v : *mRows[id]) list->AddItem(Int(v));
        return smart_ptr<I_ENode>(new ENode_Array(list));
    }

private:
    std::vector<std::optional<std::vector<long long>>> mRows;
};

// The items of an array result, joined by ",", or "<null>".
inline std::string ItemsOf(I_ENode& node, RecID id = 0) {
    std::unique_ptr<String> text = node.str_val(id, -1);
    return node.is_null() || !text ? std::string("<null>") : text->toUtf8();
}

inline smart_ptr<I_ENode> Element(smart_ptr<I_ENode> array, smart_ptr<I_ENode> index) {
    smart_ptr<I_ENode> e = make_enode_array_element(smart_ptr<ENode>(dynamic_cast<ENode*>(array.get())),
                                                    smart_ptr<ENode>(dynamic_cast<ENode*>(index.get())));
    Environment env;
    if (smart_ptr<I_ENode> r = e->Preprocess(&env)) e = r;
    return e;
}

}  // namespace orx::test
