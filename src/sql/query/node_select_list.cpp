#include "sql/query/node_select_list.h"

#include "expressions/dump_helpers.h"
#include "kernel/errors/exceptions.h"
#include "sql/enode_const_bind.h"
#include "sql/query/copy_node.h"
#include "sql/query/subquery.h"

namespace orx::zsql {

namespace {

bool ReadsPlaceholder(I_ENode* node) {
    if (!node) return false;
    if (dynamic_cast<ENode_Const_Bind*>(node)) return true;
    for (std::uint32_t i = 1; i <= node->get_ChildCount(); ++i)
        if (ReadsPlaceholder(node->get_Child(i).get())) return true;
    return false;
}

}  // namespace

Node_SelectList::Node_SelectList(smart_ptr<SelectList> elements) : mElements(std::move(elements)) {}

Node_SelectList::Node_SelectList(Node_SelectList const& other)
    : SqlNode(other), mElements(CopyNodeList(other.mElements.get())) {}

Node_SelectList::~Node_SelectList() = default;

smart_ptr<I_Node> Node_SelectList::Clone() { return smart_ptr<I_Node>(new Node_SelectList(*this)); }

void Node_SelectList::Dump(I_OStream& stream) {
    print(stream, "SelectList");
    stream.IndentRight();
    for (std::uint32_t i = 1; i <= get_Count(); ++i) print(stream, smart_ptr<I_Node>(mElements->get_ItemAt(i).get()));
    stream.IndentLeft();
}

void Node_SelectList::PreprocessSql(SqlEnvironment& env) {
    mHasAggregate = false;
    mReadsPlaceholder = false;
    mHoldsSubquery.assign(get_Count(), false);
    mAnyHoldsSubquery = false;
    for (std::uint32_t i = 1; i <= get_Count(); ++i) {
        SelectList_Elem* element = mElements->get_ItemAt(i).get();
        if (!element) continue;
        element->put_DerivedSource(mDerivedSource);
        element->PreprocessSql(env);
        mHasAggregate = mHasAggregate || element->get_IsAggregative();
        if (auto* expr = dynamic_cast<SelectList_Elem_Expr*>(element)) {
            mReadsPlaceholder = mReadsPlaceholder || ReadsPlaceholder(expr->get_Value().get());
            mHoldsSubquery[i - 1] = HoldsSubquery(expr->get_Value().get());
            mAnyHoldsSubquery = mAnyHoldsSubquery || mHoldsSubquery[i - 1];
        }
    }
}

void Node_SelectList::AppendFieldsTo(Table_Indirect& result, SqlEnvironment& env) {
    for (std::uint32_t i = 1; i <= get_Count(); ++i)
        if (SelectList_Elem* element = mElements->get_ItemAt(i).get()) element->AppendFieldsTo(result, env);
}

std::uint32_t Node_SelectList::FindColumnByNameOrAlias(String const& table, String const& name,
                                                       bool caseSensitive) const {
    // An alias wins over a column's own name, wherever each stands.
    for (bool aliasesOnly : {true, false}) {
        std::uint32_t offset = 0;
        for (std::uint32_t i = 1; i <= get_Count(); ++i) {
            SelectList_Elem* element = mElements->get_ItemAt(i).get();
            if (!element) continue;
            std::uint32_t const before = offset;
            bool viaAlias = false;
            std::uint32_t const found = element->FindInternalColumnIndex(table, name, caseSensitive, offset, &viaAlias);
            if (found && (viaAlias || !aliasesOnly)) return before + found;
        }
    }
    return 0;
}

}  // namespace orx::zsql
