// Plan: the plan of a search over one table, a tree of plan nodes that the
// planner builds once and the search runs as often as it is asked. Running
// it answers the records of the table that satisfy the condition.
//
// Owns the tree through its root; the nodes reach the table through the plan
// and never keep it alive. Used by one thread at a time (running a plan
// reorders and merges its nodes).
#pragma once

#include "planner/plan/pnode.h"
#include "tables/i_table_ex.h"
#include "zshared/containers/bit_set.h"
#include "zshared/system/i_unknown.h"
#include "zshared/containers/smart_ptr.h"

namespace orx {

class Node_Explain;

class Plan : public I_Unknown {
    ORX_IMPLEMENT_REFCOUNT

    explicit Plan(smart_ptr<I_TableEx> table) : mTable(std::move(table)) {}
    ~Plan() override = default;

    void* QueryInterface(unsigned int) const override { return nullptr; }

    I_TableEx* get_Table() const { return mTable.get(); }
    smart_ptr<PNode> const& get_Root() const { return mRoot; }
    void put_Root(smart_ptr<PNode> root) { mRoot = std::move(root); }

    // The root run with no input set; null without a root (no records).
    smart_ptr<BitSet> Execute(Node_Explain* explain);

private:
    smart_ptr<I_TableEx> mTable;
    smart_ptr<PNode> mRoot;
};

}  // namespace orx
