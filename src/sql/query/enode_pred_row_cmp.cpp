/*
 * Compares two rows value by value and answers by three-valued logic. Both rows lie in one child
 * list, split at mLeftCount. Preprocess checks the degrees and types and picks a collator for each
 * pair; long_val then gives CompareRows a callback that orders one pair at a time, and turns the
 * truth value into 1 or 0 with mIsNull.
 */
#include "sql/query/enode_pred_row_cmp.h"

#include "expressions/dump_helpers.h"
#include "expressions/environment.h"
#include "expressions/functions/enode_func.h"
#include "kernel/errors/exceptions.h"
#include "kernel/objects/assign_to_value.h"
#include "sql/query/enode_subquery_preds.h"
#include "sql/query/row_comparison.h"

namespace orx::zsql {

namespace {

// Joins the rows left first: (a, b) and (1, 2) become a, b, 1, 2. A null list counts as an empty
// row, and the new list is given a size of at least 1.
smart_ptr<ArgumentList> BothRows(smart_ptr<ArgumentList> const& left, smart_ptr<ArgumentList> const& right) {
    std::uint32_t const n = (left ? left->get_Count() : 0) + (right ? right->get_Count() : 0);
    smart_ptr<ArgumentList> both(new ArgumentList(n == 0 ? 1 : n, kOwnItems));
    for (auto const* row : {&left, &right})
        for (std::uint32_t i = 1; *row && i <= (*row)->get_Count(); ++i) both->AddItem((*row)->get_ItemAt(i));
    return both;
}

// The value is fetched before is_null is asked, so that the node's answer is about this record.
bool IsNullAt(I_ENode* node, RecID id) {
    smart_ptr<I_Value> v = GetValue(node, id);
    return !v || v->get_IsNull() || node->is_null();
}

}  // namespace

// The lists are passed on by reference, not moved, so left can still be counted after BothRows has
// read it.
ENode_Pred_Row_Cmp::ENode_Pred_Row_Cmp(smart_ptr<ArgumentList> left, smart_ptr<ArgumentList> right,
                                       std::uint32_t kind)
    : ENode_Pred(BothRows(left, right)), mLeftCount(left ? left->get_Count() : 0), mKind(kind) {
    put_Name("Row_Cmp");
}

void ENode_Pred_Row_Cmp::DumpSelf(I_OStream& stream) {
    ENode_Pred::DumpSelf(stream);
    stream.IndentRight();
    print(stream, static_cast<int>(mLeftCount), "mLeftCount");
    print(stream, String(RowComparisonText(mKind)));
    stream.IndentLeft();
}

smart_ptr<I_ENode> ENode_Pred_Row_Cmp::Preprocess(Environment* env) {
    // Preparation may replace children, so the types and collations below are read only after it.
    PrepareChildren(*this, env);
    std::uint32_t const degree = mLeftCount;
    // Rows of 2 and 3 values make 5 children, not 4, and are refused. Two empty rows would pass
    // the first test with 0 = 0, hence the second.
    if (get_ChildCount() != 2 * degree || degree == 0) throw xCardinalitySQLError(0x21503);
    mCollators.clear();
    for (std::uint32_t k = 1; k <= degree; ++k) {
        I_ENode* const l = Arg(k);
        I_ENode* const r = Arg(degree + k);
        if (!l || !r) throw xCardinalitySQLError(0x21000);
        // A variant compares with every value, equal to none.
        bool const variant = l->get_ResultType() == kVariant || r->get_ResultType() == kVariant;
        // A result type of 0 on either side lets the pair through, even where CmpType finds no
        // shared type.
        if (CmpType(l, r) == 0 && !variant && l->get_ResultType() != 0 && r->get_ResultType() != 0)
            throw xDataSQLError(0x22501, String(ResultTypeText(l->get_ResultType()))
                                             << " and " << ResultTypeText(r->get_ResultType()) << " in a row comparison");
        // Fields of different collations compare by neither.
        I_Collator* collator = OperandsCollator(l->DefineUsedCollator(), r->DefineUsedCollator());
        if (!collator && env) collator = env->get_Collator();
        // Pushed even when null, so that the collator of pair k stays at index k - 1.
        mCollators.push_back(collator);
    }
    return nullptr;
}

int ENode_Pred_Row_Cmp::long_val(RecID id) {
    std::uint32_t const degree = mLeftCount;
    if (get_ChildCount() != 2 * degree) throw xCardinalitySQLError(0x21503);
    // Kept from record to record, and made anew only when the number of pairs differs.
    if (mReadings.size() != degree) mReadings.assign(degree, SharedTypeReading());
    // Pairs count from 0 here but children from 1: with degree 2, k = 1 compares children 2 and 4.
    ETruthValue const result = CompareRows(mKind, degree, [&](std::size_t k, bool countNulls) {
        I_ENode* const l = Arg(static_cast<std::uint32_t>(k) + 1);
        I_ENode* const r = Arg(degree + static_cast<std::uint32_t>(k) + 1);
        PairOrder p;
        bool isNull = false;
        p.order = CompareInSharedType(id, l, r, k < mCollators.size() ? mCollators[k] : nullptr, isNull, mReadings[k]);
        // Only distinctness counts NULLs, and takes two NaNs as one value.
        if (countNulls && !isNull) p.order = DistinctnessOrder(p.order, l, r, id);
        // The NULL constant has no type to compare in: it answers not comparable.
        if (isNull || p.order == kCmpNotComparable) {
            // For an ordinary relation one NULL already leaves the pair unknown, so nothing is
            // read again. Distinctness needs the exact count, since two NULLs are not distinct but
            // one NULL and a value are. A pair that is not comparable is counted too, and may turn
            // out to hold no NULL.
            if (isNull && !countNulls)
                p.nulls = 1;
            else
                p.nulls = (IsNullAt(l, id) ? 1u : 0u) + (IsNullAt(r, id) ? 1u : 0u);
        }
        return p;
    });
    // Unknown also returns 0, so only mIsNull tells it from false: (1, NULL) = (1, 2) gives 0 with
    // mIsNull set.
    mIsNull = result == kTruthUnknown;
    return result == kTruthTrue ? 1 : 0;
}

}  // namespace orx::zsql
