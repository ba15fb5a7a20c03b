// The predicates over a subquery: EXISTS (subquery), and the comparisons
// of a row with the rows of a subquery: row [NOT] IN (subquery) and
// row op ANY | SOME | ALL (subquery), in SQL's three-valued logic:
//
// - ANY: true when the comparison is true for some row, else unknown when
//   it is unknown for some row (a NULL on either side), else false; over
//   no row false. IN is = ANY, NOT IN is NOT (= ANY): x NOT IN a result
//   holding NULL and not x is unknown, never true.
// - ALL: false when the comparison is false for some row, else unknown
//   when it is unknown for some row, else true; over no row true.
// - Rows compare pair by pair as row_comparison.h says: for = and <> a
//   pair that differs decides, else a NULL pair makes the comparison
//   unknown; the ordering operators order rows lexicographically.
//
// Values compare in the type they share (as the comparisons do), never
// narrowed to the subquery column's type. EXISTS reads only whether the
// subquery has a row; a written LIMIT 0 stays (no row). The tested row is
// the node's children, so field positions reach it on a join row; the
// subquery is the mix-in's.
//
// UNIQUE and MATCH are never unknown:
// - UNIQUE (subquery): true unless two rows of the result are equal with
//   none of their values NULL (a row holding a NULL equals no row).
// - row MATCH [UNIQUE] [SIMPLE | PARTIAL | FULL] (subquery): SIMPLE (the
//   default) is true when a value of the row is NULL, PARTIAL and FULL
//   when every value is; FULL is false when some but not all are. Else it
//   is true when a row of the result equals the tested row (PARTIAL: on
//   the row's non-NULL values only; a NULL in the result equals nothing),
//   with UNIQUE when exactly one row does.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "expressions/i_value_kept_through_run.h"
#include "planner/predicates/enode_pred.h"
#include "planner/predicates/enode_pred_cmp_op.h"
#include "sql/query/subquery.h"
#include "sql/query/subquery_row_set.h"
#include "planner/predicates/value_lookup_set.h"
#include "planner/predicates/value_set_test.h"

namespace orx::zsql {

// The children of a predicate prepared in place.
void PrepareChildren(ENode_Pred& node, Environment* env);

// What a predicate over a query alone shares (EXISTS, UNIQUE): the query
// is prepared with the node, run again for each execution, and told the
// join row the node is read on.
class ENode_Pred_OverQuery : public ENode_Pred, public ZSQL_NodePredicateImp, public I_ValueKeptThroughRun {
public:
    ENode_Pred_OverQuery(smart_ptr<Node_QueryExpr> query, char const* name);
    ENode_Pred_OverQuery(ENode_Pred_OverQuery const& other);

    void DumpSelf(I_OStream& stream) override;
    bool is_const() const override { return false; }
    smart_ptr<I_ENode> Preprocess(Environment* env) override;
    void PrepareBeforeExecute() override { ForgetSubquery(); }
    void Set_JoinMixedFields_Values(MemPtr<unsigned int>* row) override { put_JoinRow(row); }
    // Uncorrelated, and running it only reads.
    bool get_KeepsValueThroughRun() const override {
        return !get_IsCorrelated() && !get_SequenceDrawingColumn() && !get_RoutineCallingColumn();
    }
};

// A correlated EXISTS whose rows an equality of its table's indexed key
// with the enclosing record's field finds (CorrelatedProbe) is, once the
// keys of the records passing its other conditions are read, that field's
// value looked up among the keys: a walk over the enclosing table's records
// looks them up a run at a time (I_ValueSetTest). A NULL value finds no
// row: false, not unknown.
class ENode_Pred_Exists : public ENode_Pred_OverQuery, public I_ValueSetTest {
public:
    explicit ENode_Pred_Exists(smart_ptr<Node_QueryExpr> query) : ENode_Pred_OverQuery(std::move(query), "EXISTS") {}
    // Nothing prepared is copied.
    ENode_Pred_Exists(ENode_Pred_Exists const& other) : ENode_Pred_OverQuery(other) {}

    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new ENode_Pred_Exists(*this)); }
    std::uint32_t get_PredType() const override { return kPredExists; }
    smart_ptr<I_ENode> Preprocess(Environment* env) override;
    int long_val(RecID id) override;

    bool get_LooksUpValues() override;
    I_ENode* get_TestedValue() override { return get_LooksUpValues() ? mTested.get() : nullptr; }
    ValueLookupSet* TakeValues(RecID id) override;
    bool get_FoundHolds() const override { return true; }
    I_Collator* get_ValuesCollator() const override { return nullptr; }
    bool get_NullTestedMisses() const override { return true; }

private:
    bool mExists = false;
    // The enclosing field read by record (a node of its own: the outer
    // field node holds the value loaded for the row path), and the keys as
    // a set, with the read of the keys it was made from.
    smart_ptr<I_ENode> mTested;
    bool mTestedMade = false;
    std::unique_ptr<ValueLookupSet> mKeySet;
    std::uint64_t mKeySetReads = 0;
};

class ENode_Pred_Unique : public ENode_Pred_OverQuery {
public:
    explicit ENode_Pred_Unique(smart_ptr<Node_QueryExpr> query)
        : ENode_Pred_OverQuery(std::move(query), "Row_Pred_Uniq") {}
    ENode_Pred_Unique(ENode_Pred_Unique const& other) = default;

    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new ENode_Pred_Unique(*this)); }
    int long_val(RecID id) override;

private:
    bool mUnique = false;
};

// What a row tested against the rows of a query shares (IN, the quantified
// comparisons, MATCH): the row is the node's children, prepared with the
// query, whose degree must be the row's; the query's rows as constants, a
// NULL cell as none, read again when the record's answer is not known.
class ENode_Pred_RowOverQuery : public ENode_Pred, public ZSQL_NodePredicateImp {
public:
    ENode_Pred_RowOverQuery(smart_ptr<ArgumentList> row, smart_ptr<Node_QueryExpr> query);
    ENode_Pred_RowOverQuery(ENode_Pred_RowOverQuery const& other);

    bool is_const() const override { return false; }
    I_FieldEx* DefineUsedField() override { return nullptr; }
    I_FieldEx* GetSingleField() const override { return nullptr; }
    smart_ptr<I_ENode> Preprocess(Environment* env) override;
    void PrepareBeforeExecute() override { ForgetSubquery(); }
    void Set_JoinMixedFields_Values(MemPtr<unsigned int>* row) override;

protected:
    using Row = std::vector<smart_ptr<I_ENode>>;
    // The query's rows for the record (again when correlated); true when
    // they were read anew.
    bool Fill(RecID id);
    // The tested row read for the record.
    Row Tested(RecID id);

    // The reading of the comparisons of a column's cells, all constants
    // made from values: found once while the cells' types stay, not for
    // each pair compared.
    SharedTypeReading& ReadingOf(std::size_t column);
    // The rule the texts of a column compare by: the tested value's field's
    // (code units for a field without a collation) or that of the query's
    // column, the one where the other side has none, the database's where
    // neither has one or the two differ; a text compares by one rule
    // whether the other side is a constant, a field or a subquery's value.
    I_Collator* CollatorOf(std::size_t column) const;

    std::vector<Row> mRows;
    std::vector<SharedTypeReading> mReadings;
    std::vector<I_Collator*> mTestedCollators;
    std::vector<I_Collator*> mColumnCollators;
    I_Collator* mDatabaseCollator = nullptr;
};

class ENode_Pred_Match : public ENode_Pred_RowOverQuery {
public:
    // kind: an EMatch.
    ENode_Pred_Match(smart_ptr<ArgumentList> row, smart_ptr<Node_QueryExpr> query, bool unique, std::uint32_t kind);
    ENode_Pred_Match(ENode_Pred_Match const& other);

    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new ENode_Pred_Match(*this)); }
    void DumpSelf(I_OStream& stream) override;
    int long_val(RecID id) override;

private:
    bool mUnique;
    std::uint32_t mKind;
};

// The row form: a tested row of two or more values.
class ENode_Pred_Row_Match : public ENode_Pred_Match {
public:
    ENode_Pred_Row_Match(smart_ptr<ArgumentList> row, smart_ptr<Node_QueryExpr> query, bool unique,
                         std::uint32_t kind);
    ENode_Pred_Row_Match(ENode_Pred_Row_Match const& other) = default;

    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new ENode_Pred_Row_Match(*this)); }
};

class ENode_Pred_Subquery_Cmp : public ENode_Pred_RowOverQuery, public I_ValueSetTest {
public:
    // kOne: the query must give exactly one row (none: xCardinalitySQLError
    // 0x21506, several: 0x21507), compared as a row with the tested row.
    enum EQuantifier : std::uint8_t { kAny = 1, kAll = 2, kOne = 3 };
    // op: an EPredType relation (1 to 6), or with kOne also a distinctness
    // kind (row_comparison.h); IN is kPredEqual with kAny.
    ENode_Pred_Subquery_Cmp(smart_ptr<ArgumentList> row, smart_ptr<Node_QueryExpr> query, std::uint32_t op,
                            EQuantifier quantifier, bool negated);
    ENode_Pred_Subquery_Cmp(ENode_Pred_Subquery_Cmp const& other);

    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new ENode_Pred_Subquery_Cmp(*this)); }
    void DumpSelf(I_OStream& stream) override;
    std::uint32_t get_PredType() const override { return mOp == kPredEqual && mQuantifier == kAny ? kPredIn : kPredNone; }
    int long_val(RecID id) override;

    // A value IN or NOT IN an uncorrelated subquery's values.
    bool get_LooksUpValues() override { return IsSetLookup() && get_ChildCount() == 1; }
    I_ENode* get_TestedValue() override { return get_ChildCount() == 1 ? Arg(1) : nullptr; }
    ValueLookupSet* TakeValues(RecID id) override;
    bool get_FoundHolds() const override { return (mQuantifier == kAny) != mNot; }
    I_Collator* get_ValuesCollator() const override { return CollatorOf(0); }

private:
    // The subquery's rows read for the record where they are not known,
    // and kept as a set where the node looks them up.
    void FillSet(RecID id);
    // The truth of the tested row against one row of the subquery.
    ETruthValue CompareRow(Row const& tested, Row const& row);
    // Against the rows of the subquery, by the quantifier.
    ETruthValue Quantified(Row const& tested);
    // IN and NOT IN (= ANY, <> ALL) of a value or a row over an
    // uncorrelated subquery look it up in the rows kept as a set.
    bool IsSetLookup() const;
    ETruthValue LookedUp(RecID id);
    ETruthValue RowLookedUp(RecID id);

    std::uint32_t mOp;
    EQuantifier mQuantifier;
    bool mNot;
    // Built again each time the rows are read; not copied.
    std::unique_ptr<ValueLookupSet> mSet;
    std::vector<smart_ptr<I_ENode>> mColumn;
    std::unique_ptr<SubqueryRowSet> mRowSet;
    std::vector<I_ENode*> mTestedNodes;
    std::vector<I_Collator*> mCollators;
};

}  // namespace orx::zsql
