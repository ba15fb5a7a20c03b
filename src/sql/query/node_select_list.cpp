#include "sql/query/node_select_list.h"

#include "expressions/dump_helpers.h"
#include "expressions/enode.h"
#include "expressions/field_nodes/enode_field_desc.h"
#include "fields/i_field_ex.h"
#include "kernel/errors/exceptions.h"
#include "sql/enode_const_bind.h"
#include "sql/query/copy_node.h"
#include "sql/query/subquery.h"
#include "sql/sql_environment.h"
#include "tables/i_table_ex.h"
#include "zshared/containers/node_registry.h"

namespace orx::zsql {

namespace {

bool ReadsPlaceholder(I_ENode* node) {
    if (!node) return false;
    if (dynamic_cast<ENode_Const_Bind*>(node)) return true;
    for (std::uint32_t i = 1; i <= node->get_ChildCount(); ++i)
        if (ReadsPlaceholder(node->get_Child(i).get())) return true;
    return false;
}

bool HoldsChainStar(SelectList const* list) {
    for (std::uint32_t i = 1, n = list ? list->get_Count() : 0; i <= n; ++i)
        if (SelectList_Elem const* element = list->get_ItemAt(i).get())
            if (element->get_PointedAsterisks() != 0) return true;
    return false;
}

}  // namespace

Node_SelectList::Node_SelectList(smart_ptr<SelectList> elements) : mWritten(std::move(elements)), mElements(mWritten) {}

// A copy is of the list as written: its own preparation expands it.
Node_SelectList::Node_SelectList(Node_SelectList const& other)
    : SqlNode(other), mWritten(CopyNodeList(other.mWritten.get())), mElements(mWritten) {}

Node_SelectList::~Node_SelectList() = default;

smart_ptr<I_Node> Node_SelectList::Clone() { return smart_ptr<I_Node>(new Node_SelectList(*this)); }

void Node_SelectList::Dump(I_OStream& stream) {
    print(stream, "SelectList");
    stream.IndentRight();
    for (std::uint32_t i = 1; i <= get_Count(); ++i) print(stream, smart_ptr<I_Node>(mElements->get_ItemAt(i).get()));
    stream.IndentLeft();
}

void Node_SelectList::PreprocessSql(SqlEnvironment& env) {
    mElements = mWritten;
    if (HoldsChainStar(mWritten.get())) {
        // Expanded in a list of their own, so that the written one is there
        // for the next preparation.
        mElements = smart_ptr<SelectList>(new SelectList(mWritten->get_Count() + 10, kOwnItems));
        for (std::uint32_t i = 1; i <= mWritten->get_Count(); ++i) mElements->AddItem(mWritten->get_ItemAt(i));
    }
    mHasAggregate = false;
    mReadsPlaceholder = false;
    mHoldsSubquery.clear();
    mAnyHoldsSubquery = false;
    mDrawsFromSequence = false;
    mCallsRoutine = false;
    for (std::uint32_t i = 1; i <= get_Count();) {
        smart_ptr<SelectList_Elem> element = mElements->get_ItemAt(i);
        if (element && element->get_PointedAsterisks() != 0) {
            // The elements put in its place are prepared already.
            std::uint32_t const made = PreprocessPointedAsterisk(env, element, i);
            mHoldsSubquery.insert(mHoldsSubquery.end(), made, false);
            i += made;
            continue;
        }
        bool holds = false;
        if (element) {
            element->put_DerivedSource(mDerivedSource);
            element->PreprocessSql(env);
            mHasAggregate = mHasAggregate || element->get_IsAggregative();
            if (auto* expr = dynamic_cast<SelectList_Elem_Expr*>(element.get())) {
                mReadsPlaceholder = mReadsPlaceholder || ReadsPlaceholder(expr->get_Value().get());
                holds = HoldsSubquery(expr->get_Value().get());
                smart_ptr<I_ENode::SequenceList> sequences;
                if (I_ENode* value = expr->get_Value().get()) value->GetSequences(sequences);
                mDrawsFromSequence = mDrawsFromSequence || (sequences && sequences->get_Count() > 0);
                mCallsRoutine = mCallsRoutine || CallsStoredRoutine(expr->get_Value().get());
            }
        }
        mHoldsSubquery.push_back(holds);
        mAnyHoldsSubquery = mAnyHoldsSubquery || holds;
        ++i;
    }
}

std::uint32_t Node_SelectList::PreprocessPointedAsterisk(SqlEnvironment& env, smart_ptr<SelectList_Elem> element,
                                                         std::uint32_t position) {
    std::uint32_t const kind = element->get_PointedAsterisks();
    auto* expr = dynamic_cast<SelectList_Elem_Expr*>(element.get());
    auto* written = expr ? dynamic_cast<ENode_Field_Desc*>(expr->get_WrittenValue().get()) : nullptr;
    if (!written) throw xFieldError(0x8050B, "*");
    // A copy resolves: the written reference stays as it was for the next preparation.
    smart_ptr<ENode_Field_Desc> chain;
    {
        StNodeRegistry scope;
        chain = smart_ptr<ENode_Field_Desc>(dynamic_cast<ENode_Field_Desc*>(CopyChild(written).get()));
    }
    smart_ptr<PointedSteps> steps = chain->PreprocessPointedAsterisk(&env);
    PointedOperation* last = steps && steps->get_Count() > 0 ? steps->get_ItemAt(steps->get_Count()).get() : nullptr;
    I_TableEx* target = last && last->get_Link() ? last->get_Link()->get_Table(1) : nullptr;
    if (!target) throw xFieldError(0x8050B, "*");
    mElements->RemoveItemAt(position, false);
    std::uint32_t next = position;
    for (I_FieldEx* field : StarColumns(*target, kind == 2, false)) AddPointedFieldElement(chain, steps, field, next++);
    return next - position;
}

void Node_SelectList::AddPointedFieldElement(smart_ptr<ENode_Field_Desc> chain, smart_ptr<PointedSteps> steps,
                                             I_FieldEx* field, std::uint32_t position) {
    smart_ptr<I_ENode> value = chain->PreprocessPointedFld(std::move(steps), field);
    mElements->InsertAfterAt(smart_ptr<SelectList_Elem>(make_selectlist_elem_expr(value, String()).get()),
                             position - 1);
}

void Node_SelectList::AppendFieldsTo(Table_Indirect& result, SqlEnvironment& env) {
    for (std::uint32_t i = 1; i <= get_Count(); ++i)
        if (SelectList_Elem* element = mElements->get_ItemAt(i).get()) element->AppendFieldsTo(result, env);
}

std::uint32_t Node_SelectList::FindColumnByNameOrAlias(String const& table, String const& name, bool caseSensitive,
                                                       bool onlyAliases) const {
    // An alias wins over a column's own name, wherever each stands.
    for (bool aliasesOnly : {true, false}) {
        if (onlyAliases && !aliasesOnly) break;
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

std::uint32_t Node_SelectList::FindColumnOfValue(I_ENode* value, String const& name, bool caseSensitive) const {
    std::uint32_t offset = 0;
    for (std::uint32_t i = 1; i <= get_Count(); ++i) {
        SelectList_Elem* element = mElements->get_ItemAt(i).get();
        if (!element) continue;
        std::uint32_t const before = offset;
        if (std::uint32_t const found = element->FindInternalColumnOfValue(value, name, caseSensitive, offset))
            return before + found;
    }
    return 0;
}

}  // namespace orx::zsql
