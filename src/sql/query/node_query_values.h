// Node_QueryValues: VALUES (row), (row), ... as a query: one result row
// per row written, the columns named No_name1, No_name2, ... Rows of
// different lengths are refused at preparation (xCardinalitySQLError
// 0x21503). Each run copies the rows into an internal table, so ORDER BY,
// LIMIT and the set operations read them as any result.
#pragma once

#include "sql/query/node_query_expr.h"
#include "tables/derived/table_on_enodes.h"

namespace orx::zsql {

class I_SqlDatabase;

class Node_QueryValues : public Node_QueryExpr {
public:
    explicit Node_QueryValues(smart_ptr<TableOnENodes::Rows> rows);
    Node_QueryValues(Node_QueryValues const& other);
    ~Node_QueryValues() override;

    smart_ptr<I_Node> Clone() override;
    std::uint32_t get_ColumnCount() const override;
    bool get_ColumnIsBareNull(std::uint32_t column) const override;

protected:
    void DoDump(I_OStream& stream) override;
    void DoPreprocessSql(SqlEnvironment& env) override;
    void DoExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;

private:
    smart_ptr<TableOnENodes::Rows> mRows;  // as written
    smart_ptr<TableOnENodes::Rows> mPrepared;
    smart_ptr<I_TableEx> mResult;  // the internal table of the last run
    I_SqlDatabase* mReaders = nullptr;  // whose cursor may read it when the node goes
};

}  // namespace orx::zsql
