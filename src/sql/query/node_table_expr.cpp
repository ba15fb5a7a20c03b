#include "sql/query/node_table_expr.h"

#include <algorithm>
#include <exception>

#include "database/i_database_ex.h"
#include "expressions/dump_helpers.h"
#include "expressions/enode.h"
#include "expressions/field_nodes/enode_field.h"
#include "expressions/field_nodes/enode_field_desc.h"
#include "expressions/functions/enode_func.h"
#include "expressions/functions/enode_func_case.h"
#include "expressions/field_nodes/enode_pointed_field.h"
#include "expressions/functions/func_factory.h"
#include "fields/i_field_ex.h"
#include "kernel/errors/exceptions.h"
#include "planner/predicates/enode_pred_and.h"
#include "planner/plan/i_node_explain.h"
#include "sql/aggregates/aggr_table_builder.h"
#include "sql/aggregates/enode_func_agr.h"
#include "sql/cursor.h"
#include "sql/i_sql_database.h"
#include "sql/nodes/predicate_factories.h"
#include "sql/prepare_at_run.h"
#include "sql/query/copy_node.h"
#include "sql/query/material_table.h"
#include "sql/query/node_table_join.h"
#include "sql/query/subquery.h"
#include "sql/sql_environment.h"
#include "storage/tables/table_or_alias.h"
#include "tables/derived/table_indirect.h"
#include "zshared/containers/array_set.h"
#include "zshared/values/field_types.h"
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
bool SameGroupValue(I_ENode* a, I_ENode* b) { return AggrTableBuilder::SameValue(a, b); }

// Two prepared aggregates that compute the same: the same class, DISTINCT
// and kind, and arguments of the same shape over the same fields.
bool SameTree(I_ENode* a, I_ENode* b) {
    if (a == b) return true;
    if (!a || !b || typeid(*a) != typeid(*b)) return false;
    if (auto* fa = dynamic_cast<ENode_Field*>(a)) {
        auto* fb = dynamic_cast<ENode_Field*>(b);
        return fa->get_Field() == fb->get_Field() && fa->get_JoinColumnIndex() == fb->get_JoinColumnIndex();
    }
    if (auto* ga = AsAggregate(a)) {
        auto* gb = AsAggregate(b);
        if (ga->get_Distinct() != gb->get_Distinct() || ga->get_Kind() != gb->get_Kind()) return false;
        if (a->get_ChildCount() == 0) return b->get_ChildCount() == 0;
    }
    if (auto* fa = dynamic_cast<ENode_Func*>(a)) {
        auto* fb = dynamic_cast<ENode_Func*>(b);
        if (std::string(fa->get_NodeName()) != fb->get_NodeName()) return false;
    }
    std::uint32_t const n = a->get_ChildCount();
    if (n != b->get_ChildCount()) return false;
    if (n == 0) {
        // Leaves: constants and the like, by their text.
        if (a->is_fieldDependent() || b->is_fieldDependent()) return false;
        std::unique_ptr<String> ta = a->str_val(0, -1), tb = b->str_val(0, -1);
        return a->is_null() == b->is_null() && (ta ? *ta : String()) == (tb ? *tb : String());
    }
    for (std::uint32_t i = 1; i <= n; ++i)
        if (!SameTree(a->get_Child(i).get(), b->get_Child(i).get())) return false;
    return true;
}

// Replaces in the tree (by its parent's slot) each aggregate by the
// reference to the grouped table's column that holds it.
smart_ptr<I_ENode> ReplaceAggregates(smart_ptr<I_ENode> node, std::vector<I_ENode*> const& aggregates,
                                     std::vector<String> const& columns) {
    if (!node) return node;
    for (std::size_t i = 0; i < aggregates.size(); ++i)
        if (aggregates[i] == node.get()) return smart_ptr<I_ENode>(new ENode_Field_Desc(columns[i]));
    ReplaceOperands(node.get(), [&](smart_ptr<I_ENode> const& operand) {
        return ReplaceAggregates(operand, aggregates, columns);
    });
    return node;
}

// The field references of the tree outside its aggregates.
void CollectWrittenFields(I_ENode* node, std::vector<I_ENode*>& out) {
    if (!node || AsAggregate(node)) return;
    if (auto* desc = dynamic_cast<ENode_Field_Desc*>(node)) {
        if (!desc->get_FieldName().isEmpty()) out.push_back(node);
        return;
    }
    ForEachOperand(node, [&](I_ENode* operand) { CollectWrittenFields(operand, out); });
}

void CollectWrittenAggregates(I_ENode* node, std::vector<I_ENode*>& out) {
    if (!node) return;
    if (AsAggregate(node)) {
        out.push_back(node);
        return;
    }
    ForEachOperand(node, [&](I_ENode* operand) { CollectWrittenAggregates(operand, out); });
}

// The references held on the object.
template <class Counted>
std::uint32_t HoldersOf(Counted const& node) {
    std::uint32_t const n = node.AddRef();
    node.Release();
    return n - 1;
}

smart_ptr<I_ENode> Prepared(smart_ptr<I_ENode> node, SqlEnvironment& env) {
    if (!node) return nullptr;
    smart_ptr<I_ENode> replacement = node->Preprocess(&env);
    return replacement ? replacement : node;
}

// A fresh copy of the node, prepared. The copy is made within a registry
// scope of its own and prepared after it: a subquery's preparation copies
// its own pristine trees, which an open scope would answer with copies
// made before (its working WHERE would be its pristine one).
smart_ptr<I_ENode> PreparedCopy(I_ENode* node, SqlEnvironment& env) {
    smart_ptr<I_ENode> copy;
    {
        StNodeRegistry scope;
        copy = CopyChild(node);
    }
    return Prepared(copy, env);
}

// The parts of the tree that a check of the names it reads outside its
// subqueries looks at: each largest part that holds no subquery, and the
// row a subquery tests.
void CollectPartsOutsideSubqueries(I_ENode* node, ENodeList& out) {
    if (!node) return;
    if (!HoldsSubquery(node)) {
        out.AddItem(smart_ptr<I_ENode>(node));
        return;
    }
    if (AsAggregate(node)) return;
    ForEachOperand(node, [&out](I_ENode* operand) { CollectPartsOutsideSubqueries(operand, out); });
}

// HAVING prepared over the rows, to see that it reads grouped values alone
// (what its subqueries read is resolved over the groups). Where a subquery
// would call a procedure of its FROM, the parts outside the subqueries
// are prepared for the check instead (as one row tested for NULL): the
// subquery is prepared, and the procedure called, once, with HAVING over
// the groups.
smart_ptr<I_ENode> PreparedToCheckHaving(I_ENode* having, SqlEnvironment& env) {
    try {
        StPrepareAtRun wait(true);
        return PreparedCopy(having, env);
    } catch (PrepareAtRun::Postponed const&) {
    }
    smart_ptr<I_ENode> copy;
    {
        StNodeRegistry scope;
        copy = CopyChild(having);
    }
    smart_ptr<ENodeList> parts(new ENodeList(10, kOwnItems));
    CollectPartsOutsideSubqueries(copy.get(), *parts);
    if (parts->get_Count() == 0) return nullptr;
    return Prepared(make_enode_pred_isnull(parts, false), env);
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

Node_TableExpr::~Node_TableExpr() {
    LetKeptResultGo();
    // A cursor the caller still holds takes the grouped table along.
    try {
        DropResultTable(mGrouped, mGroupedReaders);
    } catch (xException const&) {
    }
}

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

I_TableEx* Node_TableExpr::get_FilteredTable() const {
    if (mJoin || IsJoinedFrom() || !mFrom || mFrom->get_Count() != 1 || mAggregating || mHaving || mHavingAlone ||
        mHavingOnGroups || !mGroupValues.empty())
        return nullptr;
    auto* item = dynamic_cast<Node_Table_NonJoin*>(mFrom->get_ItemAt(1).get());
    if (!item || item->get_IsDerived()) return nullptr;
    I_TableEx* table = item->get_Table().get();
    return table && !table->get_IsIndirectTable() ? table : nullptr;
}

bool Node_TableExpr::get_FieldIsBareNull(I_FieldEx const& field) const {
    if (mJoin) {
        for (std::uint32_t i = 1; i <= mJoin->get_OperandCount(); ++i)
            if (mJoin->get_Operand(i)->get_HoldsBareNull(field)) return true;
        return false;
    }
    auto* item = mFrom && mFrom->get_Count() == 1 ? dynamic_cast<Node_Table_NonJoin*>(mFrom->get_ItemAt(1).get())
                                                   : nullptr;
    return item && item->get_HoldsBareNull(field);
}

void Node_TableExpr::PreprocessSql(SqlEnvironment& env) {
    // The clauses as written, kept once: preparation replaces them by
    // resolved trees.
    if (!mPristine) {
        StNodeRegistry scope;
        mPristine = smart_ptr<Node_TableExpr>(new Node_TableExpr(*this));
    }
    auto const& tables = env.get_Tables();
    std::uint32_t const tablesBefore = tables ? tables->get_Count() : 0;
    auto forget = [&] {
        mSingleDerived = false;
        LetKeptResultGo();
        mGroupValues.clear();
        mRowFilter = nullptr;
        mHavingAlone = nullptr;
        mAggregating = false;
        mCountsOnly = false;
        mRollup = false;
        mGroupedColumns.clear();
        mShownNames.clear();
        mHavingOnGroups = nullptr;
        mJoin = nullptr;
        mClausesHoldSubquery = -1;
    };
    forget();
    mListAsJoins = false;
    try {
        PreprocessSql_From(env);
        PreprocessSql_Where(env);
    } catch (xLinkError const& e) {
        // A list holding a derived table or a view is no list of tables the
        // schema links: where the equalities of two columns do not join its
        // items (some left apart, 0x81514, or each met but in groups apart,
        // 0x81515), it joins them as a list holding a join does (each item
        // by the WHERE's conditions over it), prepared again without the
        // tables it entered.
        std::uint32_t const code = e.get_ErrorCode();
        if ((code != 0x81514 && code != 0x81515) || !mJoinIsList || !mJoin || !ListHoldsDerivedItem()) throw;
        std::exception_ptr const refused = std::current_exception();
        while (tables && tables->get_Count() > tablesBefore) tables->RemoveItemAt(tables->get_Count(), false);
        forget();
        mListAsJoins = true;
        try {
            PreprocessSql_From(env);
            PreprocessSql_Where(env);
        } catch (xLinkError const& again) {
            if (again.get_ErrorCode() != 0x81514) throw;
            std::rethrow_exception(refused);
        }
    }
}

bool Node_TableExpr::HavingOverGroups() const {
    return mPristine->mHaving &&
           ((mPristine->mGroupBy && mPristine->mGroupBy->get_Count() > 0) || mPristine->mHaving->get_IsAggregative());
}

bool Node_TableExpr::ListHoldsDerivedItem() const {
    for (std::uint32_t i = 1; mJoin && i <= mJoin->get_OperandCount(); ++i)
        if (mJoin->get_Operand(i)->get_IsDerived()) return true;
    return false;
}

void Node_TableExpr::PreprocessSql_From(SqlEnvironment& env) {
    if (IsJoinedFrom()) {
        PreprocessSql_FromJoin(env);
        return;
    }
    Node_Table_NonJoin& item = SingleItem();
    item.PreprocessSql(env);
    mSingleDerived = item.get_IsDerived();
}

void Node_TableExpr::PreprocessSql_Where(SqlEnvironment& env) {
    smart_ptr<I_ENode> where, having;
    {
        StNodeRegistry scope;
        where = CopyChild(mPristine->mWhere.get());
        having = CopyChild(mPristine->mHaving.get());
    }
    if (where && where->get_IsAggregative()) throw xSyntaxOrAccessSQLError(0x42510);
    smart_ptr<I_ENode> filter = where;
    // HAVING over groups tests the grouped table, not the rows.
    bool const havingOverGroups = having && HavingOverGroups();
    if (having && !havingOverGroups) {
        smart_ptr<ArgumentList> both(new ArgumentList(2, kOwnItems));
        if (where) both->AddItem(where);
        both->AddItem(having);
        filter = both->get_Count() == 1 ? having : make_enode_pred_and(both);
    }
    mRowFilter = Prepared(filter, env);
    mWhere = where ? mRowFilter : nullptr;
    if (mJoin) PlaceWhereOverJoin(env);
    mHavingAlone = nullptr;
    if (havingOverGroups) mHavingAlone = PreparedToCheckHaving(mPristine->mHaving.get(), env);
}

void Node_TableExpr::PreprocessSql_GroupBy(SqlEnvironment& env) {
    mGroupValues.clear();
    if (!mPristine) return;
    I_DatabaseEx* db = env.get_Database();
    bool const caseSensitive = db && db->get_IdentsCaseSensitive();
    ExprArray none(1, kOwnItems);
    ExprArray& items = mPristine->mGroupBy ? *mPristine->mGroupBy : none;
    std::vector<I_ENode*> namedFields;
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
            value = PreparedCopy(items.get_ItemAt(i).get(), env);
        }
        if (value->get_IsAggregative()) throw xSyntaxOrAccessSQLError(0x42508);
        // A link names no value of a record to group by: refused rather than
        // dropped, which would group by the other keys alone.
        if (auto* func = dynamic_cast<ENode_Func*>(value.get()); func && func->get_Family() == kFamilyLink)
            throw xFeatureError(0xA000, "GROUP BY link_name");
        if (desc && desc->get_RollupIndex() != 0) mRollup = true;
        // A field named twice is refused; a column number or a select-list
        // alias names a column of the result, which may repeat a field.
        if (column == 0 && dynamic_cast<ENode_Field*>(value.get())) {
            for (I_ENode* earlier : namedFields)
                if (SameGroupValue(earlier, value.get()))
                    throw xInterruptError(0x57502, desc ? desc->get_FieldName() : String());
            namedFields.push_back(value.get());
        }
        mGroupValues.push_back(value);
    }
    bool const havingAggregates = mPristine->mHaving && mPristine->mHaving->get_IsAggregative();
    mAggregating = !mGroupValues.empty() || (mSelectList && mSelectList->get_HasAggregate()) || havingAggregates;
    // HAVING may test only grouped values, before it is read over the groups.
    if (mHavingAlone && !mGroupValues.empty()) CheckCoveredByGroupBy(*mHavingAlone);
    if (mAggregating) PrepareGrouping(env);
}

void Node_TableExpr::PrepareGrouping(SqlEnvironment& env) {
    I_DatabaseEx* db = env.get_Database();
    // The rows are filtered by WHERE alone: prepared again where a HAVING
    // over no groups joined it, or a join took conditions of it. Else the
    // filter is WHERE as prepared, and its subqueries are not prepared (a
    // procedure called in their FROM not run) a second time.
    bool const havingJoined = mPristine->mHaving && !HavingOverGroups();
    if (havingJoined || mJoin) {
        mRowFilter = PreparedCopy(mPristine->mWhere.get(), env);
        mWhere = mRowFilter;
    }
    // The grouped table's columns: the select list's, named as the cursor
    // shows them, typed as the values.
    std::vector<ResultColumn> columns;
    auto add = [&columns, this](smart_ptr<I_ENode> const& value, String const& name) {
        std::uint16_t flags = 0;
        std::uint32_t length = 0;
        std::uint32_t type = value->DefineFieldParameters(flags, length);
        if (type == 0) throw xFeatureError(0xA000, "Select-list value of no column type");
        // An enumeration column needs its type: a field's is the field's own.
        smart_ptr<I_Type> custom = value->get_CustomType();
        if (auto* field = dynamic_cast<ENode_Field*>(value.get()); !custom && field && field->get_Field())
            custom = ColumnOf(*field->get_Field()).enumType;
        columns.push_back({name, type, length, custom});
        mGroupedColumns.push_back(value);
    };
    SelectList* elements = mSelectList ? mSelectList->get_Elements() : nullptr;
    for (std::uint32_t k = 1; elements && k <= elements->get_Count(); ++k) {
        auto* expr = dynamic_cast<SelectList_Elem_Expr*>(elements->get_ItemAt(k).get());
        if (!expr || !expr->get_Value()) throw xSyntaxOrAccessSQLError(0x42508, String("*"));
        String const name = expr->ColumnName(k);
        if (!expr->get_HasUserDefineAlias()) expr->put_Alias(name);
        mShownNames.push_back(name);
        add(expr->get_Value(), name);
    }
    // Hidden: the GROUP BY fields under their own names, for HAVING.
    auto named = [&columns](String const& name) {
        for (ResultColumn const& c : columns)
            if (c.name.caseCompare(name) == 0) return true;
        return false;
    };
    // A field whose name a column took, and the column a full join shares,
    // still get a column, which ORDER BY reads; HAVING reads a taken name as
    // the column that took it.
    for (auto const& g : mGroupValues) {
        auto* field = dynamic_cast<ENode_Field*>(g.get());
        I_FieldEx* f = field ? field->get_Field() : nullptr;
        if (f && !named(f->get_Name()))
            add(g, f->get_Name());
        else if (std::none_of(mGroupedColumns.begin(), mGroupedColumns.end(),
                              [&](smart_ptr<I_ENode> const& c) { return SameGroupValue(c.get(), g.get()); }))
            add(g, String("No_name") << static_cast<unsigned int>(mGroupedColumns.size() + 1));
    }
    // HAVING's aggregates: each read from the column of the same aggregate,
    // a hidden column made for one the select list does not show.
    smart_ptr<I_ENode> having;
    std::vector<I_ENode*> written;
    std::vector<std::size_t> columnOf;
    if (mPristine->mHaving) {
        {
            StNodeRegistry scope;
            having = CopyChild(mPristine->mHaving.get());
        }
        CollectWrittenAggregates(having.get(), written);
        for (I_ENode* aggregate : written) {
            smart_ptr<I_ENode> prepared = PreparedCopy(aggregate, env);
            std::size_t found = mGroupedColumns.size();
            for (std::size_t i = 0; i < mGroupedColumns.size() && found == mGroupedColumns.size(); ++i)
                if (AsAggregate(mGroupedColumns[i].get()) && SameTree(mGroupedColumns[i].get(), prepared.get()))
                    found = i;
            if (found == mGroupedColumns.size()) add(prepared, String("No_name") << static_cast<unsigned int>(found + 1));
            columnOf.push_back(found);
        }
        // A reference to a GROUP BY value (qualified or not, over a join
        // too) reads the grouped table's column of that value; names that
        // are no such reference are left to the grouped table's columns.
        std::vector<I_ENode*> references;
        CollectWrittenFields(having.get(), references);
        for (I_ENode* reference : references) {
            smart_ptr<I_ENode> prepared;
            try {
                prepared = PreparedCopy(reference, env);
            } catch (xException const&) {
                continue;
            }
            auto const key = std::find_if(mGroupValues.begin(), mGroupValues.end(), [&](smart_ptr<I_ENode> const& g) {
                return SameGroupValue(g.get(), prepared.get());
            });
            if (key == mGroupValues.end()) continue;
            std::size_t found = mGroupedColumns.size();
            for (std::size_t i = 0; i < mGroupedColumns.size() && found == mGroupedColumns.size(); ++i)
                if (SameGroupValue(mGroupedColumns[i].get(), key->get())) found = i;
            if (found == mGroupedColumns.size()) add(*key, String("No_name") << static_cast<unsigned int>(found + 1));
            written.push_back(reference);
            columnOf.push_back(found);
        }
    }
    DropResultTable(mGrouped, mGroupedReaders);
    mGrouped = CreateResultTable(*db, columns);
    mGroupedReaders = env.get_SqlDatabase();
    mCountsOnly = AggrTableBuilder(*mGrouped, mGroupedColumns, mGroupValues, false).get_CountsOnly();
    if (!having) return;
    std::vector<String> names;
    for (std::size_t i : columnOf) names.push_back(mGrouped->get_FieldEx(static_cast<std::uint16_t>(i + 1))->get_Name());
    having = ReplaceAggregates(having, written, names);
    // Prepared against the grouped table alone, under the FROM item's name.
    auto& tables = *env.get_Tables();
    std::vector<smart_ptr<TableOrAlias>> saved;
    for (std::uint32_t i = 1; i <= tables.get_Count(); ++i) saved.push_back(tables.get_ItemAt(i));
    auto restore = [&tables, &saved] {
        while (tables.get_Count() > 0) tables.RemoveItemAt(tables.get_Count(), false);
        for (auto const& t : saved) tables.AddItem(t);
    };
    while (tables.get_Count() > 0) tables.RemoveItemAt(tables.get_Count(), false);
    String const visible = saved.size() == 1 ? saved[0]->get_VisibleName() : String();
    smart_ptr<TableOrAlias> groups(new TableOrAlias(mGrouped, visible));
    // A group column of a value of no type (MAX of a NULL column) is of none.
    for (std::size_t i = 0; i < mGroupedColumns.size(); ++i)
        if (mGroupedColumns[i]->get_IsOfNoType())
            groups->AddColumnOfNoType(mGrouped->get_FieldEx(static_cast<std::uint16_t>(i + 1)));
    tables.AddItem(groups);
    try {
        mHavingOnGroups = Prepared(having, env);
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

I_FieldEx* Node_TableExpr::get_GroupedColumn(I_ENode& value) const {
    if (!mGrouped) return nullptr;
    bool const grouping = std::any_of(mGroupValues.begin(), mGroupValues.end(),
                                      [&](smart_ptr<I_ENode> const& g) { return SameGroupValue(g.get(), &value); });
    if (!grouping) return nullptr;
    for (std::size_t i = 0; i < mGroupedColumns.size(); ++i)
        if (SameGroupValue(mGroupedColumns[i].get(), &value))
            return mGrouped->get_FieldEx(static_cast<std::uint16_t>(i + 1));
    return nullptr;
}

void Node_TableExpr::CheckCoveredByGroupBy(I_ENode& value) const {
    for (auto const& g : mGroupValues)
        if (SameGroupValue(g.get(), &value)) return;
    // What an aggregate reads is the group's, not one record's.
    if (AsAggregate(&value)) return;
    // A trigger's NEW or OLD row is one row for the whole statement; an
    // enclosing query's value is one for each run of a subquery.
    if (AggrTableBuilder::ReadsRowOutsideTheQuery(&value)) return;
    // A field reached through pointers reads the record the pointers reach
    // from one record of the group: grouped only when the same chain is.
    if (auto* pointed = dynamic_cast<ENode_Pointed_Field*>(&value)) {
        I_FieldEx* target = pointed->GetSingleField();
        throw xSyntaxOrAccessSQLError(0x42508, target ? target->get_Name() : String());
    }
    if (!dynamic_cast<ENode_Field*>(&value)) {
        bool any = false;
        ForEachOperand(&value, [&](I_ENode* operand) {
            any = true;
            CheckCoveredByGroupBy(*operand);
        });
        if (any) return;
    }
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
    // Aggregates without GROUP BY make the whole selection one group: a
    // column read outside an aggregate names no one value of it.
    if (!mSelectList || (mGroupValues.empty() && !mAggregating)) return;
    SelectList* elements = mSelectList->get_Elements();
    for (std::uint32_t k = 1; elements && k <= elements->get_Count(); ++k) {
        auto* expr = dynamic_cast<SelectList_Elem_Expr*>(elements->get_ItemAt(k).get());
        if (!expr) throw xSyntaxOrAccessSQLError(0x42508, String("*"));
        if (expr->get_Value()) CheckCoveredByGroupBy(*expr->get_Value());
    }
    // HAVING tests groups: it may read nothing but grouped values.
    if (mHavingAlone) CheckCoveredByGroupBy(*mHavingAlone);
}

void Node_TableExpr::ForgetOrRenewSelectListSubqueries(SqlEnvironment& env) {
    if (!mSelectList || !mSelectList->get_AnyHoldsSubquery()) return;
    SelectList* elements = mSelectList->get_Elements();
    // A kept result no cursor reads is not a reader.
    bool const keptRests = mKept && HoldersOf(*mKept) == 1;
    bool renewed = false;
    for (std::uint32_t k = 1; elements && k <= elements->get_Count(); ++k) {
        if (!mSelectList->get_HoldsSubquery(k)) continue;
        auto* expr = dynamic_cast<SelectList_Elem_Expr*>(elements->get_ItemAt(k).get());
        if (!expr || !expr->get_Value()) continue;
        // Grouped values and join rows read the prepared values themselves.
        std::uint32_t const share = keptRests && k <= mColumnHolds.size() ? mColumnHolds[k - 1] : 0;
        if (mJoin || mAggregating || HoldersOf(*expr->get_Value()) <= 1 + share) {
            zsql::ForgetSubqueryResults(expr->get_Value().get());
            continue;
        }
        expr->PreprocessSql(env);
        renewed = true;
    }
    // The kept result's columns read the values replaced.
    if (renewed) LetKeptResultGo();
}

void Node_TableExpr::ExecuteSql(SqlEnvironment& env, Node_Explain* explain) {
    ForgetSubqueryResults();
    ForgetOrRenewSelectListSubqueries(env);
    smart_ptr<Table_Indirect> result;
    bool keep = false, reused = false;
    if (mJoin) {
        result = ExecuteJoinedFrom(env, explain);
    } else {
        Node_Table_NonJoin& item = SingleItem();
        item.ExecuteSql(env, explain);
        smart_ptr<I_TableEx> source = item.get_Table();
        // The table went since the preparation (dropped).
        if (!source) throw xTableError(0x70503, item.get_Name());
        // COUNT(*) of a whole table is its record count: no selection is made.
        if (mAggregating && mCountsOnly && !mRowFilter) {
            AggrTableBuilder(*mGrouped, mGroupedColumns, mGroupValues, false)
                .BuildCount(static_cast<std::uint32_t>(source->get_RecordCount()));
            ShowGroups(env, item.get_VisibleName(), explain);
            return;
        }
        keep = mMayKeepResult && mSelectList && !mAggregating && env.mCursorLocation == kServerSide &&
               env.mLockType == kNoLocks;
        // The last run's result, its columns as they were, is filled again.
        reused = keep && mKept && mKept->TakeBackKept(*source, mKeptNames);
        if (reused) {
            result = mKept;
        } else {
            LetKeptResultGo();
            result = new Table_Indirect(source, String(), 0, 4);
            result->put_AliasName(item.get_VisibleName());
        }
        if (mRowFilter)
            result->put_Where(mRowFilter, explain);
        else
            result->put_Where(nullptr);
    }
    if (mAggregating) {
        // The grouping reads its values by the join's row ids.
        if (mJoin) RebindAfterJoin(result->get_Original());
        ExecuteGrouping(env, *result, explain);
        return;
    }
    if (mSelectList && !reused) {
        std::vector<std::uint32_t> before;
        SelectList* elements = mSelectList->get_AnyHoldsSubquery() ? mSelectList->get_Elements() : nullptr;
        auto value = [&](std::uint32_t k) -> I_ENode* {
            auto* expr = mSelectList->get_HoldsSubquery(k)
                             ? dynamic_cast<SelectList_Elem_Expr*>(elements->get_ItemAt(k).get())
                             : nullptr;
            return expr ? expr->get_Value().get() : nullptr;
        };
        for (std::uint32_t k = 1; elements && k <= elements->get_Count(); ++k)
            before.push_back(value(k) ? HoldersOf(*value(k)) : 0);
        mSelectList->AppendFieldsTo(*result, env);
        mColumnHolds.assign(before.size(), 0);
        for (std::uint32_t k = 1; k <= before.size(); ++k)
            if (I_ENode* v = value(k)) mColumnHolds[k - 1] = HoldersOf(*v) - before[k - 1];
    }
    if (keep && !reused) {
        mKept = result;
        mKept->put_KeptByStatement(true);
        for (std::uint16_t i = 1; i <= result->get_FieldCount(); ++i)
            mKeptNames.push_back(result->get_FieldEx(i)->get_Name());
    }
    env.mCursor = smart_ptr<I_Cursor>(new Cursor(env.get_SqlDatabase(), smart_ptr<I_TableEx>(result.get()),
                                                 env.mCursorLocation, env.mLockType, env.mCursorDirection, env.mText,
                                                 explain));
}

void Node_TableExpr::LetKeptResultGo() {
    if (!mKept) return;
    // Not rested any more once no statement keeps it: its cursor (if any)
    // lets it go as any other result.
    mKept->put_KeptByStatement(false);
    mKept = nullptr;
    mKeptNames.clear();
}

void Node_TableExpr::ExecuteGrouping(SqlEnvironment& env, Table_Indirect& rows, Node_Explain* explain) {
    if (!mGrouped) throw xTableError(0x70503, rows.get_AliasName());
    Node_Explain* step = explain ? explain->MakeNewChild() : nullptr;
    if (step) step->put_StartTime(GetMiliseconds());
    AggrTableBuilder builder(*mGrouped, mGroupedColumns, mGroupValues, mRollup);
    if (builder.get_CountsOnly()) {
        builder.BuildCount(static_cast<std::uint32_t>(rows.get_RecordCount()));
    } else {
        // The records (or join rows) WHERE selected, in their order.
        smart_ptr<ArraySet> records = mJoin ? rows.JoinRowsAsArraySet() : rows.ToArraySet();
        if (!records) {
            records = smart_ptr<ArraySet>(new ArraySet(0));
            for (bool on = rows.FirstRecord(); on; on = rows.NextRecord()) records->Append(rows.get_RecID());
        }
        builder.Build(records);
    }
    if (step) {
        step->put_EndTime(GetMiliseconds());
        step->put_Action(String(mGroupValues.empty() ? "AGGREGATE" : "GROUP BY"));
        step->put_Rows(static_cast<std::uint32_t>(mGrouped->get_RecordCount()), true);
    }
    ShowGroups(env, rows.get_AliasName(), explain);
}

void Node_TableExpr::ShowGroups(SqlEnvironment& env, String const& alias, Node_Explain* explain) {
    // The cursor shows the select list's columns of the groups HAVING keeps.
    smart_ptr<Table_Indirect> result(new Table_Indirect(mGrouped, String(), 0, 4));
    result->put_AliasName(alias);
    for (std::size_t i = 0; i < mShownNames.size(); ++i) {
        // A name shown twice (SELECT a.id, b.id) stays the grouped table's
        // own for the later column, as a table's fields must be unique.
        bool const taken = std::any_of(mShownNames.begin(), mShownNames.begin() + static_cast<std::ptrdiff_t>(i),
                                       [&](String const& earlier) { return earlier.caseCompare(mShownNames[i]) == 0; });
        result->AppendField(mGrouped->get_FieldEx(static_cast<std::uint16_t>(i + 1)), taken ? String() : mShownNames[i]);
    }
    if (mHavingOnGroups)
        result->put_Where(mHavingOnGroups, explain);
    else
        result->put_Where(nullptr);
    env.mCursor = smart_ptr<I_Cursor>(new Cursor(env.get_SqlDatabase(), smart_ptr<I_TableEx>(result.get()),
                                                 env.mCursorLocation, env.mLockType, env.mCursorDirection, env.mText,
                                                 explain));
}

void Node_TableExpr::CleanUpSql() {
    if (mJoin && mJoinOfCopies) mJoin->CleanUpSql();
    if (mFrom)
        for (std::uint32_t i = 1; i <= mFrom->get_Count(); ++i)
            if (mFrom->get_ItemAt(i)) mFrom->get_ItemAt(i)->CleanUpSql();
}

}  // namespace orx::zsql
