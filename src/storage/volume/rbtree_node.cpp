#include "storage/volume/rbtree_node.h"

#include <vector>

namespace orx {

void DestroyTree(RBTree_Node* node) noexcept {
    // Iterative: a damaged map may have produced a deep chain of loaded nodes.
    std::vector<RBTree_Node*> work;
    if (node) work.push_back(node);
    while (!work.empty()) {
        RBTree_Node* n = work.back();
        work.pop_back();
        if (n->Left) work.push_back(n->Left);
        if (n->Right) work.push_back(n->Right);
        delete n;
    }
}

}  // namespace orx
