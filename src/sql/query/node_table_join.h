// Node_Table_Join: a FROM clause over several tables, written with JOIN
// (a JOIN b ON ... JOIN c USING (...) ...) or as a list (FROM a, b, c).
// Its operands are single FROM items (tables, views, derived tables); each
// enters the environment's table list when prepared, in FROM order, so its
// position there is the join column index its fields carry.
//
// A written join has one specification per operand after the first, each
// joining that operand to those before it (Node_JoinSpec). A list gets its
// steps at preparation from the WHERE: the equalities of fields of two of
// its tables join them (several equalities of one pair make one link of
// several fields), the rest stays in the WHERE; tables no equality reaches
// are joined over the one link of the schema between them, or refused
// (xLinkError 0x81514 naming the tables left out, then the others).
//
// Executed, the operands that hold a query run again (each run sees the
// data as it is), each table's records are narrowed by the conditions that
// run before the join, and the planner's Join builds the join table over
// the steps' links: one column of record ids per table, a 0 (NULL fields)
// where an outer join found no partner.
#pragma once

#include <cstdint>
#include <vector>

#include "planner/joins/join_builder.h"
#include "sql/query/node_join_spec.h"
#include "sql/query/node_table_ref.h"

namespace orx::zsql {

class Node_Table_Join : public Node_TableRef {
public:
    Node_Table_Join() = default;
    Node_Table_Join(Node_Table_Join const& other);
    ~Node_Table_Join() override;

    smart_ptr<I_Node> Clone() override;
    void Dump(I_OStream& stream) override;

    // The first operand comes without a specification, every later one with its own.
    void Append(smart_ptr<Node_Table_NonJoin> operand, smart_ptr<Node_JoinSpec> spec);

    // A written join: the operands, then the specifications.
    void PreprocessSql(SqlEnvironment& env) override;
    // Each step's type as written, before a preparation decides afresh
    // which LEFT steps run as inner ones.
    void RestoreWrittenTypes();
    // The WHERE (as written) over this join's rows, which turns away the
    // rows without a record of each table it needs one of: a LEFT step
    // that brings such a table runs as an inner step. Null: none.
    void put_Where(smart_ptr<I_ENode> where) { mWhere = std::move(where); }
    // A FROM list: its operands first, then (with the WHERE prepared over
    // their tables) the steps from the equalities among the WHERE's
    // conjuncts; those used leave the list.
    void PreprocessOperands(SqlEnvironment& env);
    void PreprocessImplicit(SqlEnvironment& env, Conditions& where);
    // The operands that hold a query run again.
    void ExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;
    void CleanUpSql() override;

    // The join table: beforeJoin holds, by table position (index 0 unused),
    // the conditions that narrow each table before the join (may be null).
    smart_ptr<I_TableEx> Build(SqlEnvironment& env, Conditions const& beforeJoin, Node_Explain* explain);

    bool get_HasOuterJoin() const;
    // Whether every row of the join holds a record of the table at the
    // position, as the steps are prepared (a LEFT step the WHERE or a later
    // step turned inner counts as inner): the table comes by inner steps
    // alone and no later step joins it from a side it may leave missing.
    // Then a condition over that table alone means the same over its
    // records before the join as over the join's rows.
    bool get_EveryRowHoldsTable(std::uint32_t position) const;
    // A new run: the uncorrelated subqueries of the steps' conditions run again.
    void ForgetSubqueryResults();
    // The conditions the steps leave to the join's rows.
    Conditions get_AfterJoin() const;
    // Those of them the last build's steps made every row hold (a step's
    // equality that keyed every pair it made by exact keys).
    std::vector<I_ENode*> get_AfterJoinMet() const;
    std::uint32_t get_OperandCount() const { return static_cast<std::uint32_t>(mOperands.size()); }
    Node_Table_NonJoin* get_Operand(std::uint32_t i) const { return mOperands[i - 1].get(); }
    // A written join's specification that joins operand i + 1 (i from 1).
    Node_JoinSpec* get_Spec(std::uint32_t i) const { return mSpecs[i - 1].get(); }
    // The operand whose table is at the position (0 when none).
    Node_Table_NonJoin* OperandAt(std::uint32_t position) const;
    // The operands' indexes (from 0) in the order the statement wrote them,
    // when they are joined in another; SELECT * shows them so.
    std::vector<std::uint32_t> const& get_WrittenOrder() const { return mWrittenOrder; }
    void put_WrittenOrder(std::vector<std::uint32_t> order) { mWrittenOrder = std::move(order); }

private:
    // Whether the join's planner, taking the resolved steps by the tables
    // they share with the rows so far, gives each step every table its
    // condition reads and each outer step every step before it: the steps
    // of the specifications from..to (from 0) over the tables at the
    // positions given (the whole join's, or a group's built on its own).
    bool StepsRunInOrderOfTheirTables(std::size_t from, std::size_t to, std::vector<std::uint32_t> const& tables) const;
    // The steps of the specifications from..to (from 0), a group built on
    // its own one step over its own.
    // Each LEFT step whose rows without partner a later step turns away
    // (its ON needs a record of the step's table, TablesNeedingARecord)
    // runs as an inner step: those rows never reach the answer, and the
    // steps can then start from the few rows a filter keeps. from: each
    // spec's first operand (0, or a group's first table). The later step is
    // an inner or RIGHT step after it in its join, or the head of the group
    // it is in, joined INNER or LEFT; or the join's WHERE (put_Where).
    void JoinInnerWhereLaterStepsNeedTheRecord(SqlEnvironment& env, std::vector<std::size_t> const& from);
    std::vector<smart_ptr<JoinPair>> MakePairs(std::size_t from, std::size_t to,
                                               smart_ptr<TableOrAliasArray> const& refs,
                                               std::vector<smart_ptr<Set>> const& sets) const;

    std::vector<smart_ptr<Node_Table_NonJoin>> mOperands;
    // Written: specification i joins operand i + 1. A list: the steps found.
    std::vector<smart_ptr<Node_JoinSpec>> mSpecs;
    bool mImplicit = false;
    std::vector<std::uint32_t> mWrittenOrder;
    // Prepared: each operand's table position.
    std::vector<std::uint32_t> mPositions;
    smart_ptr<I_ENode> mWhere;
};

}  // namespace orx::zsql
