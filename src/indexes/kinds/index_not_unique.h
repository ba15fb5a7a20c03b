// The not-unique index: each distinct key with the ascending list of the
// record ids that hold it.
//
// Page: u16 ValuesCount, u16 RecIDsCount, then (key K bytes, u32 count)
// pairs in ascending key order; the record ids fill the page from its end
// toward its start, the first pair's list in the last slots, each list
// strictly descending with rising address. A key whose list does not fit a
// page gets a big group: consecutive pages holding only that key, marked
// in the inventory, with the record ids ascending page by page.
#pragma once

#include <array>
#include <unordered_map>
#include <vector>

#include "indexes/index_imp.h"

namespace orx {

class Index_NotUnique_Page;

class Index_NotUnique : public Index_Imp {
public:
    Index_NotUnique(smart_ptr<I_Value> baseValue, smart_ptr<I_File> file, std::int32_t id, String name,
                    std::uint32_t keySize = 0);
    ~Index_NotUnique() override;

    // Adds of integer keys wait in memory, by key, and are placed key by
    // key at the index's next other use or the next commit: for an index
    // whose adds go to a few keys in turn, each add to another group of
    // pages (the schema's kinds), the pages are then walked once.
    void put_HoldsAddsBack(bool on) { mHoldsAddsBack = on; }
    void AddPair(I_Value const* value, RecID recID) override;
    RecID AddPairUnlessHeld(I_Value const* value, RecID recID) override;
    void DeletePair(I_Value const* value, RecID recID) override;
    void ApplyPendingAdds() override;
    void DropPendingAdds() override;

    smart_ptr<I_IndexIterator> MakeNewIndexIterator() override;
    void BinSearchPages(TIndexContext& ctx, bool withKeyPoints) override;
    // A held pair is told from the add's own page search.
    bool AddPairUnlessPairHeld(I_Value const* value, RecID recID) override;
    void OptimizeRangeUsingCurrentPage(TIndexContext& ctx) override;
    // Keys with a MapSet image (integers of at most 32 bits) leave a page
    // of the index a run at a time, unless the pages the set spans hold a
    // big group: then nothing changes and the answer is false.
    bool DeleteSortedPairs(MapSet const& pairs, RecID nulls) override;
    bool get_DeletesSortedPairs() const override;
    bool get_HoldsBigGroups() override;

    Index_NotUnique_Page* get_TypedPage() const noexcept { return mTypedPage; }
    // The largest number of pairs or record ids one page can hold.
    virtual std::uint32_t get_MaxPairsOnPage() const noexcept { return (kIndexPageSize - 4 - (mKeySize + 4)) / 4; }

protected:
    // Where a one-pass load writes next: whether the last page takes more
    // keys, its entries and the bytes they take.
    struct AppendCursor {
        bool onPage = false;
        char* entries = nullptr;
        std::uint32_t used = 0;
    };
    // Appends a key (its bytes as pages store them) with its ascending
    // record ids after every key of the index; a list that cannot share a
    // page alone with its key gets a big group.
    void AppendKeyRun(char const* key, std::uint32_t keyBytes, RecID const* recs, std::uint32_t count,
                      AppendCursor& at);

    smart_ptr<Index_Page_imp> MakeNewDataPage() override;
    void BulkAppend(MapSet const& set) override;
    PageSwapFn get_PageSwapFn() const override;
    bool PositionAt(I_IndexIterator& it, I_Value const& value, bool included) override;

    Index_NotUnique_Page* mTypedPage = nullptr;

private:
    bool MayHoldBack_(I_Value const* value) const;
    // Places the adds held back (nothing while they are being placed).
    void PlaceHeldAdds_();
    void DropHeldAdds_();
    // The records held for one key, as they came.
    struct HeldKey {
        std::uint64_t word = 0;  // the key as the key points order it
        std::array<char, 16> key{};
        std::vector<RecID> recs;
        bool ascending = true;
    };
    std::vector<HeldKey> mHeldKeys;
    std::unordered_map<std::uint64_t, std::uint32_t> mHeldKeyAt;  // word -> place in mHeldKeys
    std::uint32_t mHeldCount = 0;
    bool mHoldsAddsBack = false;
    bool mPlacingHeld = false;

    void PossibleMakeNewPageOnAdd(TIndexContext& ctx);
    // Whether a page from the first pair's to the last pair's is big.
    bool SpansBigGroup(MapSet const& pairs);
};

smart_ptr<I_Index> CreateIndex_NotUnique(smart_ptr<I_Value> baseValue, smart_ptr<I_File> file, std::int32_t id,
                                         String name);

}  // namespace orx
