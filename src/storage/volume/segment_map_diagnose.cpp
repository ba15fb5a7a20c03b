// The check of one embedded file's segment tree, read straight from the map
// (not from the loaded tree): range and zero links, cycles and shared nodes,
// the order 1..UsedSegments, and both red-black rules.
#include <string>
#include <unordered_set>

#include "storage/volume/i_file_embedded.h"
#include "storage/volume/segment_map.h"
#include "storage/volume/volume.h"
#include "zshared/errors/exception.h"

namespace orx {

namespace {

// A node as the report shows it: "{logical(handle) left right}".
std::string NodeText(std::uint32_t handle, PackedNode const& p) {
    return "{" + std::to_string(p.Logical) + "(" + std::to_string(handle) + ") " + std::to_string(p.Left) + " " +
           std::to_string(p.Right) + "}";
}

struct TreeCheck {
    VolumeOnFile& volume;
    std::uint32_t limit;
    std::unordered_set<std::uint32_t>& seen;
    std::uint32_t nextLogical = 1;
    std::string problem;

    // The black height of the subtree at `handle`, or -1 after a problem.
    // `parent` is the node whose link led here (null at the root).
    int Walk(std::uint32_t handle, bool parentRed, unsigned depth, std::uint32_t parentHandle = 0,
             PackedNode const* parent = nullptr) {
        if (handle == kNoChild) return 1;
        if (depth > SegmentMap_RBTree::kMaxDepth) return Fail("the tree corrupted: too deep or cyclic.\n");
        // A link to segment 0, or to a node that reads as free: the report
        // shows the node holding the link (a free root shows itself).
        auto zeroNode = [&] {
            std::string where = parent ? NodeText(parentHandle, *parent) : NodeText(handle, PackedNode::Unpack(0));
            return Fail(("File's node references 0 volume segment: " + where + "\n").c_str());
        };
        if (handle == 0) return zeroNode();
        if (handle <= volume.get_MapSize() || handle > limit)
            return Fail("the tree corrupted: link outside the volume.\n");
        if (!seen.insert(handle).second) return Fail("the tree corrupted: segment used twice.\n");
        std::uint64_t v = volume.ReadMapNode(handle);
        if (PackedNode::IsFree(v)) return zeroNode();
        PackedNode p = PackedNode::Unpack(v);
        bool red = depth > 0 && p.Red;
        if (red && parentRed) return Fail("the tree corrupted: definion violated.\n");
        int left = Walk(p.Left, red, depth + 1, handle, &p);
        if (left < 0) return -1;
        if (p.Logical != nextLogical) return Fail("the tree corrupted: order violated.\n");
        ++nextLogical;
        int right = Walk(p.Right, red, depth + 1, handle, &p);
        if (right < 0) return -1;
        if (left != right) return Fail("the tree corrupted: balance violated.\n");
        return left + (red ? 0 : 1);
    }
    int Fail(char const* text) {
        if (problem.empty()) problem = text;
        return -1;
    }
};

}  // namespace

bool SegmentMap_RBTree::Diagnose(I_File_Embedded& file, std::string* report, int level) {
    FileRecord rec = file.get_FileRecord();
    std::string name = std::to_string(rec.Name);
    auto say = [&](std::string const& text) {
        if (report) *report += text;
        return false;
    };
    if (rec.FirstSegment == 0 || rec.UsedSegments == 0) {
        // Only said when asked for detail; the verdict is the same.
        if (level <= 0) return false;
        return say("File record not found: {Name: " + name + "First segment: " + std::to_string(rec.FirstSegment) +
                   "Used segments: " + std::to_string(rec.UsedSegments) +
                   "Logical len: " + std::to_string(rec.LogicalLength) + "}\n");
    }
    try {
        std::unordered_set<std::uint32_t> own;
        std::unordered_set<std::uint32_t>& seen = mClaimed ? *mClaimed : own;
        std::uint32_t limit = std::min(get_HandleLimit(), mVolume.get_SegmentCount());
        TreeCheck check{mVolume, limit, seen, 1, {}};
        if (check.Walk(rec.FirstSegment, false, 0) < 0) return say("File {" + name + "}: " + check.problem);
        if (check.nextLogical - 1 != rec.UsedSegments)
            return say("File {" + name + "}: the tree corrupted: segment count differs from the record.\n");
        std::uint64_t capacity = std::uint64_t(rec.UsedSegments) * mVolume.get_SegmentSize();
        if (rec.LogicalLength > capacity)
            return say("File {" + name + "}: the length exceeds its segments.\n");
        return true;
    } catch (xException const& e) {
        return say(std::string(e.what()) + "\n");
    } catch (...) {
        return say("Tree of Segment Map - unknown error.\n");
    }
}

}  // namespace orx
