// ENode_Pred_Row_Cmp: a row compared with a row, (a, b) op (1, 2), for the
// relations =, <>, <, <=, >, >= and IS [NOT] DISTINCT FROM, by the rule of
// row_comparison.h. (A row compared with a query's one row is the
// subquery comparison's kOne form.)
//
// The children are the left row's values, then the right row's, so field
// positions reach them on a join row. Prepared, the rows must have one
// degree (else xCardinalitySQLError 0x21503) and each pair types that
// compare (else xDataSQLError 0x22501; a NULL compares with any type).
// Each pair compares in the type its two values share, texts by the
// collation of the pair's field.
#pragma once

#include <cstdint>
#include <vector>

#include "planner/predicates/enode_pred.h"
#include "planner/predicates/enode_pred_cmp_op.h"

namespace orx::zsql {

class ENode_Pred_Row_Cmp : public ENode_Pred {
public:
    // kind: an EPredType relation (1 to 6) or a distinctness kind.
    ENode_Pred_Row_Cmp(smart_ptr<ArgumentList> left, smart_ptr<ArgumentList> right, std::uint32_t kind);
    ENode_Pred_Row_Cmp(ENode_Pred_Row_Cmp const& other) = default;

    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new ENode_Pred_Row_Cmp(*this)); }
    void DumpSelf(I_OStream& stream) override;
    bool is_const() const override { return false; }
    I_FieldEx* DefineUsedField() override { return nullptr; }
    I_FieldEx* GetSingleField() const override { return nullptr; }
    smart_ptr<I_ENode> Preprocess(Environment* env) override;
    int long_val(RecID id) override;

private:
    std::uint32_t mLeftCount;
    std::uint32_t mKind;
    std::vector<I_Collator*> mCollators;  // one a pair, set at preparation
    // How each pair reads its values, settled at its first comparison rather
    // than at every row.
    std::vector<SharedTypeReading> mReadings;
};

}  // namespace orx::zsql
