// ScanQuery: the search of a table by a WHERE expression without a
// planner: the expression is asked of every record of the table, and a
// record matches when the answer is neither NULL nor 0.
#pragma once

#include "planner/planning/i_query.h"
#include "tables/i_table_ex.h"

namespace orx {

class ScanQuery : public I_Query {
    ORX_IMPLEMENT_REFCOUNT
public:
    ScanQuery(smart_ptr<I_TableEx> table, smart_ptr<I_ENode> where) : mTable(std::move(table)), mWhere(std::move(where)) {}
    void* QueryInterface(unsigned int) const override { return nullptr; }
    void Assign(smart_ptr<I_ENode> where) override { mWhere = std::move(where); }
    smart_ptr<BitSet> Execute(Node_Explain* explain) override;

private:
    smart_ptr<I_TableEx> mTable;
    smart_ptr<I_ENode> mWhere;
};

// The planner's query when one is installed, else a ScanQuery.
smart_ptr<I_Query> MakeQuery(smart_ptr<I_TableEx> table, smart_ptr<I_ENode> where);

}  // namespace orx
