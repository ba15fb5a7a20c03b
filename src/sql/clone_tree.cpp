// Deep copies of statement trees and their repairs.
#include "sql/clone_tree.h"

#include "expressions/i_node.h"
#include "zshared/containers/node_registry.h"

namespace orx::zsql {

namespace {

// Pairs of source node and its copy, which the Fix functions below walk. Each thread has its own
// set, so copies running on different threads never mix their pairs.
thread_local CopyPairRegistry<I_BlockLink> tlsBlocks;
thread_local CopyPairRegistry<I_Unknown> tlsConstraints;
thread_local CopyPairRegistry<I_ReferencesOwner> tlsReferences;
thread_local unsigned tlsCloneDepth = 0;

// The outermost copy starts and ends with empty registries.
class StCloneRegistries {
public:
    StCloneRegistries() {
        // Only the step from depth 0 to 1 clears. A CloneTree call made inside another takes the
        // depth from 1 to 2 and back, and leaves the outer call's pairs in place.
        if (tlsCloneDepth++ == 0) Clear();
    }
    ~StCloneRegistries() {
        if (--tlsCloneDepth == 0) Clear();
    }
    // A copied guard would count down twice for one count up, and the unsigned depth would wrap
    // below 0.
    StCloneRegistries(StCloneRegistries const&) = delete;
    StCloneRegistries& operator=(StCloneRegistries const&) = delete;

private:
    static void Clear() {
        tlsBlocks.Clear();
        tlsConstraints.Clear();
        tlsReferences.Clear();
    }
};

}  // namespace

CopyPairRegistry<I_BlockLink>& Get_Node_Block_Registry() { return tlsBlocks; }
CopyPairRegistry<I_Unknown>& Get_Tbl_Constraint_Registry() { return tlsConstraints; }
CopyPairRegistry<I_ReferencesOwner>& Get_Tbl_References_Spec_Registry() { return tlsReferences; }

// An enclosing block that was copied is among the recorded blocks itself.
void FixNodeBlocks() {
    for (auto const& [source, copy] : tlsBlocks.get_Pairs())
        if (I_BlockLink* enclosing = source->get_EnclosingBlock()) copy->put_EnclosingBlock(tlsBlocks.Find(enclosing));
}

// Looks each owner up among the constraint pairs. A source without an owner leaves its copy as it
// is.
void Fix_Tbl_References_Specifications() {
    for (auto const& [source, copy] : tlsReferences.get_Pairs())
        if (I_Unknown* owner = source->get_OwnerConstraint()) copy->put_Owner(tlsConstraints.Find(owner));
}

smart_ptr<I_SqlNode> CloneTree(smart_ptr<I_SqlNode> const& node) {
    std::vector<std::pair<I_BlockLink*, I_BlockLink*>> blocks;
    return CloneTree(node, blocks);
}

smart_ptr<I_SqlNode> CloneTree(smart_ptr<I_SqlNode> const& node, std::vector<std::pair<I_BlockLink*, I_BlockLink*>>& blocks) {
    if (!node) return nullptr;
    StNodeRegistry nodeScope;
    StCloneRegistries scope;
    auto* asNode = static_cast<I_Node*>(node->QueryInterface(IID_I_Node));
    if (!asNode) return nullptr;
    smart_ptr<I_Node> copy = asNode->Clone();
    if (!copy) return nullptr;
    // The repairs wait until Clone has returned, since a pair may be recorded later than the node
    // that refers to it.
    FixNodeBlocks();
    Fix_Tbl_References_Specifications();
    // Must be taken before `scope` ends, as the outermost guard then empties the registry. The
    // early returns above leave `blocks` as the caller passed it.
    blocks = tlsBlocks.get_Pairs();
    return smart_ptr<I_SqlNode>(static_cast<I_SqlNode*>(copy->QueryInterface(I_SqlNode::kIID)));
}

}  // namespace orx::zsql
