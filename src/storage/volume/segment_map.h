// SegmentMap_RBTree: the segment map of a volume, an array of 8-byte nodes
// (one per volume segment) in the first MapSize segments. The nodes of one
// embedded file form a red-black tree ordered by segment number within the
// file; its root is the file's FirstSegment. Trees load lazily, hang from
// their file objects and are written back at the end of every change.
// Every link read from the file is checked (range, zero node, depth), so a
// damaged map raises 0x9952A instead of looping.
#pragma once

#include <unordered_set>
#include <vector>

#include "storage/volume/i_segment_map.h"
#include "storage/volume/rbtree_node.h"
#include "storage/volume/segment_map_file.h"

namespace orx {

class VolumeOnFile;

class SegmentMap_RBTree : public I_SegmentMap {
    ORX_IMPLEMENT_REFCOUNT
public:
    explicit SegmentMap_RBTree(VolumeOnFile& volume) : mVolume(volume), mMapFile(new SegmentMapFile(volume)) {}

    void* QueryInterface(unsigned int iid) const override;

    smart_ptr<I_File> get_File() const override { return smart_ptr<I_File>(mMapFile.get()); }
    SegmentMapFile& get_MapFile() const { return *mMapFile; }
    std::uint32_t get_HandlesPerSegment() const override;
    void AllocateSegment(I_File_Embedded& file, std::uint32_t segment) override;
    void DeallocateSegments(I_File_Embedded& file, std::uint32_t count) override;
    std::uint32_t FindFreeSegment() override;
    std::uint32_t FindIndexOfSegmentWithValue(std::uint32_t value, std::uint32_t start) override;
    std::uint32_t FindFirstDataSegment(std::uint32_t start) override;
    void MoveSegment(std::uint32_t from, std::uint32_t to) override;
    void OnVolumeCreate() override;
    // The blocks of the map kept from the last open belong to its file
    // (whose object another may replace at the same address): each open
    // and close reads the map anew.
    void OnVolumeOpen() override {
        mHint = 0;
        mMapFile->ForgetKept();
    }
    void OnVolumeClose() override {
        mHint = 0;
        mMapFile->ForgetKept();
    }
    void OnVolumeFlush() override {}
    std::uint32_t TruncateSegments() override;
    std::uint32_t Search(I_File_Embedded& file, std::uint32_t logical, bool mustExist) override;
    bool Diagnose(I_File_Embedded& file, std::string* report, int level) override;

    // Forgets the free-search hint (after a rollback).
    void ResetHint() { mHint = 0; }
    // The search for free segments must see `handle` again.
    void NoteFreed(std::uint32_t handle) {
        if (handle <= mHint) mHint = handle > MapSizeOfVolume() + 1 ? handle - 1 : 0;
    }
    // While set, Diagnose records every segment it meets here, so a segment
    // claimed by two files is found.
    void put_ClaimedSegments(std::unordered_set<std::uint32_t>* claimed) { mClaimed = claimed; }
    // The highest handle the map can describe (and a link can hold).
    std::uint32_t get_HandleLimit() const;
    // A tree deeper than this is taken as damaged (a valid tree of the
    // largest volume is at most 44 deep).
    static constexpr unsigned kMaxDepth = 64;

private:
    friend class TreeWork;
    std::uint32_t MapSizeOfVolume() const;
    template <class Pred>
    std::uint32_t ScanNodes(std::uint32_t start, Pred pred, std::uint32_t limit = 0);
    RBTree_Node* LoadNode(std::uint32_t handle, unsigned depth);
    RBTree_Node* AttachToRootNode(I_File_Embedded& file);
    bool UpdateChain(RBTree_Node* root, std::uint32_t from, std::uint32_t to);

    VolumeOnFile& mVolume;
    smart_ptr<SegmentMapFile> mMapFile;
    std::uint32_t mHint = 0;
    std::unordered_set<std::uint32_t>* mClaimed = nullptr;
};

}  // namespace orx
