// The depth bound of expression trees and the deferred release of children.
#include "expressions/expression_depth.h"

#include <string>
#include <vector>

#include "expressions/i_enode.h"
#include "kernel/errors/exceptions.h"

namespace orx {
namespace {

// Nodes whose last reference a parent gave up, each holding one reference
// that the drain loop releases.
thread_local std::vector<I_ENode*> tlsPendingRelease;
thread_local bool tlsDraining = false;
thread_local std::uint32_t tlsWalkDepth = 0;

[[noreturn]] void ThrowTooDeep(char const* nodeName) {
    std::string limit = std::to_string(kMaxExpressionDepth);
    throw xMethodError(kErrExpressionTooDeep, nodeName ? nodeName : "", limit.c_str());
}

}  // namespace

std::uint32_t CheckExpressionDepth(std::uint32_t depth, char const* nodeName) {
    if (depth > kMaxExpressionDepth) ThrowTooDeep(nodeName);
    return depth;
}

void ReleaseChildDeferred(smart_ptr<I_ENode>& child) {
    I_ENode* node = child.get();
    if (node == nullptr) return;
    node->AddRef();
    child = nullptr;
    tlsPendingRelease.push_back(node);
    if (tlsDraining) return;
    tlsDraining = true;
    while (!tlsPendingRelease.empty()) {
        I_ENode* next = tlsPendingRelease.back();
        tlsPendingRelease.pop_back();
        // May destroy `next`, whose destructor queues its own children here.
        next->Release();
    }
    tlsDraining = false;
}

StExpressionWalk::StExpressionWalk(char const* nodeName) {
    if (tlsWalkDepth >= kMaxExpressionDepth) ThrowTooDeep(nodeName);
    ++tlsWalkDepth;
}

StExpressionWalk::~StExpressionWalk() { --tlsWalkDepth; }

}  // namespace orx
