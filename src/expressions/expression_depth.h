// Bounds on the shape of expression trees, and the release of children that
// never recurses.
//
// Every operation on a tree walks it recursively (preparation, evaluation,
// dumps, copies), so a tree as deep as outside input can make it (a long
// chain of one operator, nested CASE or calls) would end in a stack
// overflow. Nodes therefore know their depth, and a node that would become
// deeper than kMaxExpressionDepth is refused with kErrExpressionTooDeep when
// it is built, copied, prepared or dumped. Freeing a tree hands each child
// to a per-thread queue instead of releasing it from the parent's
// destructor, so even a tree that was never checked is freed in a loop.
#pragma once

#include <cstdint>

#include "zshared/containers/smart_ptr.h"

namespace orx {

class I_ENode;

// The deepest tree accepted (as SQLite's default limit).
inline constexpr std::uint32_t kMaxExpressionDepth = 1000;
// xMethodError: an expression nested more deeply than the limit.
inline constexpr std::uint32_t kErrExpressionTooDeep = 0x54001;

// Throws kErrExpressionTooDeep (name of the node, the limit) when depth is
// above the limit; answers depth otherwise.
std::uint32_t CheckExpressionDepth(std::uint32_t depth, char const* nodeName);

// Releases `child` (and empties the slot). When the slot held the last
// reference, the node's destruction is queued and run by the outermost
// release on this thread, so destructors never nest.
void ReleaseChildDeferred(smart_ptr<I_ENode>& child);

// Counts the nesting of one recursive walk (preparation, dump, copy) on this
// thread and refuses to go deeper than the limit: a tree changed after it
// was built is still bounded.
class StExpressionWalk {
public:
    explicit StExpressionWalk(char const* nodeName);
    ~StExpressionWalk();
    StExpressionWalk(StExpressionWalk const&) = delete;
    StExpressionWalk& operator=(StExpressionWalk const&) = delete;
};

}  // namespace orx
