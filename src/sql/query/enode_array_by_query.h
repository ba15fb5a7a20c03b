// ENode_Array_By_Query: ARRAY(query) as a value: an array of the one
// column of the query, one item per result row in the query's order (its
// ORDER BY inside the parentheses). No row gives an empty array, not NULL;
// a result of another degree is refused at each run (xCardinalitySQLError
// 0x21503). An uncorrelated query runs once per execution of the
// statement, a correlated one again for every record it is asked for.
#pragma once

#include "expressions/enode.h"
#include "expressions/enode_array.h"
#include "sql/query/node_order_by_elem.h"
#include "sql/query/subquery.h"

namespace orx::zsql {

class ENode_Array_By_Query : public ENode, public ZSQL_NodePredicateImp {
public:
    // orderBy may be null: the query's own order then.
    ENode_Array_By_Query(smart_ptr<Node_QueryExpr> query, smart_ptr<OrderByList> orderBy);
    ENode_Array_By_Query(ENode_Array_By_Query const& other);

    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new ENode_Array_By_Query(*this)); }
    void Dump(I_OStream& stream) override;
    smart_ptr<I_ENode> Preprocess(Environment* env) override;

    std::uint32_t get_ResultType() const override { return kArray; }
    std::uint32_t get_ArrayType() const override { return mArray ? mArray->get_ArrayType() : 0; }
    std::uint32_t get_ArrayResultType() const override { return mArray ? mArray->get_ArrayResultType() : 0; }
    std::uint32_t get_ArrayItemsCount() const override { return mArray ? mArray->get_ArrayItemsCount() : 0; }
    bool is_const() const override { return false; }
    bool is_null() const override { return !mArray; }
    std::uint32_t DefineFieldParameters(std::uint16_t& flags, std::uint32_t& maxLength) const override;
    void Set_JoinMixedFields_Values(MemPtr<unsigned int>* row) override { put_JoinRow(row); }

    // A copy of the array for the record, so that callers may keep or change it.
    smart_ptr<I_ENode> array_val(RecID id) override;
    int long_val(RecID id) override;
    long long llong_val(RecID id) override;
    double double_val(RecID id) override;
    char16_t* str_val(RecID id, char16_t* buffer, int length) override;
    std::unique_ptr<String> str_val(RecID id, int limit) override;
    smart_ptr<I_ValueVariant> variant_val(RecID id) override;
    smart_ptr<I_Value> toValue() override;
    std::uint32_t define_length(RecID id) override;

private:
    // The array for the record: the query run again unless it holds already.
    ENode_Array& Refresh(RecID id);

    smart_ptr<OrderByList> mOrderBy;
    smart_ptr<ENode_Array> mArray;  // the last run's
};

smart_ptr<ENode> make_enode_array_by_query(smart_ptr<Node_QueryExpr> query, smart_ptr<OrderByList> orderBy);

}  // namespace orx::zsql
