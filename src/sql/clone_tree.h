// Deep copies of statement trees. A copy goes through the node registry
// (a subtree shared by several parents stays shared) and through three
// registries of pairs that the copy constructors fill: blocks of procedural
// SQL, table constraints and references specifications. After the copy,
// the pairs repair what copying cannot: a block's plain pointer to its
// enclosing block and a references specification's owning constraint are
// pointed at their copies (or cleared when those were not copied).
//
// All registries belong to the calling thread, so copies on several threads
// never meet; one copy may nest in another on the same thread.
#pragma once

#include <utility>
#include <vector>

#include "sql/i_sql_node.h"
#include "zshared/system/i_unknown.h"

namespace orx::zsql {

// A block that keeps a plain pointer to the block that encloses it; its
// copy constructor records (source, copy) in Get_Node_Block_Registry.
class I_BlockLink {
public:
    virtual ~I_BlockLink() = default;
    virtual I_BlockLink* get_EnclosingBlock() const = 0;
    virtual void put_EnclosingBlock(I_BlockLink* block) = 0;
};

// A references specification that knows the constraint owning it; its copy
// constructor records (source, copy) in Get_Tbl_References_Spec_Registry,
// a constraint's records its pair in Get_Tbl_Constraint_Registry.
class I_ReferencesOwner {
public:
    virtual ~I_ReferencesOwner() = default;
    virtual I_Unknown* get_OwnerConstraint() const = 0;
    virtual void put_Owner(I_Unknown* constraint) = 0;
};

// (source, copy) pairs recorded during one copy.
template <class T>
class CopyPairRegistry {
public:
    void Register(T* source, T* copy) { mPairs.emplace_back(source, copy); }
    // The copy of `source`, or null.
    T* Find(void const* source) const {
        for (auto const& p : mPairs)
            if (static_cast<void const*>(p.first) == source) return p.second;
        return nullptr;
    }
    std::vector<std::pair<T*, T*>> const& get_Pairs() const { return mPairs; }
    void Clear() { mPairs.clear(); }

private:
    std::vector<std::pair<T*, T*>> mPairs;
};

CopyPairRegistry<I_BlockLink>& Get_Node_Block_Registry();
CopyPairRegistry<I_Unknown>& Get_Tbl_Constraint_Registry();
CopyPairRegistry<I_ReferencesOwner>& Get_Tbl_References_Spec_Registry();

// A deep copy of the tree; null for null.
smart_ptr<I_SqlNode> CloneTree(smart_ptr<I_SqlNode> const& node);
// The same, with the (source, copy) pairs of the blocks it copied.
smart_ptr<I_SqlNode> CloneTree(smart_ptr<I_SqlNode> const& node, std::vector<std::pair<I_BlockLink*, I_BlockLink*>>& blocks);

// The repairs after a copy (CloneTree calls them).
void FixNodeBlocks();
void Fix_Tbl_References_Specifications();

}  // namespace orx::zsql
