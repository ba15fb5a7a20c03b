#include "sql/query/node_table_expr.h"

#include "database/i_database_ex.h"
#include "expressions/dump_helpers.h"
#include "expressions/enode.h"
#include "expressions/enode_field.h"
#include "expressions/enode_field_desc.h"
#include "expressions/func_factory.h"
#include "fields/i_field_ex.h"
#include "kernel/errors/exceptions.h"
#include "planner/predicates/enode_pred_and.h"
#include "sql/cursor.h"
#include "sql/query/copy_node.h"
#include "sql/sql_environment.h"
#include "tables/table_indirect.h"
#include "zshared/containers/node_registry.h"

namespace orx::zsql {

namespace {

using ExprArray = ArrayOfSmartPtrs<smart_ptr<I_ENode>>;

smart_ptr<ExprArray> CopyExprList(ExprArray* source) {
    if (!source) return nullptr;
    smart_ptr<ExprArray> copy(new ExprArray(10, kOwnItems));
    for (std::uint32_t i = 1; i <= source->get_Count(); ++i) copy->AddItem(CopyChild(source->get_ItemAt(i).get()));
    return copy;
}

// One grouped value twice: the same node (a select-list column named twice)
// or two references to the same field.
bool SameGroupValue(I_ENode* a, I_ENode* b) {
    if (a == b) return true;
    auto* fa = dynamic_cast<ENode_Field*>(a);
    auto* fb = dynamic_cast<ENode_Field*>(b);
    return fa && fb && fa->get_Field() && fa->get_Field() == fb->get_Field();
}

smart_ptr<I_ENode> Prepared(smart_ptr<I_ENode> node, SqlEnvironment& env) {
    if (!node) return nullptr;
    smart_ptr<I_ENode> replacement = node->Preprocess(&env);
    return replacement ? replacement : node;
}

}  // namespace

Node_TableExpr::Node_TableExpr(smart_ptr<TableRefList> from, bool fromDistinct, smart_ptr<I_ENode> where,
                               smart_ptr<ExprArray> groupBy, smart_ptr<I_ENode> having)
    : mFrom(std::move(from)),
      mFromDistinct(fromDistinct),
      mWhere(std::move(where)),
      mGroupBy(std::move(groupBy)),
      mHaving(std::move(having)) {}

Node_TableExpr::Node_TableExpr(Node_TableExpr const& other)
    : SqlNode(other),
      mFrom(CopyNodeList(other.mFrom.get())),
      mFromDistinct(other.mFromDistinct),
      mWhere(CopyChild((other.mPristine ? other.mPristine.get() : &other)->mWhere.get())),
      mGroupBy(CopyExprList((other.mPristine ? other.mPristine.get() : &other)->mGroupBy.get())),
      mHaving(CopyChild((other.mPristine ? other.mPristine.get() : &other)->mHaving.get())) {}

Node_TableExpr::~Node_TableExpr() = default;

smart_ptr<I_Node> Node_TableExpr::Clone() { return smart_ptr<I_Node>(new Node_TableExpr(*this)); }

void Node_TableExpr::Dump(I_OStream& stream) {
    print(stream, "TableExpr");
    stream.IndentRight();
    if (mFrom && mFrom->get_Count() > 0) {
        print(stream, "FROM");
        stream.IndentRight();
        for (std::uint32_t i = 1; i <= mFrom->get_Count(); ++i)
            print(stream, smart_ptr<I_Node>(mFrom->get_ItemAt(i).get()));
        stream.IndentLeft();
    }
    auto section = [&stream](char const* title, I_ENode* node) {
        if (!node) return;
        print(stream, title);
        stream.IndentRight();
        print(stream, smart_ptr<I_Node>(dynamic_cast<I_Node*>(node)));
        stream.IndentLeft();
    };
    Node_TableExpr const& written = mPristine ? *mPristine : *this;
    section("WHERE", written.mWhere.get());
    if (written.mGroupBy && written.mGroupBy->get_Count() > 0) {
        print(stream, "GROUP BY");
        stream.IndentRight();
        for (std::uint32_t i = 1; i <= written.mGroupBy->get_Count(); ++i)
            print(stream, smart_ptr<I_Node>(dynamic_cast<I_Node*>(written.mGroupBy->get_ItemAt(i).get())));
        stream.IndentLeft();
    }
    section("HAVING", written.mHaving.get());
    stream.IndentLeft();
}

Node_Table_NonJoin& Node_TableExpr::SingleItem() const {
    if (!mFrom || mFrom->get_Count() == 0) throw xFeatureError(0xA000, "FROM without a table");
    if (mFrom->get_Count() > 1) throw xFeatureError(0xA000, "FROM list of several tables");
    auto* item = dynamic_cast<Node_Table_NonJoin*>(mFrom->get_ItemAt(1).get());
    if (!item) throw xFeatureError(0xA000, "JOIN");
    return *item;
}

void Node_TableExpr::PreprocessSql(SqlEnvironment& env) {
    // The clauses as written, kept once: preparation replaces them by
    // resolved trees.
    if (!mPristine) {
        StNodeRegistry scope;
        mPristine = smart_ptr<Node_TableExpr>(new Node_TableExpr(*this));
    }
    mSingleDerived = false;
    mGroupValues.clear();
    mRowFilter = nullptr;
    mHavingAlone = nullptr;
    Node_Table_NonJoin& item = SingleItem();
    item.PreprocessSql(env);
    mSingleDerived = item.get_IsDerived();

    smart_ptr<I_ENode> where, having;
    {
        StNodeRegistry scope;
        where = CopyChild(mPristine->mWhere.get());
        having = CopyChild(mPristine->mHaving.get());
    }
    if (where && where->get_IsAggregative()) throw xSyntaxOrAccessSQLError(0x42510);
    smart_ptr<I_ENode> filter = where;
    if (having) {
        smart_ptr<ArgumentList> both(new ArgumentList(2, kOwnItems));
        if (where) both->AddItem(where);
        both->AddItem(having);
        filter = both->get_Count() == 1 ? having : make_enode_pred_and(both);
    }
    mRowFilter = Prepared(filter, env);
    mWhere = where ? mRowFilter : nullptr;
    mHavingAlone = nullptr;
    if (having && mPristine->mGroupBy) {
        StNodeRegistry scope;
        mHavingAlone = Prepared(CopyChild(mPristine->mHaving.get()), env);
    }
}

void Node_TableExpr::PreprocessSql_GroupBy(SqlEnvironment& env) {
    mGroupValues.clear();
    if (!mPristine || !mPristine->mGroupBy) return;
    I_DatabaseEx* db = env.get_Database();
    bool const caseSensitive = db && db->get_IdentsCaseSensitive();
    ExprArray& items = *mPristine->mGroupBy;
    for (std::uint32_t i = 1; i <= items.get_Count(); ++i) {
        smart_ptr<I_ENode> value;
        auto* desc = dynamic_cast<ENode_Field_Desc*>(items.get_ItemAt(i).get());
        SelectList* elements = mSelectList ? mSelectList->get_Elements() : nullptr;
        std::uint32_t column = 0;
        if (desc && desc->get_FieldName().isEmpty()) {
            column = desc->get_ColumnPosition();
            if (!elements || column == 0 || column > elements->get_Count())
                throw xFieldError(0x8050b, String() << static_cast<unsigned int>(column));
        } else if (desc && mSelectList) {
            // A select-list alias names its column; a field's own name is the field.
            bool viaAlias = false;
            std::uint32_t found = 0, offset = 0;
            for (std::uint32_t k = 1; elements && k <= elements->get_Count() && !found; ++k)
                if (elements->get_ItemAt(k)->FindInternalColumnIndex(desc->get_TableName(), desc->get_FieldName(),
                                                                      caseSensitive, offset, &viaAlias) &&
                    viaAlias)
                    found = k;
            column = found;
        }
        if (column) {
            auto* expr = dynamic_cast<SelectList_Elem_Expr*>(elements->get_ItemAt(column).get());
            if (!expr) throw xSyntaxOrAccessSQLError(0x42508);
            value = expr->get_Value();
        } else {
            StNodeRegistry scope;
            value = Prepared(CopyChild(items.get_ItemAt(i).get()), env);
        }
        if (value->get_IsAggregative()) throw xSyntaxOrAccessSQLError(0x42508);
        // Super-aggregate rows need the aggregates of a later step.
        if (desc && desc->get_RollupIndex() != 0) throw xFeatureError(0xA000, "GROUP BY WITH ROLLUP");
        for (auto const& earlier : mGroupValues)
            if (SameGroupValue(earlier.get(), value.get())) {
                String text;
                if (desc) text = desc->get_FieldName().isEmpty() ? String() << static_cast<unsigned int>(column)
                                                                 : desc->get_FieldName();
                throw xInterruptError(0x57502, text);
            }
        mGroupValues.push_back(value);
    }
}

void Node_TableExpr::CheckCoveredByGroupBy(I_ENode& value) const {
    for (auto const& g : mGroupValues)
        if (SameGroupValue(g.get(), &value)) return;
    smart_ptr<I_ENode::FieldList> fields(new I_ENode::FieldList(10, kOwnItems));
    value.AddParticipatedFields(fields);
    for (std::uint32_t i = 1; i <= fields->get_Count(); ++i) {
        I_FieldEx* f = fields->get_ItemAt(i).get();
        bool covered = false;
        for (auto const& g : mGroupValues) covered = covered || g->GetSingleField() == f;
        if (!covered) throw xSyntaxOrAccessSQLError(0x42508, f ? f->get_Name() : String());
    }
}

void Node_TableExpr::CheckSelectListForAggregationSemantic() {
    if (mGroupValues.empty() || !mSelectList) return;
    SelectList* elements = mSelectList->get_Elements();
    for (std::uint32_t k = 1; elements && k <= elements->get_Count(); ++k) {
        auto* expr = dynamic_cast<SelectList_Elem_Expr*>(elements->get_ItemAt(k).get());
        if (!expr) throw xSyntaxOrAccessSQLError(0x42508, String("*"));
        if (expr->get_Value()) CheckCoveredByGroupBy(*expr->get_Value());
    }
    // HAVING tests groups: it may read nothing but grouped values.
    if (mHavingAlone) CheckCoveredByGroupBy(*mHavingAlone);
}

void Node_TableExpr::ExecuteSql(SqlEnvironment& env, Node_Explain* explain) {
    Node_Table_NonJoin& item = SingleItem();
    item.ExecuteSql(env, explain);
    smart_ptr<I_TableEx> source = item.get_Table();
    // The table went since the preparation (dropped).
    if (!source) throw xTableError(0x70503, item.get_Name());
    smart_ptr<Table_Indirect> result(new Table_Indirect(source, String(), 0, 4));
    result->put_AliasName(item.get_VisibleName());
    if (mRowFilter)
        result->put_Where(mRowFilter, explain);
    else
        result->put_Where(nullptr);
    if (mSelectList) mSelectList->AppendFieldsTo(*result, env);
    if (!mGroupValues.empty()) {
        // One row of each group: the rows distinct in the result's columns
        // and the grouped values, which hidden columns hold meanwhile.
        std::uint16_t const shown = result->get_FieldCount();
        for (auto const& g : mGroupValues) {
            if (I_FieldEx* f = dynamic_cast<ENode_Field*>(g.get()) ? g->GetSingleField() : nullptr)
                result->AppendField(f, f->get_Name());
            else
                result->AppendField(g, String("No_name") << static_cast<unsigned int>(result->get_FieldCount() + 1));
        }
        result->put_Distinct(true);
        result->put_Distinct(false);
        result->Remove_N_Last_Fields(static_cast<std::uint16_t>(result->get_FieldCount() - shown));
    }
    env.mCursor = smart_ptr<I_Cursor>(new Cursor(env.get_SqlDatabase(), smart_ptr<I_TableEx>(result.get()),
                                                 env.mCursorLocation, env.mLockType, env.mCursorDirection, env.mText,
                                                 explain));
}

void Node_TableExpr::CleanUpSql() {
    if (mFrom)
        for (std::uint32_t i = 1; i <= mFrom->get_Count(); ++i)
            if (mFrom->get_ItemAt(i)) mFrom->get_ItemAt(i)->CleanUpSql();
}

}  // namespace orx::zsql
