// Join_Builder: one run of Join. The first step goes to the two-table join,
// every further step (in the join order's plan) to Join_Builder_3, left
// deep. The result's columns are then put into the caller's table order and
// the result becomes a temporary join table whose fields are clones of the
// source fields, each reading the record of its table's column (NULL where
// an outer join found no record).
#pragma once

#include <memory>
#include <vector>

#include "fields/i_field_ex.h"
#include "planner/plan/i_node_explain.h"
#include "planner/joins/join_description.h"
#include "planner/joins/join_planer.h"
#include "planner/joins/join_row_judge.h"
#include "storage/tables/table_storage_join.h"
#include "tables/derived/table_join.h"
#include "values/array_forms.h"

namespace orx {

using TableOrAliasArray = ArrayOfSmartPtrs<smart_ptr<TableOrAlias>>;
using JoinFieldArray = ArrayOfSmartPtrs<smart_ptr<I_FieldEx>>;

class Join_Builder : public I_Unknown {
    ORX_IMPLEMENT_REFCOUNT
public:
    // Either may be null: no pairs give no result, no tables an order taken
    // from the build.
    Join_Builder(smart_ptr<JoinPairArray> pairs, smart_ptr<TableOrAliasArray> tables);
    void* QueryInterface(unsigned int) const override { return nullptr; }

    // xMethodError 0x9050B for a step without its two sides and tables.
    void Build(Node_Explain* explain);
    // Null when there is no result or its tables have no database.
    smart_ptr<I_TableEx> CreateTableFromJoinResult(smart_ptr<JoinFieldArray> fields);

    smart_ptr<TableStorage_Join> get_Storage() const { return mStorage; }
    Join_Planer const* get_Planer() const { return mPlaner.get(); }
    // The column in the caller's whole join of each of the tables given (a
    // group's, built on its own): the fields of the steps' conditions name
    // their tables by it. Empty: the tables' own order.
    void put_ColumnsNamed(std::vector<std::uint32_t> columns) { mColumnsNamed = std::move(columns); }
    TableOrAliasArray const* get_Tables() const { return mTables.get(); }

private:
    void StoreOriginalTableOrder();
    // xMethodError 0x9050B when a table of the caller's order is no column
    // of the result.
    void RestoreOriginalTableOrder();
    void Build_2(smart_ptr<JoinPair> const& pair, Node_Explain* explain);
    void Build_N(Node_Explain* explain);
    void BuildUsingPlan(Node_Explain* explain);
    void CreateJoinTable();
    // A new temporary join table of the first step's database (null without one).
    smart_ptr<Table_Join> NewJoinTable() const;
    void CloneFields(JoinFieldArray const* fields);
    void CloneFieldsFromTable(Table_Join* into, I_TableEx* source, std::uint16_t column, JoinFieldArray const* fields,
                              bool keepNullability) const;

    // The sides of a step with a condition, as the caller gave them: the
    // two-table join exchanges a pair's sides as it builds.
    struct StepSides {
        smart_ptr<TableOrAlias> left, right;
        smart_ptr<Set> leftSelection, rightSelection;
    };
    static StepSides SidesOf(JoinPair const& pair);
    // The step's condition over the rows it made (join_step_condition.cpp);
    // input: the rows before the step, null for the first step.
    void KeepRowsOfCondition(JoinPair const& pair, StepSides const& sides, TableStorage_Join_Array* input);
    // The condition over the rows so far, whose last `added` columns are the
    // right side: keeps says which side's rows come back without partner
    // (a right side of one table only); input, the rows before the first of
    // those columns (null: the left selection stands for them).
    // rightRows: the rows of a right side of several tables, `added` ids a
    // row, that come back without partner as a single table's records do.
    void KeepRows(smart_ptr<I_ENode> const& condition, EJoinType keeps, std::uint32_t added, Set const* leftSelection,
                  Set const* rightSelection, TableStorage_Join_Array* input,
                  std::vector<RecID> const* rightRows = nullptr);
    // The step of a group built on its own (join_group_step.cpp): its rows
    // made by a builder of their own, then met by the rows so far.
    void JoinGroup(JoinPair const& head, Node_Explain* explain);
    // A group met by no key or link: each row so far paired with each of
    // the group's rows (a record of each of its tables, in their order), the
    // group's ON judging the pairs as they are made, into `out`, whose
    // columns are `built`; the side the join keeps gets back each of its
    // rows that met no pair the ON passed.
    void JudgeEveryPair(JoinPair const& head, TableOrAliasList const& built, TableStorage_Join_Array const* left,
                        std::vector<RecID> const& groupRows, TableStorage_Join_Array& out) const;
    // One row for each record of the side's selection.
    static smart_ptr<TableStorage_Join> RowsOf(JoinOperand const& side);
    // The rows so far that the condition keeps (row numbers from 1).
    smart_ptr<BitSet> RowsPassing(smart_ptr<I_ENode> const& condition);
    // The rows so far, whole, cut to those the condition keeps.
    void KeepPassing(smart_ptr<I_ENode> const& condition);
    // The condition prepared over rows whose columns are the tables
    // `built`, in that order (xMethodError 0x9050B for a table the caller
    // did not give, or given twice).
    std::unique_ptr<JoinRowJudge> MakeJudge(smart_ptr<I_ENode> const& condition, TableOrAliasList const& built) const;
    // Whether the tables the step's condition reads are known and all among `built`.
    static bool ReadsOnly(JoinPair const& pair, TableOrAliasList const& built);
    // A step with a condition whose pairs may be judged as it makes them
    // (an outer one keeping its rows without partner as it goes); the
    // join's first step, where it pairs rows by no key or link, made from
    // the left side's records by the step of a later table.
    static bool JudgesPairsAsMade(JoinPair const& pair);
    void Build_JudgedFirst(smart_ptr<JoinPair> const& pair, Node_Explain* explain);

    smart_ptr<JoinPairArray> mPairs;
    smart_ptr<TableOrAliasArray> mTables;
    smart_ptr<Join_Planer> mPlaner;
    smart_ptr<TableStorage_Join> mStorage;
    smart_ptr<Table_Join> mJoinTable;
    std::vector<std::uint32_t> mColumnsNamed;
    // Conditions of steps that came before a table they read, judged over
    // the join's rows once it is built.
    std::vector<smart_ptr<I_ENode>> mJudgedAtEnd;
};

}  // namespace orx
