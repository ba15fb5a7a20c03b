// Node_Update: UPDATE name SET field = value, ... [WHERE condition], and the
// record updates the upsert and MERGE share.
//
// Every value of one record is computed from the record as it was, before
// any field of it takes a new value (SET a = b, b = a swaps). Constant
// values over plain fields take the bulk way: each is computed once and
// the table writes the set in one operation, checking every record first.
// Other values go between one statement-level BEFORE and one AFTER trigger
// (both also when no record matches): one field computed from plain fields
// of the record, where no rule reads more, a field at a time over the set
// (update_by_formula.h); any other record by record. The statement is
// one change-log scope (data_change_frame.h); its affected count is the
// number of records matched, set once the update succeeded.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "sql/data_change/kept_search.h"
#include "sql/data_change/update_by_formula.h"
#include "sql/data_change/values_run_anew.h"
#include "expressions/field_nodes/enode_field_desc.h"
#include "planner/predicates/enode_pred.h"
#include "sql/nodes/expression_factories.h"
#include "sql/sql_node.h"
#include "tables/i_table_ex.h"
#include "zshared/containers/bit_set.h"

namespace orx::zsql {

class InsteadOfTarget;
class UpdateByKey;

class Node_Update : public SqlNode {
public:
    Node_Update(String tableName, smart_ptr<FieldList> fields, smart_ptr<ExprList> values, smart_ptr<I_ENode> where);
    Node_Update(Node_Update const& other);
    ~Node_Update() override;

    smart_ptr<I_Node> Clone() override;
    void Dump(I_OStream& stream) override;
    void PreprocessSql(SqlEnvironment& env) override;
    void ExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;

    String const& get_TableName() const { return mTableName; }
    FieldList* get_Fields() const { return mFields.get(); }
    ExprList* get_Values() const { return mValues.get(); }
    I_ENode* get_Where() const { return mWhere.get(); }
    // Whether the last preparation chose the bulk way.
    bool get_IsBulk() const { return !mHasNonConstant && !mHasBlob && !mHasArrayElement; }

private:
    std::uint32_t ExecuteTable(Node_Explain* explain);

    String mTableName;
    smart_ptr<FieldList> mFields;
    smart_ptr<ExprList> mValues;
    ValuesRunAnew mValuesRunAnew;
    smart_ptr<I_ENode> mWhere;
    // Whether the prepared condition may hold a subquery, whose results
    // each run forgets (a walk of the whole tree).
    bool mWhereMayHoldSubquery = true;
    KeptSearch mSearch;
    I_TableEx* mTable = nullptr;  // not owned
    std::shared_ptr<InsteadOfTarget> mInsteadOf;  // a view's, made by preparation
    bool mHasNonConstant = false;
    bool mHasBlob = false;
    bool mHasArrayElement = false;
    // A value or the condition calls a stored routine, which may read the
    // table while the statement writes it.
    bool mCallsRoutine = false;
    // The values found by a key of another table instead of a subquery per
    // record (update_by_key.h), by their place in the list.
    std::vector<std::pair<std::uint32_t, std::unique_ptr<UpdateByKey>>> mByKey;
    // What the one value reads, where it may go a field at a time: found by
    // the preparation, whose tree it points into.
    std::optional<FormulaReads> mFormula;
};

// The records of the table that match the condition (all without one):
// a set over the table's records, never null. The results of the
// condition's subqueries go first, unless its preparation found it may
// hold none (`mayHoldSubquery` false).
smart_ptr<BitSet> SelectRecords(I_TableEx& table, I_ENode* where, Node_Explain* explain, bool mayHoldSubquery = true);

// The value a field takes from the expression, computed for the current
// record: DEFAULT is the field's default (NULL without one).
// `null` tells whether the value is NULL (a field that takes no NULL
// keeps no such mark in its value).
smart_ptr<I_Value> NewValueOf(I_FieldEx& field, I_ENode* value, bool& null);
// The same into a value of the field's type (no BLOB) that holds nothing yet.
void PutNewValue(I_FieldEx& field, I_ENode* value, I_Value& v, bool& null);

// Updates the table's current record: every value computed first from the
// record as it is, then assigned to its field, then the record written
// with its row-level triggers. No statement trigger, no count.
void UpdateCurrentRecordAlgorithm(I_TableEx& table, FieldList const& fields, ExprList const& values);

}  // namespace orx::zsql
