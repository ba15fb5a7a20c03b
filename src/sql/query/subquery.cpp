/*
 * Prepares and runs a query nested in an expression, and answers questions about expression trees
 * that may hold one. PrepareSubquery gives the query an environment of its own and offers it the
 * enclosing tables' columns as named parameters; a query that picks one up is correlated. Running
 * a correlated query, or asking its probe for records, first loads the outer record's values into
 * those columns, so preparation must come before either. The tree functions share one walk,
 * ForEachNode, to find subqueries and what they read.
 */
#include "sql/query/subquery.h"

#include <algorithm>

#include "expressions/dump_helpers.h"
#include "expressions/field_nodes/enode_indirect.h"
#include "expressions/functions/enode_func_case.h"
#include "expressions/functions/enode_func_udf.h"
#include "expressions/node_builders.h"
#include "expressions/parameter_def.h"
#include "kernel/errors/exceptions.h"
#include "sql/query/copy_node.h"
#include "sql/nodes/select_list_elem.h"
#include "sql/query/correlated_probe.h"
#include "sql/query/node_join_spec.h"
#include "sql/query/node_select_list.h"
#include "sql/sql_environment.h"
#include "storage/tables/table_or_alias.h"
#include "tables/i_table_ex.h"
#include "values/value_enum.h"
#include "fields/i_field_ex.h"
#include "zshared/values/field_types.h"
#include "zshared/values/value_factory.h"
#include "zshared/values/value_string.h"

namespace orx::zsql {

ZSQL_NodePredicateImp::ZSQL_NodePredicateImp(smart_ptr<Node_QueryExpr> query) : mQuery(std::move(query)) {}

ZSQL_NodePredicateImp::ZSQL_NodePredicateImp(ZSQL_NodePredicateImp const& other)
    : mQuery(CopyNode(other.mQuery.get())) {}

ZSQL_NodePredicateImp::~ZSQL_NodePredicateImp() {
    if (mEnv) mEnv->mCursor = nullptr;
    delete mEnv;
}

// Can be called again: the environment, outer columns and probe of an earlier preparation are
// dropped first, so none of them outlives the tables it was prepared on.
void ZSQL_NodePredicateImp::PrepareSubquery(Environment* outerBase) {
    auto* outer = dynamic_cast<SqlEnvironment*>(outerBase);
    // A calculated field's method is prepared without a statement.
    if (!outer) throw xFeatureError(0xA000, "Using subqueries in methods");
    if (!mQuery) throw xSyntaxOrAccessSQLError(0x42000);
    if (mEnv) mEnv->mCursor = nullptr;
    delete mEnv;
    mEnv = nullptr;
    mOuterFields.clear();
    mOuterParams.clear();
    mCorrelated = false;
    mKnown = false;
    mProbe = nullptr;
    mOneOuterTable = outer->get_Tables() && outer->get_Tables()->get_Count() == 1;
    auto* env = new SqlEnvironment(outer->get_SqlDatabase(), outer->mText, outer->get_Values());
    // The member takes the environment at once, so that a throw further down leaves it to the
    // destructor or the next preparation to delete.
    mEnv = env;
    env->put_Params(outer->get_Params());
    env->put_Parent(outer);
    env->put_Trigger(outer->get_Trigger());
    env->mCursorLocation = outer->mCursorLocation;
    env->mCursorDirection = outer->mCursorDirection;
    // The enclosing levels' columns first, this level's after them: a name
    // found twice reads the nearest level (the last of the list).
    using Params = Environment::ParameterList;
    smart_ptr<Params> params(new Params(10, kOwnItems));
    if (auto const& enclosing = outer->get_QualifiedParams())
        for (std::uint32_t i = 1; i <= enclosing->get_Count(); ++i) params->AddItem(enclosing->get_ItemAt(i));
    if (auto const& tables = outer->get_Tables())
        for (std::uint32_t i = 1; i <= tables->get_Count(); ++i) {
            TableOrAlias* entry = tables->get_ItemAt(i).get();
            I_TableEx* table = entry ? entry->get_Table() : nullptr;
            if (!table) continue;
            String const name = entry->get_VisibleName();
            std::vector<String> columns;
            for (char const* id : {"RecID", "OID"})
                if (table->get_Field(String(id))) columns.emplace_back(id);
            for (std::uint16_t k = 1; k <= table->get_FieldCount(); ++k)
                if (I_FieldEx* f = table->get_FieldEx(k)) columns.push_back(f->get_Name());
            for (String const& column : columns) {
                smart_ptr<I_ENode> node;
                try {
                    smart_ptr<I_ENode> desc(make_field(name, column).get());
                    node = desc->Preprocess(outer);
                } catch (xException const&) {
                    continue;  // a name two tables share: reachable by neither alone
                }
                auto* field = dynamic_cast<ENode_Field*>(node.get());
                // The name must resolve to the table being listed: with two entries of one visible
                // name, a column found at position 1 is not offered again for position 2.
                if (!field || field->get_JoinColumnIndex() != i) continue;
                String qualified = name;
                qualified << "." << column;
                smart_ptr<ENode_ParameterDef> param(new ENode_ParameterDef(qualified, nullptr, kParamInOut));
                param->Preprocess(outer);
                param->Assign(node);
                param->SetSubQueryMode(true);
                params->AddItem(param);
                // Field and parameter go in at the same index of their lists, which
                // OuterTablesRead relies on to pair them.
                mOuterFields.emplace_back(field);
                mOuterParams.push_back(param);
            }
        }
    env->put_QualifiedParams(params);
    // Cleared before the query is prepared and read after it, the flag tells whether a name inside
    // was found among the offered parameters.
    env->put_QualifiedParamFlag(0);
    mQuery->PreprocessSql(*env);
    mCorrelated = env->get_QualifiedParamFlag() != 0;
    // A subquery inside a subquery may read a level above this one: the
    // enclosing subquery then runs again per record too.
    if (mCorrelated && outer->get_QualifiedParams()) outer->put_QualifiedParamFlag(1);
    if (mCorrelated) mProbe = CorrelatedProbe::Of(*mQuery);
}

// Keeps its own copy of the row, so the caller's buffer may change afterwards. A null row, or one
// without a buffer, turns join-row mode off; the old copy stays, but LoadOuterValues no longer
// reads it.
void ZSQL_NodePredicateImp::put_JoinRow(MemPtr<unsigned int>* row) {
    mOnJoinRow = row && row->get();
    if (mOnJoinRow) mJoinRow.assign(row->get(), row->get() + row->count());
}

// Positions the outer fields for the coming run. In join-row mode a field with a join position
// takes its value through the kept row; any other field is set to a single record id.
void ZSQL_NodePredicateImp::LoadOuterValues(RecID outer) {
    MemPtr<unsigned int> row;
    if (mOnJoinRow) {
        row.Allocate(mJoinRow.size());
        std::copy(mJoinRow.begin(), mJoinRow.end(), row.get());
    }
    for (auto const& field : mOuterFields) {
        if (mOnJoinRow && field->get_JoinColumnIndex() != 0) {
            field->Set_JoinMixedFields_Values(&row);
            continue;
        }
        // Asked for no record (a data change evaluating its values on the
        // table's current record): the outer table's current record.
        RecID id = outer;
        if (id == 0)
            if (I_FieldEx* f = field->get_Field())
                if (I_TableEx* table = f->get_TableEx()) id = table->get_RecID();
        field->put_CurrentRecID(id);
    }
}

// Executes the prepared query and hands its cursor to the caller. Outer values are loaded only for
// a correlated query, since an uncorrelated one reads none of them. Throws when PrepareSubquery
// has not made an environment.
smart_ptr<I_Cursor> ZSQL_NodePredicateImp::RunSubquery(RecID outer) {
    if (!mEnv || !mQuery) throw xSyntaxOrAccessSQLError(0x42000);
    if (mCorrelated) LoadOuterValues(outer);
    mEnv->mCursor = nullptr;
    mQuery->ExecuteSql(*mEnv, nullptr);
    // Reached only when the query ran without throwing, so a failed run does not mark the result
    // as known.
    mKnown = true;
    smart_ptr<I_Cursor> cursor = mEnv->mCursor;
    mEnv->mCursor = nullptr;
    return cursor;
}

// The result counts only when answered comes back true. Without a probe both are false, which does
// not mean that no record exists; ProbeRecords gives its 0 in the same way.
bool ZSQL_NodePredicateImp::ProbeAnyRecord(RecID outer, bool& answered) {
    answered = false;
    if (!mProbe || !mEnv) return false;
    LoadOuterValues(outer);
    return mProbe->AnyRecord(answered);
}

std::size_t ZSQL_NodePredicateImp::ProbeRecords(RecID outer, RecID* found, std::size_t most, bool& answered) {
    answered = false;
    if (!mProbe || !mEnv) return 0;
    LoadOuterValues(outer);
    return mProbe->Records(found, most, answered);
}

I_ENode* ZSQL_NodePredicateImp::get_ProbeShown() const { return mProbe ? mProbe->get_Shown() : nullptr; }

// Finds the outer field whose value the probe looks up, by following the key value's reference to
// its target and comparing pointers with the prepared outer fields. Null with more than one outer
// table, or when the key value is not such a direct reference.
I_FieldEx* ZSQL_NodePredicateImp::get_ProbeOuterField() const {
    if (!mProbe || !mOneOuterTable) return nullptr;
    auto* reference = dynamic_cast<ENode_Indirect*>(mProbe->get_KeyValue());
    if (!reference || !reference->get_SubQueryMode() || !reference->get_Assigned()) return nullptr;
    I_ENode* target = reference->get_Target().get();
    for (auto const& field : mOuterFields)
        if (field.get() == target) return field->get_JoinColumnIndex() <= 1 ? field->get_Field() : nullptr;
    return nullptr;
}

std::unordered_set<long long> const* ZSQL_NodePredicateImp::ProbeKeys(RecID records, std::uint64_t& reads) {
    return mProbe && mEnv ? mProbe->KeysFor(records, reads) : nullptr;
}

I_FieldEx* ZSQL_NodePredicateImp::get_ProbeKey() const { return mProbe ? mProbe->get_Key() : nullptr; }

// Columns count from 1. Every element up to the one asked for must be an expression element, since
// another kind, such as t.*, may stand for several columns: for column 3, one at position 1 makes
// the answer null.
I_ENode* QueryColumnExpression(Node_QueryExpr* query, std::uint32_t column) {
    Node_SelectList* list = query ? query->get_SelectList() : nullptr;
    SelectList* elements = list ? list->get_Elements() : nullptr;
    if (!elements || column == 0 || elements->get_Count() < column) return nullptr;
    SelectList_Elem_Expr* expr = nullptr;
    for (std::uint32_t i = 1; i <= column; ++i)
        if (!(expr = dynamic_cast<SelectList_Elem_Expr*>(elements->get_ItemAt(i).get()))) return nullptr;
    return expr->get_Value().get();
}

namespace {

I_ENode* FirstColumnOf(Node_QueryExpr* query) { return QueryColumnExpression(query, 1); }

}  // namespace

I_ENode* ZSQL_NodePredicateImp::get_SequenceDrawingColumn() const {
    return mQuery && mQuery->get_DrawsFromSequence() ? FirstColumnOf(mQuery.get()) : nullptr;
}

I_ENode* ZSQL_NodePredicateImp::get_ColumnExpression(std::uint32_t column) const {
    return QueryColumnExpression(mQuery.get(), column);
}

I_ENode* ZSQL_NodePredicateImp::get_RoutineCallingColumn() const {
    return mEnv && mEnv->get_CallsRoutine() ? FirstColumnOf(mQuery.get()) : nullptr;
}

namespace {

// Gives a nullable value of the type, set to NULL. A text length of 0 becomes 1, so a string value
// is not created with a length of zero.
smart_ptr<I_Value> EmptyValueOfType(std::uint32_t type, std::uint32_t length) {
    smart_ptr<I_Value> v = type == kTypeString || type == kTypeVarChar
                               ? internal::CreateValue_String(internal::kValueNullable, length > 0 ? length : 1,
                                                              nullptr, false)
                               : internal::CreateValue(type, internal::kValueNullable);
    if (v) v->put_IsNull(true);
    return v;
}

}  // namespace

smart_ptr<I_Value> EmptyValueOf(I_ENode const& column) {
    std::uint16_t flags = 0;
    std::uint32_t length = 0;
    std::uint32_t const type = column.DefineFieldParameters(flags, length);
    return EmptyValueOfType(type, length);
}

// Starts from a clone and swaps it only when the clone cannot hold NULL. Should no nullable
// replacement come about, the clone is kept.
smart_ptr<I_Value> EmptyValueLike(I_Value const& value) {
    smart_ptr<I_Value> v = value.Clone(false);
    // A value of a NOT NULL column cannot hold NULL: one of its type that
    // can, an enumeration's of its enumeration.
    if (v && !v->get_IsNullable()) {
        smart_ptr<I_Type_Enumerated> const enumeration = EnumerationOfValue(value);
        smart_ptr<I_Value> nullable = enumeration ? CreateEnumValue(enumeration, value.get_Type() == kTypeEnum16, true)
                                                  : EmptyValueOfType(value.get_Type(), value.get_MaxChars());
        if (nullable) v = nullable;
    }
    if (v) v->put_IsNull(true);
    return v;
}

void ZSQL_NodePredicateImp::DumpSubquery(I_OStream& stream) const {
    print(stream, smart_ptr<I_Node>(mQuery.get()));
}

namespace {

// Visits a tree's nodes from an explicit stack rather than by recursion, so a deep tree does not
// use up the call stack. A null node is skipped, and a visitor that returns false ends the whole
// walk, not just the branch.
template <class Visit>
void ForEachNode(I_ENode* tree, Visit visit) {
    std::vector<I_ENode*> pending{tree};
    while (!pending.empty()) {
        I_ENode* n = pending.back();
        pending.pop_back();
        if (!n) continue;
        if (!visit(n)) return;
        ForEachOperand(n, [&pending](I_ENode* operand) { pending.push_back(operand); });
    }
}

}  // namespace

bool ZSQL_NodePredicateImp::ReadsAnyOf(std::vector<I_TableEx const*> const& tables) const {
    return mEnv && mEnv->ReadsAnyOf(tables);
}

void ForgetSubqueryResults(I_ENode* tree) {
    ForEachNode(tree, [](I_ENode* n) {
        if (auto* holder = dynamic_cast<ZSQL_NodePredicateImp*>(n)) holder->ForgetSubquery();
        return true;
    });
}

namespace {

// Whether any node of the tree answers `is`, the walk stopping at the first.
template <class Is>
bool AnyNodeOf(I_ENode* tree, Is is) {
    bool found = false;
    ForEachNode(tree, [&found, &is](I_ENode* n) {
        found = is(n);
        return !found;
    });
    return found;
}

bool IsSubquery(I_ENode* n) { return dynamic_cast<ZSQL_NodePredicateImp*>(n) != nullptr; }

}  // namespace

bool HoldsSubquery(I_ENode* tree) { return AnyNodeOf(tree, IsSubquery); }

// An indirect node counts as a possible subquery without its target being looked at, so true means
// maybe, while false means the walk met neither.
bool MayHoldSubquery(I_ENode* tree) {
    return AnyNodeOf(tree, [](I_ENode* n) { return n->is_indirect() || IsSubquery(n); });
}

bool CallsStoredRoutine(I_ENode* tree) {
    return AnyNodeOf(tree, [](I_ENode* n) {
        if (dynamic_cast<ENode_Func_UDF*>(n)) return true;
        auto* subquery = dynamic_cast<ZSQL_NodePredicateImp*>(n);
        return subquery && subquery->get_RoutineCallingColumn() != nullptr;
    });
}

// Of the columns offered at preparation, only those the query found by name count. One column of
// table 1 and two of table 3 give 1, 3, 3, hence 1, 3.
std::vector<std::uint32_t> ZSQL_NodePredicateImp::OuterTablesRead() const {
    std::vector<std::uint32_t> read;
    for (std::size_t i = 0; i < mOuterParams.size() && i < mOuterFields.size(); ++i)
        if (mOuterParams[i]->get_FoundByName()) read.push_back(mOuterFields[i]->get_JoinColumnIndex());
    std::sort(read.begin(), read.end());
    read.erase(std::unique(read.begin(), read.end()), read.end());
    return read;
}

// Adds the outer tables that subqueries read to those the tree reads itself: 2 from the tree and
// 1, 2 from a subquery give 1, 2.
std::vector<std::uint32_t> TablesReadThroughSubqueries(I_ENode* tree) {
    std::vector<std::uint32_t> read = TablesRead(tree);
    ForEachNode(tree, [&read](I_ENode* n) {
        if (auto* holder = dynamic_cast<ZSQL_NodePredicateImp*>(n)) {
            std::vector<std::uint32_t> const outer = holder->OuterTablesRead();
            read.insert(read.end(), outer.begin(), outer.end());
        }
        return true;
    });
    std::sort(read.begin(), read.end());
    read.erase(std::unique(read.begin(), read.end()), read.end());
    return read;
}

bool SubqueryReads(I_ENode* tree, std::vector<I_TableEx const*> const& tables) {
    bool found = false;
    ForEachNode(tree, [&](I_ENode* n) {
        // Plain assignment is enough, because the walk ends at the first true and no later
        // subquery can reset it.
        if (auto* holder = dynamic_cast<ZSQL_NodePredicateImp*>(n)) found = holder->ReadsAnyOf(tables);
        return !found;
    });
    return found;
}

}  // namespace orx::zsql
