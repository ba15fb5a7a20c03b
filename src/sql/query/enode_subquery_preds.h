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
// - Rows compare pair by pair: for = and <> a pair that differs decides,
//   else a NULL pair makes the comparison unknown; the ordering operators
//   compare single values only.
//
// Values compare in the type they share (as the comparisons do), never
// narrowed to the subquery column's type. EXISTS reads only whether the
// subquery has a row; a written LIMIT 0 stays (no row). The tested row is
// the node's children, so field positions reach it on a join row; the
// subquery is the mix-in's.
#pragma once

#include <cstdint>
#include <vector>

#include "planner/predicates/enode_pred.h"
#include "sql/query/subquery.h"

namespace orx::zsql {

class ENode_Pred_Exists : public ENode_Pred, public ZSQL_NodePredicateImp {
public:
    explicit ENode_Pred_Exists(smart_ptr<Node_QueryExpr> query);
    ENode_Pred_Exists(ENode_Pred_Exists const& other);

    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new ENode_Pred_Exists(*this)); }
    void DumpSelf(I_OStream& stream) override;
    std::uint32_t get_PredType() const override { return kPredExists; }
    bool is_const() const override { return false; }
    smart_ptr<I_ENode> Preprocess(Environment* env) override;
    void PrepareBeforeExecute() override { ForgetSubquery(); }
    void Set_JoinMixedFields_Values(MemPtr<unsigned int>* row) override { put_JoinRow(row); }
    int long_val(RecID id) override;

private:
    bool mExists = false;
};

class ENode_Pred_Subquery_Cmp : public ENode_Pred, public ZSQL_NodePredicateImp {
public:
    enum EQuantifier : std::uint8_t { kAny = 1, kAll = 2 };
    // op: an EPredType relation (1 to 6); IN is kPredEqual with kAny.
    ENode_Pred_Subquery_Cmp(smart_ptr<ArgumentList> row, smart_ptr<Node_QueryExpr> query, std::uint32_t op,
                            EQuantifier quantifier, bool negated);
    ENode_Pred_Subquery_Cmp(ENode_Pred_Subquery_Cmp const& other);

    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new ENode_Pred_Subquery_Cmp(*this)); }
    void DumpSelf(I_OStream& stream) override;
    std::uint32_t get_PredType() const override { return mOp == kPredEqual && mQuantifier == kAny ? kPredIn : kPredNone; }
    bool is_const() const override { return false; }
    I_FieldEx* DefineUsedField() override { return nullptr; }
    I_FieldEx* GetSingleField() const override { return nullptr; }
    smart_ptr<I_ENode> Preprocess(Environment* env) override;
    void PrepareBeforeExecute() override { ForgetSubquery(); }
    void Set_JoinMixedFields_Values(MemPtr<unsigned int>* row) override;
    int long_val(RecID id) override;

private:
    // The subquery's rows as constants, for the record (again when correlated).
    void Fill(RecID id);
    // The truth of the tested row against one row of the subquery.
    ETruthValue CompareRow(std::vector<smart_ptr<I_ENode>> const& tested, std::vector<smart_ptr<I_ENode>> const& row);

    std::uint32_t mOp;
    EQuantifier mQuantifier;
    bool mNot;
    std::vector<std::vector<smart_ptr<I_ENode>>> mRows;
};

}  // namespace orx::zsql
