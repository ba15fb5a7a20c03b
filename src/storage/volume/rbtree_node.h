// RBTree_Node: one node of an embedded file's segment tree, and the packing
// of the 8-byte map node it is stored as (right child bits 0-20, left child
// bits 21-41, logical segment bits 42-62, red bit 63).
#pragma once

#include <cstdint>

namespace orx {

// A child field holding this value means "no child".
inline constexpr std::uint32_t kNoChild = 0x1FFFFF;
// The highest volume segment that may belong to a file.
inline constexpr std::uint32_t kMaxSegmentHandle = 0x1FFFFE;
inline constexpr std::uint64_t kNodeLinkMask = 0x1FFFFF;

struct PackedNode {
    std::uint32_t Right = kNoChild;
    std::uint32_t Left = kNoChild;
    std::uint32_t Logical = 0;
    bool Red = false;

    std::uint64_t Pack() const noexcept {
        return (std::uint64_t(Right) & kNodeLinkMask) | (std::uint64_t(Left) & kNodeLinkMask) << 21 |
               (std::uint64_t(Logical) & kNodeLinkMask) << 42 | std::uint64_t(Red ? 1 : 0) << 63;
    }
    static PackedNode Unpack(std::uint64_t v) noexcept {
        PackedNode n;
        n.Right = static_cast<std::uint32_t>(v & kNodeLinkMask);
        n.Left = static_cast<std::uint32_t>(v >> 21 & kNodeLinkMask);
        n.Logical = static_cast<std::uint32_t>(v >> 42 & kNodeLinkMask);
        n.Red = (v >> 63) != 0;
        return n;
    }
    // Free for the search of free segments.
    static bool IsFree(std::uint64_t v) noexcept { return (v >> 42 & kNodeLinkMask) == 0; }
    // Counts as free at the end of the volume only when all but the red bit are 0.
    static bool IsBlank(std::uint64_t v) noexcept { return (v & ~(std::uint64_t(1) << 63)) == 0; }
};

// A node loaded in memory. Children load on demand: a null child pointer
// with a link field other than kNoChild means "not loaded yet". Owned by the
// tree of its file; nothing here writes itself.
struct RBTree_Node {
    std::uint32_t Handle = 0;
    std::uint32_t Logical = 0;
    bool Red = false;
    std::uint32_t LeftH = kNoChild;
    std::uint32_t RightH = kNoChild;
    RBTree_Node* Left = nullptr;
    RBTree_Node* Right = nullptr;
    bool Dirty = false;
    bool Erased = false;

    PackedNode ToPacked() const noexcept {
        PackedNode p;
        p.Left = Left ? Left->Handle : LeftH;
        p.Right = Right ? Right->Handle : RightH;
        p.Logical = Logical;
        p.Red = Red;
        return p;
    }
};

// Deletes the node and its loaded children without writing anything.
void DestroyTree(RBTree_Node* node) noexcept;

}  // namespace orx
