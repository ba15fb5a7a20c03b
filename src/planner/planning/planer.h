// Planer: turns the search condition of one table into a plan. It walks the
// condition from the root: AND, OR and NOT become set-operator nodes over
// the plans of their operands; a comparison of a field with a constant in a
// form a field can search by itself becomes a field search node; a constant
// condition becomes all or no records; everything else becomes a scan that
// evaluates it record by record.
//
// NOT is pushed down through AND and OR (and NOT NOT p is p) until it
// stands over a field search, whose complement is taken through the field
// so that the records where the condition is unknown stay out, or over a
// scan of the negated condition. A complement of a whole sub-plan through
// the table would take those records in.
//
// Made for one planning and discarded; one thread.
#pragma once

#include "expressions/i_enode.h"
#include <vector>

#include "planner/plan/plan.h"
#include "zshared/containers/range.h"
#include "tables/i_table_ex.h"

namespace orx {

class ENode_Pred;
class PNode_Pred_Or;
struct OrGathering;

class Planer {
public:
    Planer(smart_ptr<I_TableEx> table, smart_ptr<I_ENode> condition)
        : mTable(std::move(table)), mCondition(std::move(condition)) {}
    virtual ~Planer() = default;

    // The plan of the condition; null without a condition.
    smart_ptr<Plan> Build();
    // The plan of an expression; null only for a null expression.
    smart_ptr<PNode> ScanQueryTree(smart_ptr<I_ENode> e);
    // The plan of NOT e.
    smart_ptr<PNode> ScanQueryTreeNot(smart_ptr<I_ENode> e);
    smart_ptr<PNode> BuildConstant(smart_ptr<I_ENode> e);

    smart_ptr<PNode> Process_And(ENode_Pred* p);
    smart_ptr<PNode> Process_Or(ENode_Pred* p);
    // An OR on one field: its equalities and order comparisons with
    // constants gathered into one search of the field, the other operands
    // planned on their own beside it.
    smart_ptr<PNode> Process_Or_Single_Field(ENode_Pred* p, I_FieldEx* f);
    // An OR over several fields: one gathered search a field, united.
    smart_ptr<PNode> Process_Or_N_Field(ENode_Pred* p);
    smart_ptr<PNode> Process_Not(ENode_Pred* p);
    smart_ptr<PNode> Process_SingleRange(ENode_Pred* p);
    // With `negated`, the plan of NOT over the predicate, or null where it
    // is to be scanned.
    smart_ptr<PNode> Process_Between(ENode_Pred* p, bool negated = false);
    smart_ptr<PNode> Process_IsNull(ENode_Pred* p);
    smart_ptr<PNode> Process_In(ENode_Pred* p, bool negated = false);
    // LIKE, or ILIKE when caseInsensitive.
    smart_ptr<PNode> Process_Like(ENode_Pred* p, bool caseInsensitive);
    smart_ptr<PNode> Process_RegEx(ENode_Pred* p);
    smart_ptr<PNode> Process_Equal(ENode_Pred* p);
    smart_ptr<PNode> Process_NotEqual(ENode_Pred* p);
    smart_ptr<PNode> Process_Equal_Left(ENode_Pred* p, I_FieldEx* f, smart_ptr<I_ENode> func,
                                        smart_ptr<I_ENode> constant);
    smart_ptr<PNode> Process_Equal_Right(ENode_Pred* p, I_FieldEx* f, smart_ptr<I_ENode> func,
                                         smart_ptr<I_ENode> constant);
    smart_ptr<PNode> Process_NotEqual_Contains(ENode_Pred* p, I_FieldEx* f, smart_ptr<I_ENode> func,
                                               smart_ptr<I_ENode> constant);
    smart_ptr<PNode> Process_Field(I_FieldEx* f, smart_ptr<I_ENode> value);
    // The search of the far field carried back along the pointed field's chain.
    smart_ptr<PNode> Process_PointedField(smart_ptr<PNode> sub, I_FieldEx* f, smart_ptr<I_ENode> e);
    smart_ptr<PNode> Process_NotEqual_Field(I_FieldEx* f, smart_ptr<I_ENode> value);

    // A scan that evaluates the expression for each record of its input.
    smart_ptr<PNode> ScanFallback(smart_ptr<I_ENode> e);

private:
    // The one field the predicate's non-constant operands read, or null.
    I_FieldEx* SingleField(ENode_Pred* p) const;
    // Whether the operand is a reference to f in the searched table, or a
    // pointed field whose chain ends at f.
    bool IsFieldOperand(I_ENode const& operand, I_FieldEx* f) const;
    // The search, carried back along the operand's chain when the operand is
    // a pointed field; null stays null.
    smart_ptr<PNode> ThroughPointers(smart_ptr<PNode> search, I_FieldEx* f, smart_ptr<I_ENode> const& operand);
    // The plan of NOT over a field search: its complement through the
    // field, IS NULL turned into IS NOT NULL and back, the negation inside
    // a pointed search; null for any other plan.
    smart_ptr<PNode> NegatedFieldSearch(smart_ptr<PNode> const& plan);
    // The one range search that stands for the order comparisons and
    // BETWEENs of one field among the AND's operands, which leave `operands`;
    // null when fewer than two of them meet.
    smart_ptr<PNode> FoldFieldRanges(std::vector<smart_ptr<I_ENode>>& operands);
    // The range a comparison of a field of this table with constants asks
    // for, when its field's range search answers as the comparison does.
    smart_ptr<Range const> FieldRangeOf(ENode_Pred* p, I_FieldEx*& f) const;
    // The field and the constant pattern of a LIKE, ILIKE or REGEX that the
    // field's pattern search answers as the predicate does.
    bool PatternOperands(ENode_Pred* p, I_FieldEx*& f, smart_ptr<I_Value>& pattern) const;
    // The search, negated inside a pointed search, or wrapped in PNode_Not.
    smart_ptr<PNode> NegatedIf(bool isNot, smart_ptr<PNode> search);
    // The search of a BETWEEN or IN of f, or its complement through f when
    // isNot. A NaN is unknown there as NULL is, so over a real field the
    // complement leaves the NaNs out too.
    smart_ptr<PNode> NegatedMembership(bool isNot, I_FieldEx& f, smart_ptr<PNode> search);
    // Sorts one OR operand into the gathering: its value or its ranges
    // into the lists, or its own plan under the OR node.
    void Process_Or_Single_N_Field_aux1(smart_ptr<I_ENode> const& q, OrGathering& g);
    void Process_Or_SetAside(smart_ptr<I_ENode> const& q, OrGathering& g);
    // The one search of f for the gathered lists, appended to the OR node
    // when there is one; null for empty lists.
    smart_ptr<PNode> Process_Or_Single_N_Field_aux2(OrGathering& g, I_FieldEx* f);
    // The gathering of the OR's operands on f, marked done.
    void Process_Or_Current_Field(ENode_Pred* p, I_FieldEx* f, smart_ptr<PNode_Pred_Or>& node,
                                  std::vector<bool>& done);
    // The OR's operands on no single field, each planned alone, marked done.
    void Process_Or_NotOne_Field(ENode_Pred* p, smart_ptr<PNode_Pred_Or>& node, std::vector<bool>& done);
    // NOT of an OR that is one gathered search: that search's complement
    // through the field; null for any other OR.
    smart_ptr<PNode> Process_Or_Not(ENode_Pred* p);
    smart_ptr<PNode> Process_Equal_Cut(ENode_Pred* p, I_FieldEx* f, smart_ptr<I_ENode> func,
                                       smart_ptr<I_ENode> constant, bool left);

    smart_ptr<I_TableEx> mTable;
    smart_ptr<I_ENode> mCondition;
    smart_ptr<Plan> mPlan;
};

}  // namespace orx
