// The unique index: each key with exactly one record id.
//
// Page: u32 ValuesCount, then (key K bytes, u32 RecID) entries in strictly
// ascending key order; the rest of the page is zero. A full page is always
// halved, so pages filled in key order end about half full.
#pragma once

#include "indexes/index_imp.h"

namespace orx {

class Index_Unique_Page;

class Index_Unique : public Index_Imp {
public:
    Index_Unique(smart_ptr<I_Value> baseValue, smart_ptr<I_File> file, std::int32_t id, String name);

    bool get_IsUnique() const override { return true; }
    smart_ptr<I_IndexIterator> MakeNewIndexIterator() override;
    // Keys with a MapSet image (integers of at most 32 bits) leave a page
    // of the index a run at a time.
    bool DeleteSortedPairs(MapSet const& pairs, RecID nulls) override;
    bool get_DeletesSortedPairs() const override;

    Index_Unique_Page* get_TypedPage() const noexcept { return mTypedPage; }
    std::uint32_t get_MaxEntriesOnPage() const noexcept { return (kIndexPageSize - 4) / (mKeySize + 4); }

protected:
    smart_ptr<Index_Page_imp> MakeNewDataPage() override;
    void BulkAppend(MapSet const& set) override;
    PageSwapFn get_PageSwapFn() const override;
    bool PositionAt(I_IndexIterator& it, I_Value const& value, bool included) override;

private:
    Index_Unique_Page* mTypedPage = nullptr;
};

smart_ptr<I_Index> CreateIndex_Unique(smart_ptr<I_Value> baseValue, smart_ptr<I_File> file, std::int32_t id,
                                      String name);

}  // namespace orx
