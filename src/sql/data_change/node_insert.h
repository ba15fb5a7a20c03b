// Node_Insert: INSERT [INTO] name data, the statement node, with its data
// part (Node_Insert_Action): DEFAULT VALUES (Node_Insert_Default), a column
// list with VALUES rows or a query (Node_Insert_Columns_Source), or VALUES
// rows or a query for every field in order (Node_Insert_Source).
//
// The data part adds the records: VALUES rows straight from their
// expression trees, a query's rows from its cursor. A column list names
// each field once (a second mention is refused when prepared); fields the
// list leaves out take their defaults. A NULL from the query is stored as
// NULL, as the same row written in VALUES is. The statement-level INSERT
// triggers of the table fire once around all the rows, also when there are
// none; the row-level ones around each record. The whole statement is one
// change-log scope (data_change_frame.h): a record refused part way undoes
// the records added before it, and the affected count grows only by the
// records of a statement that succeeded.
//
// With upsert data (Node_Upsert hands it over) a record whose primary or
// unique key clashes with an existing record updates that record instead.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "sql/data_change/values_run_anew.h"
#include "expressions/field_nodes/enode_field_desc.h"
#include "sql/nodes/expression_factories.h"
#include "sql/query/node_query_expr.h"
#include "sql/sql_node.h"
#include "tables/i_table_ex.h"

namespace orx {
class Field_Imp;
}  // namespace orx

namespace orx::zsql {

class InsteadOfTarget;

using InsertRow = ExprList;
using InsertRows = ArrayOfSmartPtrs<smart_ptr<InsertRow>>;

// A column's value computed before its record is added; `null` says it is
// NULL (a column that takes no NULL keeps no such mark in its value).
struct GivenValue {
    smart_ptr<I_Value> value;
    bool null = false;
};

class Node_Insert_Action : public SqlNode {
public:
    Node_Insert_Action() = default;
    Node_Insert_Action(Node_Insert_Action const& other);

    // Set by the holder before preparation: the table the records go to.
    void put_Table(I_TableEx* table) { mTable = table; }
    I_TableEx* get_Table() const { return mTable; }
    // Fields and values assigned to a clashing record (none: a plain INSERT).
    void put_UpsertData(smart_ptr<FieldList> fields, smart_ptr<ExprList> values);
    // Whether a target field is BLOB-like (type codes 23, 25, 26, 27);
    // recomputed and kept.
    virtual bool get_IsAnyBLOB() { return mAnyBlob; }

    // Adds the records (and counts them into the environment).
    void ExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;
    // One record from the first row (or the defaults), with no statement
    // trigger and no count: the INSERT action of MERGE.
    virtual void AddSingleRow() = 0;
    // MERGE, before a run's records: AddSingleRow follows once for each
    // of `records`, in order, with `source` standing on it. The row's
    // subqueries read their tables anew at each run; an element whose
    // subquery reads the target is read for every record here, before the
    // first is added, as INSERT ... SELECT reads its rows: a later record
    // would otherwise see the records added before it.
    virtual void StartSingleRows(I_TableEx& /*source*/, std::vector<RecID> const& /*records*/) {}
    // Whether a row whose key clashes updates the record it clashes with.
    bool get_Upserts() const { return mUpsertFields && mUpsertFields->get_Count() > 0; }

protected:
    // The records of one run; answers how many were added or updated.
    virtual std::uint32_t AddRecords(SqlEnvironment& env, Node_Explain* explain) = 0;
    virtual char const* ActionText() const = 0;

    // One record from the expressions (none: defaults only) into the
    // fields (none: the table's fields in order). `given`, when there, holds
    // an entry for each column: a value already converted to the column's
    // type, or none where the expression gives it.
    void AddRow(FieldPlainList const* fields, InsertRow const* row, GivenValue const* given = nullptr);
    // Every row of the query's cursor; answers the count.
    std::uint32_t AddQueryRows(SqlEnvironment& env, Node_QueryExpr& query, FieldPlainList const* fields,
                               Node_Explain* explain);
    // Adds the buffer's record, or updates the record its key clashes with.
    void AddOrUpsert();

    // The fields that take no NULL and have no default: each row must give them.
    void FindRequired(FieldPlainList const* fields);
    void CheckRequired(FieldPlainList const* fields, InsertRow const* row) const;
    // The buffer the k-th target field takes its new value in. The statement
    // holds the database's serialisation, so a target found when prepared
    // (mTargets) is asked straight, without its entry's lock and without a
    // reference taken and given back a column and a row.
    I_Value* TargetBuffer(I_FieldEx& field, std::uint32_t k);
    void FindTargets(FieldPlainList const* fields);

    I_TableEx* mTable = nullptr;  // not owned: the database holds it
    std::vector<I_FieldEx*> mRequired;  // not owned: the table holds them
    std::vector<Field_Imp*> mTargets;   // by column, null where not found; not owned
    smart_ptr<FieldList> mUpsertFields;
    smart_ptr<ExprList> mUpsertValues;
    ValuesRunAnew mUpsertRunsAnew;
    bool mAnyBlob = true;
};

class Node_Insert_Default : public Node_Insert_Action {
public:
    explicit Node_Insert_Default(smart_ptr<FieldList> columns) : mColumns(std::move(columns)) {}
    Node_Insert_Default(Node_Insert_Default const& other) : Node_Insert_Action(other) {}

    smart_ptr<I_Node> Clone() override;
    void Dump(I_OStream& stream) override;
    void PreprocessSql(SqlEnvironment&) override {}
    bool get_IsAnyBLOB() override;
    void AddSingleRow() override;

protected:
    std::uint32_t AddRecords(SqlEnvironment& env, Node_Explain* explain) override;
    char const* ActionText() const override { return "Insert default values"; }

private:
    smart_ptr<FieldList> mColumns;  // held, not used to add the record
};

// Columns (may be empty: every field in order) with VALUES rows or a query.
class Node_Insert_Columns_Source : public Node_Insert_Action {
public:
    Node_Insert_Columns_Source(smart_ptr<FieldList> columns, smart_ptr<Node_QueryExpr> query);
    Node_Insert_Columns_Source(smart_ptr<FieldList> columns, smart_ptr<InsertRows> rows);
    Node_Insert_Columns_Source(Node_Insert_Columns_Source const& other);

    smart_ptr<I_Node> Clone() override;
    void Dump(I_OStream& stream) override;
    void PreprocessSql(SqlEnvironment& env) override;
    bool get_IsAnyBLOB() override;
    void AddSingleRow() override;
    void StartSingleRows(I_TableEx& source, std::vector<RecID> const& records) override;

    FieldList* get_Columns() const { return mColumns.get(); }
    Node_QueryExpr* get_Query() const { return mQuery.get(); }
    InsertRows* get_Rows() const { return mRows.get(); }

protected:
    std::uint32_t AddRecords(SqlEnvironment& env, Node_Explain* explain) override;
    char const* ActionText() const override { return "Insert some values"; }

    smart_ptr<FieldList> mColumns;
    smart_ptr<Node_QueryExpr> mQuery;
    smart_ptr<InsertRows> mRows;
    smart_ptr<FieldPlainList> mFields;  // the columns bound, filled when prepared

private:
    // Of two rows or more, each row's values that hold a subquery, a value
    // a column (none where the row's own expression gives it at its turn).
    std::vector<GivenValue> ValuesAhead() const;
    // Every run reads the tables of the rows' subqueries as they are then;
    // rows of constants and bound placeholders are not walked at each run.
    ValuesRunAnew mRowsRunAnew;

    // What StartSingleRows read ahead: the records in order, and a value per
    // column for each of them (null where the expression gives it).
    I_TableEx* mAheadSource = nullptr;  // not owned
    std::vector<RecID> mAheadRecords;
    std::vector<GivenValue> mAheadValues;
    std::size_t mAheadAt = 0;
};

// No column list: the rows or the query give every field in order.
class Node_Insert_Source : public Node_Insert_Columns_Source {
public:
    explicit Node_Insert_Source(smart_ptr<Node_QueryExpr> query)
        : Node_Insert_Columns_Source(nullptr, std::move(query)) {}
    explicit Node_Insert_Source(smart_ptr<InsertRows> rows) : Node_Insert_Columns_Source(nullptr, std::move(rows)) {}
    Node_Insert_Source(Node_Insert_Source const& other) = default;

    smart_ptr<I_Node> Clone() override;
    void Dump(I_OStream& stream) override;

protected:
    char const* ActionText() const override { return "Insert all values"; }
};

class Node_Insert : public SqlNode {
public:
    Node_Insert(String tableName, smart_ptr<Node_Insert_Action> action);
    Node_Insert(Node_Insert const& other);

    smart_ptr<I_Node> Clone() override;
    void Dump(I_OStream& stream) override;
    void PreprocessSql(SqlEnvironment& env) override;
    void ExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;

    String const& get_TableName() const { return mTableName; }
    Node_Insert_Action* get_Action() const { return mAction.get(); }
    I_TableEx* get_Table() const { return mTable; }
    void put_UpsertData(smart_ptr<FieldList> fields, smart_ptr<ExprList> values);

private:
    String mTableName;
    smart_ptr<Node_Insert_Action> mAction;
    I_TableEx* mTable = nullptr;  // not owned
    std::shared_ptr<InsteadOfTarget> mInsteadOf;  // a view's, made by preparation
};

// Whether the field type is one whose values go as raw bytes.
bool IsBlobLike(std::uint32_t type);

}  // namespace orx::zsql
