// The set operations of queries: Q1 UNION [ALL] Q2, Q1 EXCEPT [ALL] Q2 and
// Q1 INTERSECT [ALL] Q2, one node each kind over its two operands (any
// query expressions). A chain of UNIONs, with or without ALL, is one node
// over all its operands, read as the chain nests to the left: a chain of
// thousands of operands runs, is copied and freed in a loop, not by
// recursion, and in time and memory that follow its rows.
//
// Each run runs the operands into cursors and fills an internal temporary
// table of the first operand's columns with the rows the operation keeps;
// its ORDER BY, LIMIT and OFFSET then apply to that table (an operand's own
// apply to that operand first). A UNION's operand of few rows hands them
// over and lets its cursor go before the next operand runs, so that a chain
// of one-row branches holds one branch's cursor at a time. Rows are compared cell by cell, a NULL
// equal to a NULL and numbers by value (1 = 1.0), as DISTINCT does:
// - UNION ALL: the left rows, then the right rows;
// - UNION: each row once, in the order first met; in a chain, the rows up
//   to its last UNION without ALL each once, then the rows after it all;
// - INTERSECT / EXCEPT: each left row once that the right has / has not;
// - INTERSECT ALL / EXCEPT ALL: a left row as many times as the smaller
//   count / as the left count exceeds the right one.
// Operands of different degrees are refused (xCardinalitySQLError 0x21503),
// an operand that leaves no cursor too (0x21506).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "sql/query/node_query_expr.h"
#include "tables/i_table_ex.h"

namespace orx {
class I_DatabaseEx;
}

namespace orx::zsql {

class I_SqlDatabase;

class Node_RelationalAlgebra : public Node_QueryExpr {
public:
    enum EKind : std::uint8_t { kUnion = 1, kExcept = 2, kIntersect = 3 };

    Node_RelationalAlgebra(EKind kind, smart_ptr<Node_QueryExpr> left, smart_ptr<Node_QueryExpr> right, bool all);
    Node_RelationalAlgebra(Node_RelationalAlgebra const& other);
    ~Node_RelationalAlgebra() override;

    smart_ptr<I_Node> Clone() override;
    void CleanUpSql() override;
    std::uint32_t get_ColumnCount() const override { return First() ? First()->get_ColumnCount() : 0; }
    // A column of no type where every operand's is.
    bool get_ColumnIsBareNull(std::uint32_t column) const override;
    Node_SelectList* get_SelectList() const override { return First() ? First()->get_SelectList() : nullptr; }

    EKind get_Kind() const { return mKind; }
    std::size_t get_OperandCount() const { return mOperands.size(); }
    // A UNION only: `operand` joins the operands so far, with or without
    // ALL, as (this) UNION [ALL] operand would.
    void AppendUnionOperand(smart_ptr<Node_QueryExpr> operand, bool all);
    // Room for `count` operands in all, for a chain of as many.
    void ReserveOperands(std::size_t count) { mOperands.reserve(count); }

protected:
    void DoDump(I_OStream& stream) override;
    void DoPreprocessSql(SqlEnvironment& env) override;
    void DoExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;

private:
    // An operand, the ALL of the step that joins it to the operands before
    // it (none for the first), the environment it is prepared and run in
    // (one of mEnvironments) and the cursor its last run left.
    struct Operand {
        smart_ptr<Node_QueryExpr> query;
        bool all = false;
        SqlEnvironment* env = nullptr;
        smart_ptr<I_Cursor> cursor = nullptr;
    };
    Node_QueryExpr* First() const { return mOperands.empty() ? nullptr : mOperands.front().query.get(); }
    void DropEnvironments();
    // Runs the operand; its cursor (xCardinalitySQLError 0x21506 when it leaves none).
    I_Cursor& RunOperand(std::size_t k, Node_Explain* explain);
    // The end of the run of branches of values alike from operand k (each
    // a SELECT of values alone, each column's values of one kind, NULLs
    // beside any), up to `stop` at most: k + 1 where k begins none.
    std::size_t RunOfValuesEnd(std::size_t k, std::size_t stop) const;
    // Runs operands k to `end` as one VALUES of their rows, named as
    // operand k's; the cursor, kept as operand k's.
    I_Cursor& RunRowsOfValues(std::size_t k, std::size_t end);
    // Runs every operand and fills mResult with the UNION of their rows.
    void FillUnion(Node_Explain* explain, I_DatabaseEx& db);
    // EXCEPT or INTERSECT of the two operands' rows into mResult.
    void FillDifference(I_Cursor& left, I_Cursor& right, I_DatabaseEx& db);
    // The cursor over the result table the run filled.
    void ShowResult(SqlEnvironment& env, Node_Explain* explain, Node_Explain* step);
    EKind mKind;
    std::vector<Operand> mOperands;  // two at least
    // The operands' environments: one of its own for each operand that
    // reads a table or is not a plain SELECT, one shared by the others (a
    // chain's one-value branches, which keep nothing in theirs).
    std::vector<std::unique_ptr<SqlEnvironment>> mEnvironments;
    smart_ptr<I_TableEx> mResult;         // the internal table of the last run
    I_SqlDatabase* mReaders = nullptr;    // whose cursor may read it when the node goes
};

}  // namespace orx::zsql
