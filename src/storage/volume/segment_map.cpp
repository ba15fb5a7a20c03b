/*
 * Keeps each embedded file's segments in a red-black tree whose nodes live in the volume's map. A
 * change attaches the file's root, lets a TreeWork relink and recolour loaded nodes, hands the new
 * root to the file, commits the nodes to the map and then stores FirstSegment. Search walks the
 * same loaded tree, while the scans read map nodes directly and so rely on changes having been
 * written. UsedSegments is read here but not changed: the caller has to adjust it between changes,
 * as it gives the next logical number and the highest one to remove.
 */
#include "storage/volume/segment_map.h"

#include <algorithm>
#include <memory>
#include <unordered_set>
#include <utility>

#include "storage/volume/i_file_embedded.h"
#include "storage/volume/volume.h"
#include "storage/volume/volume_errors.h"
#include "zshared/errors/exception.h"

namespace orx {

namespace {
constexpr char kSource[] = "ORX_SegmentMap_RBTree";
constexpr char kNodeSource[] = "ORX_Node_RBTree";
constexpr char kZeroNode[] = "Embedded file's tree corrupted: 0 node found";
constexpr char kBadLink[] = "Embedded file's tree corrupted: link outside the map";
constexpr char kTooDeep[] = "Embedded file's tree corrupted: tree too deep or cyclic";
// Nodes read in one go by ScanNodes; its stack buffer takes 512 * 8 = 4096 bytes.
constexpr std::uint32_t kScanBlock = 512;

// A missing child counts as black, as the fixups need. A null pointer can also mean a child not
// loaded yet, so fetch children through Left or Right before asking.
bool IsRed(RBTree_Node const* n) { return n && n->Red; }
}  // namespace

// One change of one file's tree: loads the nodes it needs, records the ones
// it changes and writes them all at the end. When anything fails before the
// write, the file's loaded tree is dropped (the map on disk is unchanged,
// so the next use reloads it).
class TreeWork {
public:
    TreeWork(SegmentMap_RBTree& map, I_File_Embedded& file, RBTree_Node* root)
        : mMap(map), mFile(file), mRoot(root) {}
    // Until Commit has finished, the nodes still linked hang from mRoot and the removed ones sit
    // in mGrave, so both are freed. The file's head must become null too, or it would point at
    // freed nodes; AttachToRootNode then reloads from FirstSegment, which the callers change only
    // after Commit.
    ~TreeWork() {
        if (mCommitted) return;
        DestroyTree(mRoot);
        for (RBTree_Node* n : mGrave) delete n;
        mFile.put_HeadNode(nullptr);
    }

    RBTree_Node* Root() const { return mRoot; }

    void Commit() {
        // Every node's page saved first: one sync before the first write
        // covers them all.
        for (RBTree_Node* n : mDirty)
            if (!n->Erased) mMap.mVolume.SaveMapNode(n->Handle);
        for (RBTree_Node* n : mGrave) mMap.mVolume.SaveMapNode(n->Handle);
        // A removed node can be in both lists; it is skipped here because its map entry is cleared
        // below. Packing happens this late so that the links show the final shape of the tree.
        for (RBTree_Node* n : mDirty) {
            if (n->Erased) continue;
            mMap.mVolume.WriteMapNode(n->Handle, n->ToPacked().Pack());
            n->Dirty = false;
        }
        // Zero has logical segment 0, which IsFree and IsBlank both test for, and NoteFreed moves
        // the hint back so that FindFreeSegment sees the segment again.
        for (RBTree_Node* n : mGrave) {
            mMap.mVolume.WriteMapNode(n->Handle, 0);
            mMap.NoteFreed(n->Handle);
        }
        for (RBTree_Node* n : mGrave) delete n;
        mGrave.clear();
        mDirty.clear();
        mCommitted = true;
    }

    // The new node carries the highest logical number, so the descent goes right and ends at the
    // current maximum. Nodes have no parent pointers; path holds the ancestors from the root down
    // to the parent for the fixup. The tree must not be empty, since the parent is taken from
    // path.back().
    void InsertMax(std::unique_ptr<RBTree_Node> fresh) {
        std::vector<RBTree_Node*> path;
        for (RBTree_Node* n = mRoot; n;) {
            path.push_back(n);
            n = fresh->Logical >= n->Logical ? Right(n, path.size()) : Left(n, path.size());
        }
        RBTree_Node* z = fresh.release();
        Mark(z);
        RBTree_Node* parent = path.back();
        if (z->Logical >= parent->Logical) SetRight(parent, z);
        else SetLeft(parent, z);
        InsertFixup(path, z);
        // Recolouring under a red uncle can leave the root red.
        SetBlack(mRoot);
    }

    // Removes the node of the highest logical segment, which must be `expected`.
    std::uint32_t DeleteMax(std::uint32_t expected) {
        // The tree must not be empty. The highest node has no right child, so following right
        // links from the root finds it and collects its ancestors in path.
        std::vector<RBTree_Node*> path;
        RBTree_Node* n = mRoot;
        while (RBTree_Node* r = Right(n, path.size() + 1)) {
            path.push_back(n);
            n = r;
        }
        // The logical numbers run without gaps, so the maximum must equal the count of segments
        // still held; anything else is damage, reported before this call relinks a node.
        if (n->Logical != expected)
            ThrowTreeCorrupted(kSource, "DeallocateSegments", "Embedded file's tree corrupted: segment missing");
        std::uint32_t handle = n->Handle;
        RBTree_Node* parent = path.empty() ? nullptr : path.back();
        // With no right child, a valid tree allows only a single red leaf on the left. Painted
        // black, it takes the node's place and the number of black nodes on the path stays the
        // same.
        if (RBTree_Node* c = Left(n, path.size() + 1)) {
            Replace(parent, n, c);
            SetBlack(c);
            Erase(n);
        } else {
            // Removing a red leaf changes no black count, and removing the last node leaves an
            // empty tree. A black leaf under a parent leaves its side one black node short.
            bool needsFix = !n->Red && parent;
            Replace(parent, n, nullptr);
            Erase(n);
            if (needsFix) DeleteFixup(path);
        }
        if (mRoot) SetBlack(mRoot);
        return handle;
    }

private:
    // Loads the child on first use; null from here really means no child. The depth is the child's
    // distance from the root and lets LoadNode stop on a cycle. The rotations pass 0 because their
    // callers have the child loaded already.
    RBTree_Node* Left(RBTree_Node* n, std::size_t depth) {
        if (!n->Left && n->LeftH != kNoChild) n->Left = mMap.LoadNode(n->LeftH, static_cast<unsigned>(depth));
        return n->Left;
    }
    RBTree_Node* Right(RBTree_Node* n, std::size_t depth) {
        if (!n->Right && n->RightH != kNoChild) n->Right = mMap.LoadNode(n->RightH, static_cast<unsigned>(depth));
        return n->Right;
    }
    // The Dirty flag keeps a node from entering mDirty twice, however often it is relinked or
    // recoloured.
    void Mark(RBTree_Node* n) {
        if (n->Dirty) return;
        n->Dirty = true;
        mDirty.push_back(n);
    }
    void SetBlack(RBTree_Node* n) {
        if (!n->Red) return;
        n->Red = false;
        Mark(n);
    }
    void SetRed(RBTree_Node* n, bool red) {
        if (n->Red == red) return;
        n->Red = red;
        Mark(n);
    }
    // Pointer and link change together. If the pointer became null while the link kept its old
    // handle, the removed node would look like one not loaded yet and be read back from the map.
    void SetLeft(RBTree_Node* n, RBTree_Node* c) {
        n->Left = c;
        n->LeftH = c ? c->Handle : kNoChild;
        Mark(n);
    }
    void SetRight(RBTree_Node* n, RBTree_Node* c) {
        n->Right = c;
        n->RightH = c ? c->Handle : kNoChild;
        Mark(n);
    }
    // A null parent means that old was the root. Otherwise old must still be linked under parent,
    // since a failed match on the left is taken to mean the right; a rotation passed as now leaves
    // the parent's link alone, so the test still holds.
    void Replace(RBTree_Node* parent, RBTree_Node* old, RBTree_Node* now) {
        if (!parent) mRoot = now;
        else if (parent->Left == old) SetLeft(parent, now);
        else SetRight(parent, now);
    }
    // Returns the new top of the subtree, which the caller has to hook into the parent. The middle
    // child moves as pointer and link both, because it may not be loaded and then only the link
    // tells where it is.
    RBTree_Node* RotateLeft(RBTree_Node* x) {
        RBTree_Node* y = Right(x, 0);
        x->Right = y->Left;
        x->RightH = y->LeftH;
        y->Left = x;
        y->LeftH = x->Handle;
        Mark(x);
        Mark(y);
        return y;
    }
    RBTree_Node* RotateRight(RBTree_Node* x) {
        RBTree_Node* y = Left(x, 0);
        x->Left = y->Right;
        x->LeftH = y->RightH;
        y->Right = x;
        y->RightH = x->Handle;
        Mark(x);
        Mark(y);
        return y;
    }
    // Search answers from the file's last used segment before it looks at the tree, so that entry
    // is dropped when it names the removed node. The child pointers are cleared because a left
    // child that took this place now belongs to the tree.
    void Erase(RBTree_Node* n) {
        std::uint32_t logical = 0, segment = 0;
        mFile.GetLastUsedSegment(logical, segment);
        if (segment == n->Handle) mFile.SetLastUsedSegment(0, 0);
        n->Left = n->Right = nullptr;
        n->Erased = true;
        mGrave.push_back(n);
    }
    // A side that lost a black node must have a sibling in a valid tree; a missing one means the
    // stored colours or links are damaged.
    RBTree_Node* Need(RBTree_Node* n) {
        if (!n) ThrowTreeCorrupted(kSource, "DeallocateSegments", "Embedded file's tree corrupted: unbalanced");
        return n;
    }

    // Mends a red node under a red parent. Adding 1, 2, 3 gives path [1, 2] for node 3: the uncle
    // is missing, so 2 turns black, 1 turns red and a left rotation puts 2 on top. Adding 4 finds
    // the red uncle 1: 1 and 3 turn black, 2 turns red, path is empty and InsertMax paints the
    // root black again.
    void InsertFixup(std::vector<RBTree_Node*>& path, RBTree_Node* z) {
        while (path.size() >= 2 && path.back()->Red) {
            RBTree_Node* p = path.back();
            RBTree_Node* g = path[path.size() - 2];
            RBTree_Node* gg = path.size() >= 3 ? path[path.size() - 3] : nullptr;
            std::size_t d = path.size() + 1;
            if (g->Left == p) {
                RBTree_Node* u = Right(g, d);
                if (IsRed(u)) {
                    SetRed(p, false), SetRed(u, false), SetRed(g, true);
                    z = g;
                    path.resize(path.size() - 2);
                    continue;
                }
                // An inner grandchild is first rotated to the outside. It then stands above its
                // old parent, so the names are swapped and p again means the upper of the two red
                // nodes.
                if (p->Right == z) {
                    SetLeft(g, RotateLeft(p));
                    std::swap(z, p);
                }
                SetRed(p, false), SetRed(g, true);
                Replace(gg, g, RotateRight(g));
            } else {
                RBTree_Node* u = Left(g, d);
                if (IsRed(u)) {
                    SetRed(p, false), SetRed(u, false), SetRed(g, true);
                    z = g;
                    path.resize(path.size() - 2);
                    continue;
                }
                if (p->Left == z) {
                    SetRight(g, RotateRight(p));
                    std::swap(z, p);
                }
                SetRed(p, false), SetRed(g, true);
                Replace(gg, g, RotateLeft(g));
            }
            break;
        }
    }

    // The removed black leaf was the right child of path.back().
    void DeleteFixup(std::vector<RBTree_Node*>& path) {
        // x is the top of the side that is one black node short, null at first for the removed
        // leaf. In a tree of black nodes 1, 2 and 3 with 2 on top, removing 3 turns the sibling 1
        // red and moves x up to 2; path is then empty and the loop ends.
        RBTree_Node* x = nullptr;
        bool xRight = true;
        while (!path.empty() && !IsRed(x)) {
            RBTree_Node* p = path.back();
            RBTree_Node* gp = path.size() >= 2 ? path[path.size() - 2] : nullptr;
            std::size_t d = path.size() + 2;
            if (!xRight) {
                RBTree_Node* w = Need(Right(p, d));
                if (w->Red) {
                    SetRed(w, false), SetRed(p, true);
                    Replace(gp, p, RotateLeft(p));
                    path.back() = w;
                    path.push_back(p);
                    w = Need(Right(p, d + 1));
                }
                RBTree_Node* wl = Left(w, d + 1);
                RBTree_Node* wr = Right(w, d + 1);
                if (!IsRed(wl) && !IsRed(wr)) {
                    SetRed(w, true);
                    x = p;
                    path.pop_back();
                    if (!path.empty()) xRight = path.back()->Right == x;
                    continue;
                }
                if (!IsRed(wr)) {
                    SetRed(wl, false), SetRed(w, true);
                    w = RotateRight(w);
                    SetRight(p, w);
                    wr = Right(w, d + 1);
                }
                SetRed(w, p->Red), SetRed(p, false);
                if (wr) SetRed(wr, false);
                Replace(gp, p, RotateLeft(p));
            } else {
                RBTree_Node* w = Need(Left(p, d));
                if (w->Red) {
                    SetRed(w, false), SetRed(p, true);
                    Replace(gp, p, RotateRight(p));
                    path.back() = w;
                    path.push_back(p);
                    w = Need(Left(p, d + 1));
                }
                RBTree_Node* wl = Left(w, d + 1);
                RBTree_Node* wr = Right(w, d + 1);
                if (!IsRed(wl) && !IsRed(wr)) {
                    // With no red nephew, a red sibling makes both sides of p equally short, so
                    // the shortage passes to p. If p is red the loop stops and p is painted black
                    // below; otherwise the work goes on one level up.
                    SetRed(w, true);
                    x = p;
                    path.pop_back();
                    if (!path.empty()) xRight = path.back()->Right == x;
                    continue;
                }
                if (!IsRed(wl)) {
                    SetRed(wr, false), SetRed(w, true);
                    w = RotateLeft(w);
                    SetLeft(p, w);
                    wl = Left(w, d + 1);
                }
                SetRed(w, p->Red), SetRed(p, false);
                if (wl) SetRed(wl, false);
                Replace(gp, p, RotateRight(p));
            }
            x = nullptr;
            break;
        }
        if (x) SetRed(x, false);
    }

    SegmentMap_RBTree& mMap;
    I_File_Embedded& mFile;
    RBTree_Node* mRoot;
    // Changed nodes, not owned here; nodes removed later in the same change stay listed with
    // Erased set.
    std::vector<RBTree_Node*> mDirty;
    // Nodes taken out of the tree, owned here until Commit or the destructor deletes them.
    std::vector<RBTree_Node*> mGrave;
    bool mCommitted = false;
};

void* SegmentMap_RBTree::QueryInterface(unsigned int iid) const {
    return iid == I_SegmentMap::kIID ? const_cast<SegmentMap_RBTree*>(this) : nullptr;
}

std::uint32_t SegmentMap_RBTree::get_HandlesPerSegment() const { return mVolume.get_SegmentSize() / 8; }

std::uint32_t SegmentMap_RBTree::MapSizeOfVolume() const { return mVolume.get_MapSize(); }

// The product is formed in 64 bits before the cap. With 4096-byte segments and a map of 4 segments
// it is 4 * 512 = 2048. The cap stays one below kNoChild, so no handle can be mistaken for an
// absent child.
std::uint32_t SegmentMap_RBTree::get_HandleLimit() const {
    std::uint64_t n = std::uint64_t(mVolume.get_MapSize()) * get_HandlesPerSegment();
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(n, kMaxSegmentHandle));
}

RBTree_Node* SegmentMap_RBTree::LoadNode(std::uint32_t handle, unsigned depth) {
    if (depth > kMaxDepth) ThrowTreeCorrupted(kNodeSource, "get_Left", kTooDeep);
    // A link may not point into the map's own segments, beyond what the map describes or past the
    // end of the volume. This also rejects handle 0.
    if (handle <= mVolume.get_MapSize() || handle > get_HandleLimit() || handle > mVolume.get_SegmentCount())
        ThrowTreeCorrupted(kNodeSource, "get_Left", kBadLink);
    std::uint64_t v = mVolume.ReadMapNode(handle);
    if (PackedNode::IsFree(v)) ThrowTreeCorrupted(kNodeSource, "get_Left", kZeroNode);
    PackedNode p = PackedNode::Unpack(v);
    auto* n = new RBTree_Node;
    n->Handle = handle;
    n->Logical = p.Logical;
    n->Red = p.Red;
    n->LeftH = p.Left;
    n->RightH = p.Right;
    return n;
}

RBTree_Node* SegmentMap_RBTree::AttachToRootNode(I_File_Embedded& file) {
    FileRecord& rec = file.get_FileRecord();
    RBTree_Node* head = file.get_HeadNode();
    // FirstSegment decides: a loaded tree whose root has another handle is stale and is dropped
    // without writing.
    if (head && head->Handle == rec.FirstSegment) return head;
    if (head) {
        DestroyTree(head);
        file.put_HeadNode(nullptr);
    }
    if (rec.FirstSegment == 0) return nullptr;
    RBTree_Node* root = LoadNode(rec.FirstSegment, 0);
    root->Red = false;  // a root is black whatever its stored bit says
    file.put_HeadNode(root);
    return root;
}

void SegmentMap_RBTree::AllocateSegment(I_File_Embedded& file, std::uint32_t segment) {
    // Checked before anything is read or changed, so a full volume leaves the file as it was.
    if (segment <= mVolume.get_MapSize() || segment > get_HandleLimit())
        ThrowVolumeFull(mVolume.get_PathText());
    FileRecord& rec = file.get_FileRecord();
    RBTree_Node* root = AttachToRootNode(file);
    if (!root) {
        // The first segment is written as a lone node without loading a tree. The red bit does no
        // harm: AttachToRootNode treats a root as black.
        PackedNode p;
        p.Logical = 1;
        p.Red = true;
        mVolume.WriteMapNode(segment, p.Pack());
        rec.FirstSegment = segment;
        return;
    }
    if (rec.UsedSegments >= kMaxSegmentHandle) ThrowVolumeFull(mVolume.get_PathText());
    auto fresh = std::make_unique<RBTree_Node>();
    fresh->Handle = segment;
    fresh->Logical = rec.UsedSegments + 1;
    fresh->Red = true;
    TreeWork work(*this, file, root);
    work.InsertMax(std::move(fresh));
    // The head is set before Commit, so that if a write throws, the destructor can still put it
    // back to null.
    file.put_HeadNode(work.Root());
    work.Commit();
    rec.FirstSegment = work.Root()->Handle;
}

void SegmentMap_RBTree::DeallocateSegments(I_File_Embedded& file, std::uint32_t count) {
    FileRecord& rec = file.get_FileRecord();
    if (count == 0) return;
    if (count > rec.UsedSegments)
        ThrowTreeCorrupted(kSource, "DeallocateSegments", "Embedded file's tree corrupted: segment missing");
    RBTree_Node* root = AttachToRootNode(file);
    if (!root) ThrowTreeCorrupted(kSource, "DeallocateSegments", "Embedded file's tree corrupted: no tree");
    TreeWork work(*this, file, root);
    // Segments go from the highest logical number down: with 7 used and a count of 3, DeleteMax
    // expects 7, 6 and 5. One TreeWork covers them all, so each surviving changed node is written
    // once, at the end.
    for (std::uint32_t i = 0; i < count; ++i) {
        if (!work.Root())
            ThrowTreeCorrupted(kSource, "DeallocateSegments", "Embedded file's tree corrupted: segment missing");
        work.DeleteMax(rec.UsedSegments - i);
    }
    file.put_HeadNode(work.Root());
    work.Commit();
    rec.FirstSegment = work.Root() ? work.Root()->Handle : 0;
}

std::uint32_t SegmentMap_RBTree::Search(I_File_Embedded& file, std::uint32_t logical, bool mustExist) {
    FileRecord& rec = file.get_FileRecord();
    // The only segment of a file is its root, so no node need be read.
    if (rec.UsedSegments == 1 && logical == 1 && rec.FirstSegment != 0) return rec.FirstSegment;
    std::uint32_t lastLogical = 0, lastSegment = 0;
    file.GetLastUsedSegment(lastLogical, lastSegment);
    if (logical != 0 && lastLogical == logical && lastSegment != 0) return lastSegment;
    // Logical numbers start at 1; 0 or a number above UsedSegments cannot be in the tree and goes
    // straight to the not-found case.
    RBTree_Node* n = logical == 0 || logical > rec.UsedSegments ? nullptr : AttachToRootNode(file);
    for (unsigned depth = 1; n && n->Logical != logical; ++depth) {
        if (logical > n->Logical) {
            if (!n->Right && n->RightH != kNoChild) n->Right = LoadNode(n->RightH, depth);
            n = n->Right;
        } else {
            if (!n->Left && n->LeftH != kNoChild) n->Left = LoadNode(n->LeftH, depth);
            n = n->Left;
        }
    }
    if (!n) {
        if (mustExist) ThrowTreeCorrupted(kSource, "Search", "Embedded file's tree corrupted: segment missing");
        return 0;
    }
    // Remembered so that the next look-up of the same logical segment skips the walk.
    file.SetLastUsedSegment(logical, n->Handle);
    return n->Handle;
}

// Returns the first handle from start to limit whose node satisfies pred, or 0. A start of 0 means
// the first segment after the map, and a limit of 0 means the whole map, so a caller with an empty
// range must not pass 0 as its limit.
template <class Pred>
std::uint32_t SegmentMap_RBTree::ScanNodes(std::uint32_t start, Pred pred, std::uint32_t limit) {
    if (limit == 0 || limit > get_HandleLimit()) limit = get_HandleLimit();
    if (start == 0) start = mVolume.get_MapSize() + 1;
    std::uint64_t block[kScanBlock];
    for (std::uint32_t h = start; h <= limit;) {
        std::uint32_t n = std::min<std::uint32_t>(kScanBlock, limit - h + 1);
        mVolume.ReadMapNodes(h, n, block);
        for (std::uint32_t i = 0; i < n; ++i)
            if (pred(block[i])) return h + i;
        h += n;
    }
    return 0;
}

std::uint32_t SegmentMap_RBTree::FindFreeSegment() {
    // Past the last segment nothing is used, whatever a damaged map says:
    // the answer is at most the segment just after the end.
    std::uint32_t count = mVolume.get_SegmentCount();
    // Every freeing lowers the hint below the freed segment, so nothing
    // free lies before it.
    // The map's own segments are never handed out, whatever the hint.
    std::uint32_t start = mHint ? std::max(mHint + 1, mVolume.get_MapSize() + 1) : 0;
    // The test of count is needed because a limit of 0 would scan the whole map. With a hint of 40
    // the scan starts at 41; freeing segment 30 sets the hint to 29, and the next scan starts at
    // 30.
    std::uint32_t found = count ? ScanNodes(start, PackedNode::IsFree, count) : 0;
    // No free node inside the volume: offer the segment just past its end, or 0 when the map
    // cannot describe one more.
    if (!found && count < get_HandleLimit()) found = count + 1;
    mHint = found;
    return found;
}

std::uint32_t SegmentMap_RBTree::FindIndexOfSegmentWithValue(std::uint32_t value, std::uint32_t start) {
    return ScanNodes(start, [value](std::uint64_t v) { return PackedNode::Unpack(v).Logical == value; });
}

std::uint32_t SegmentMap_RBTree::FindFirstDataSegment(std::uint32_t start) {
    std::uint32_t found = ScanNodes(start, [](std::uint64_t v) { return !PackedNode::IsFree(v); });
    // Nodes past the end of the volume describe nothing.
    return found > mVolume.get_SegmentCount() ? 0 : found;
}

// Renames a node in one loaded tree and writes it and its parent. True means that the parent's
// link was found and changed. A root has no parent node, so it gives false and MoveSegment goes on
// looking; FirstSegment is not touched here.
bool SegmentMap_RBTree::UpdateChain(RBTree_Node* root, std::uint32_t from, std::uint32_t to) {
    if (root->Handle == from) {
        root->Handle = to;
        mVolume.WriteMapNode(to, root->ToPacked().Pack());
        return false;
    }
    std::vector<RBTree_Node*> work{root};
    while (!work.empty()) {
        RBTree_Node* n = work.back();
        work.pop_back();
        for (int side = 0; side < 2; ++side) {
            RBTree_Node*& child = side == 0 ? n->Left : n->Right;
            std::uint32_t& link = side == 0 ? n->LeftH : n->RightH;
            // A loaded child is known by its own handle, an unloaded one by the link alone.
            if (child ? child->Handle != from : link != from) continue;
            link = to;
            if (child) {
                child->Handle = to;
                mVolume.WriteMapNode(to, child->ToPacked().Pack());
            }
            mVolume.WriteMapNode(n->Handle, n->ToPacked().Pack());
            return true;
        }
        if (n->Left) work.push_back(n->Left);
        if (n->Right) work.push_back(n->Right);
    }
    return false;
}

void SegmentMap_RBTree::MoveSegment(std::uint32_t from, std::uint32_t to) {
    if (to > kMaxSegmentHandle) ThrowVolumeError(kErrVolumeWrite, String("embedded file"));
    bool linked = false;
    for (std::uint32_t i = 1; i <= mVolume.get_FileCount() && !linked; ++i) {
        I_File_Embedded* f = mVolume.get_File(i);
        if (RBTree_Node* head = f ? f->get_HeadNode() : nullptr) linked = UpdateChain(head, from, to);
    }
    // The parent may not be loaded in any file's tree, so the stored nodes are searched for a link
    // to the moved segment.
    if (!linked) {
        std::uint32_t count = mVolume.get_SegmentCount();
        std::uint32_t parent = ScanNodes(0, [&](std::uint64_t v) {
            if (PackedNode::IsFree(v)) return false;
            PackedNode p = PackedNode::Unpack(v);
            return p.Left == from || p.Right == from;
        }, count);
        // A count of 0 would have made the scan run over the whole map, hence the second test. A
        // node that links to itself is no parent.
        if (parent && parent <= count && parent != from) {
            PackedNode p = PackedNode::Unpack(mVolume.ReadMapNode(parent));
            if (p.Left == from) p.Left = to;
            else p.Right = to;
            mVolume.WriteMapNode(parent, p.Pack());
        }
    }
    // The node is copied before the old entry is cleared, as its links exist nowhere else when it
    // is not loaded.
    mVolume.WriteMapNode(to, mVolume.ReadMapNode(from));
    mVolume.WriteMapNode(from, 0);
    NoteFreed(from);
}

std::uint32_t SegmentMap_RBTree::TruncateSegments() {
    // Only blank nodes at the end are cut: nothing free appears below the
    // hint, which stays (a hint past the new end finds the segment after it).
    std::uint32_t count = 0;
    std::uint32_t mapSize = mVolume.get_MapSize();
    // Counts down from the end and stops at the first node in use. With a map of 1 segment and 10
    // in the volume, blank nodes 8 to 10 give 3; segment 2, the first after the map, is never
    // counted.
    for (std::uint32_t h = mVolume.get_SegmentCount(); h > mapSize + 1; --h) {
        if (h > get_HandleLimit() || !PackedNode::IsBlank(mVolume.ReadMapNode(h))) break;
        ++count;
    }
    return count;
}

// Gives the first segment after the map to a one-node tree: logical segment 1, no children, red,
// packed as 0x800007FFFFFFFFFF.
void SegmentMap_RBTree::OnVolumeCreate() {
    mHint = 0;
    PackedNode p;
    p.Logical = 1;
    p.Red = true;
    mVolume.WriteMapNode(mVolume.get_MapSize() + 1, p.Pack());
}

}  // namespace orx
