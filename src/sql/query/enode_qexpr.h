// ENode_QExpr: a subquery as a value, (SELECT one expression ...). Its
// value is the one column of the subquery's one row; no row gives NULL;
// several rows are an error (xCardinalitySQLError 0x21000). The type is
// the column's, learnt from a run at preparation. An uncorrelated subquery
// runs once per execution of the statement, a correlated one again for
// every record it is asked for.
#pragma once

#include "expressions/enode.h"
#include "expressions/i_value_kept_through_run.h"
#include "sql/query/subquery.h"

namespace orx::zsql {

class ENode_QExpr : public ENode, public ZSQL_NodePredicateImp, public I_ValueKeptThroughRun {
public:
    explicit ENode_QExpr(smart_ptr<Node_QueryExpr> query);
    ENode_QExpr(ENode_QExpr const& other);

    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new ENode_QExpr(*this)); }
    void Dump(I_OStream& stream) override;
    smart_ptr<I_ENode> Preprocess(Environment* env) override;

    std::uint32_t get_Type() const override { return mValue ? mValue->get_Type() : ENode::get_Type(); }
    std::uint32_t get_ResultType() const override { return mValue ? mValue->get_ResultType() : 0; }
    std::uint32_t get_ResultValueType() const override { return mValue ? mValue->get_ResultValueType() : 0; }
    // An enumeration's answer names its enumeration, as its column does.
    smart_ptr<I_Type> get_CustomType() const override;
    std::uint32_t get_FuncType() const override { return mValue ? mValue->get_FuncType() : 0; }
    // Of no type where the subquery's column is (a NULL alone).
    bool get_IsOfNoType() const override;
    bool is_null() const override { return !mValue || mValue->is_null(); }
    std::uint32_t DefineFieldParameters(std::uint16_t& flags, std::uint32_t& maxLength) const override;
    void Set_JoinMixedFields_Values(MemPtr<unsigned int>* row) override { put_JoinRow(row); }
    // Uncorrelated, and reading it only reads: no bytes, no sequence
    // drawn, no routine called.
    bool get_KeepsValueThroughRun() const override;

    int long_val(RecID id) override;
    long long llong_val(RecID id) override;
    double double_val(RecID id) override;
    char16_t* str_val(RecID id, char16_t* buffer, int length) override;
    std::unique_ptr<String> str_val(RecID id, int limit) override;
    smart_ptr<I_ValueVariant> variant_val(RecID id) override;
    smart_ptr<I_Value> toValue() override;
    std::uint32_t GetLengthType() override { return mValue ? mValue->GetLengthType() : ENode::GetLengthType(); }
    std::uint32_t max_length(RecID id) override;
    std::uint32_t define_length(RecID id) override;
    std::uint32_t GetBytes(RecID id) override;

private:
    // The value for the record: the subquery's row, run again unless it
    // holds already.
    I_ENode& Refresh(RecID id);
    // Runs the subquery for the record and keeps its answer in mValue.
    void Answer(RecID id);

    smart_ptr<I_Value> mEmpty;  // a NULL of the column's type
    smart_ptr<I_ENode> mValue;  // the constant of the last answer
    // The column is a BLOB or picture: its answers are bytes.
    bool mBytes = false;
};

}  // namespace orx::zsql
