// ZSQL_NodePredicateImp: what every expression node that holds a subquery
// shares (a scalar subquery, IN and EXISTS over a query, the quantified
// comparisons): the subquery, the environment it is prepared and run in,
// and the link to the enclosing query's current record.
//
// The subquery's environment sees every column of every table of the
// enclosing query as a parameter named "T.C" (T the table's alias, or its
// name without one), bound to a field node of the enclosing query; a
// qualified name the subquery's own tables do not resolve reads that
// parameter, and marks the subquery correlated. Nested subqueries see the
// columns of every enclosing level, the nearest level first.
//
// An uncorrelated subquery runs once per execution of the statement (the
// node's owner forgets the result when the statement runs again); a
// correlated one runs again for every record of the enclosing query, with
// the enclosing record's values loaded first: by its record id over one
// table, by the record ids of a join row over a join.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

#include "expressions/field_nodes/enode_field.h"
#include "sql/i_cursor.h"
#include "sql/query/node_query_expr.h"

namespace orx {
class ENode_ParameterDef;
}

namespace orx::zsql {

class CorrelatedProbe;
class SqlEnvironment;

class ZSQL_NodePredicateImp {
public:
    explicit ZSQL_NodePredicateImp(smart_ptr<Node_QueryExpr> query);
    // The query is copied through the node registry; nothing prepared is.
    ZSQL_NodePredicateImp(ZSQL_NodePredicateImp const& other);
    ZSQL_NodePredicateImp& operator=(ZSQL_NodePredicateImp const&) = delete;
    virtual ~ZSQL_NodePredicateImp();

    // Prepares the subquery in an environment of its own over the outer one
    // (the environment the owning node is prepared in).
    void PrepareSubquery(Environment* outer);
    bool get_IsCorrelated() const { return mCorrelated; }
    Node_QueryExpr* get_Query() const { return mQuery.get(); }
    std::uint32_t get_ColumnCount() const { return mQuery ? mQuery->get_ColumnCount() : 0; }

    // Keeps (a copy of) the record ids of the join row the owner is
    // positioned on; the caller's array may go before the owner is read.
    void put_JoinRow(MemPtr<unsigned int>* row);
    // Runs the subquery for the enclosing record (its values loaded first
    // when correlated); its cursor, or null when it left none. The caller
    // holds the only reference: once it has read the rows the cursor goes,
    // and with it the subquery's hold on its tables.
    smart_ptr<I_Cursor> RunSubquery(RecID outer);
    // Whether the correlated subquery selects a record for the enclosing
    // record, found through an index (see CorrelatedProbe) without a run;
    // false in `answered` when the subquery must run instead.
    bool ProbeAnyRecord(RecID outer, bool& answered);
    // The records (at most `most`) the correlated subquery selects for the
    // enclosing record, found so; and the one value it shows of each (null
    // when it has no probe or shows other than one value).
    std::size_t ProbeRecords(RecID outer, RecID* found, std::size_t most, bool& answered);
    I_ENode* get_ProbeShown() const;
    // The enclosing table's field whose value the probe's key equals, when
    // the enclosing query reads that one table and the key's value is that
    // field of it as it stands (null otherwise): a walk over that table's
    // records can look each record's value up among the probe's keys.
    I_FieldEx* get_ProbeOuterField() const;
    // The probe's keys for a walk that is to ask `records` more enclosing
    // records (CorrelatedProbe::KeysFor), and its key field.
    std::unordered_set<long long> const* ProbeKeys(RecID records, std::uint64_t& reads);
    I_FieldEx* get_ProbeKey() const;
    // The subquery's first column when its select list draws from a
    // sequence (null otherwise): such a subquery is not run to learn its
    // column's type, as that run would take a value no execution shows.
    I_ENode* get_SequenceDrawingColumn() const;
    // Likewise when the prepared subquery calls a stored routine (whose body
    // may write): the column whose type is told without a run, or null.
    I_ENode* get_RoutineCallingColumn() const;
    // The expression of the 1-based result column where the subquery is a
    // SELECT whose items are all expressions (null otherwise).
    I_ENode* get_ColumnExpression(std::uint32_t column) const;
    // Drops the last result (a new execution of the statement).
    void ForgetSubquery() { mKnown = false; }
    // Whether the last result still answers for this enclosing record: an
    // uncorrelated subquery that ran in this execution.
    bool get_ResultKnown() const { return mKnown && !mCorrelated; }
    void put_ResultKnown() { mKnown = true; }
    // Whether the subquery, or one nested in it, reads one of the tables
    // or a view, as its preparation found them (false before).
    bool ReadsAnyOf(std::vector<I_TableEx const*> const& tables) const;
    // The positions in the enclosing query's table list of the tables
    // whose columns the subquery, or one nested in it, names (its
    // preparation found them; empty before).
    std::vector<std::uint32_t> OuterTablesRead() const;

protected:
    void DumpSubquery(I_OStream& stream) const;

private:
    void LoadOuterValues(RecID outer);

    smart_ptr<Node_QueryExpr> mQuery;
    SqlEnvironment* mEnv = nullptr;  // owned
    std::vector<smart_ptr<ENode_Field>> mOuterFields;
    // Each outer field's parameter, by which the subquery names it.
    std::vector<smart_ptr<ENode_ParameterDef>> mOuterParams;
    bool mCorrelated = false;
    std::vector<unsigned int> mJoinRow;
    bool mOnJoinRow = false;
    bool mOneOuterTable = false;  // the enclosing level reads one table
    bool mKnown = false;
    std::unique_ptr<CorrelatedProbe> mProbe;  // the correlated form's, when it has one
};

// The expression of the query's 1-based column; an item before it that is
// no expression (a star) would shift the columns, so then none.
I_ENode* QueryColumnExpression(Node_QueryExpr* query, std::uint32_t column);

// An empty (NULL) value of the type a column's expression gives.
smart_ptr<I_Value> EmptyValueOf(I_ENode const& column);
// An empty (NULL) value of the value's type, also where the value is of a
// column that holds no NULL: the answer of a subquery of no rows.
smart_ptr<I_Value> EmptyValueLike(I_Value const& value);

// Forgets the results of every subquery in the tree: the statement runs
// again, and an uncorrelated subquery must see the data as it is now.
void ForgetSubqueryResults(I_ENode* tree);
// Whether the tree holds a subquery (whose outer references no field node
// of the tree shows).
bool HoldsSubquery(I_ENode* tree);
// Whether the tree holds a subquery now or may come to: an indirect node
// (a routine's parameter, bound to a call's argument at each call) takes
// a tree only later.
bool MayHoldSubquery(I_ENode* tree);
// Whether the tree calls a stored routine, which may write: directly, or
// through a subquery of the tree that calls one.
bool CallsStoredRoutine(I_ENode* tree);
// Whether a subquery of the tree, or one nested in it, reads one of the
// tables or a view.
bool SubqueryReads(I_ENode* tree, std::vector<I_TableEx const*> const& tables);
// The positions of the tables whose fields the tree reads, its subqueries'
// reads of the enclosing query's tables too, ascending.
std::vector<std::uint32_t> TablesReadThroughSubqueries(I_ENode* tree);

// The expressions of a procedural statement, which a kept routine body or
// a loop evaluates again and again on one preparation (a RETURN or SET
// value, an IF, CASE or loop condition, a PRINT value or a RAISE message,
// a trigger's WHEN condition): each evaluation reads the tables and the
// variables as they are then, so the results of their subqueries go
// before it. (A CALL's arguments need no such care: each call prepares
// the procedure's body anew, and its parameters with them.) Whether the
// trees hold one is learnt as they are prepared; trees without one cost
// nothing more.
class SubqueriesRunAnew {
public:
    void Note(I_ENode* tree) { mAny = mAny || HoldsSubquery(tree); }
    void Forget(I_ENode* tree) const {
        if (mAny) ForgetSubqueryResults(tree);
    }
    bool get_Any() const { return mAny; }

private:
    bool mAny = false;
};

}  // namespace orx::zsql
