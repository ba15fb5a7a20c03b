// What every page-index iterator shares: the index it walks, that index's
// typed page, and a clone of the index's base value made on first request.
#pragma once

#include "indexes/i_index_iterator.h"
#include "zshared/values/i_value.h"
#include "zshared/containers/smart_ptr.h"

namespace orx {

template <class IndexT, class PageT>
class IndexIterator_Base : public I_IndexIterator {
    ORX_IMPLEMENT_REFCOUNT
public:
    explicit IndexIterator_Base(IndexT* index) : mIndex(index), mPage(index->get_TypedPage()) {
        mIndex->OnIteratorMade();
    }
    ~IndexIterator_Base() override { mIndex->OnIteratorGone(); }

    void* QueryInterface(unsigned int iid) const override {
        return iid == kIID ? const_cast<IndexIterator_Base*>(this) : nullptr;
    }
    smart_ptr<I_Value> get_BaseValue() override {
        if (!mBase) mBase = mIndex->get_BaseValue()->Clone(true);
        return mBase;
    }
    std::uint32_t get_DistinctValuesCount() const override { return mIndex->get_DistinctValuesCount(); }
    I_Index* get_Index() const override { return mIndex.get(); }

    // Steps key by key from the current pair until a key equals `key` (its
    // first RecID) or passes it (0); `atEnd` tells when the keys ran out.
    RecID FindForward(I_Value const& key, bool* atEnd) override {
        if (atEnd) *atEnd = false;
        smart_ptr<I_Value> work = get_BaseValue()->Clone(false);
        for (RecID r = get_RecID(); r != 0; r = NextDistinctValue()) {
            get_Value(*work);
            int c = key.Compare(*work);
            if (c == 0) return r;
            if (c < 0) return 0;
        }
        if (atEnd) *atEnd = true;
        return 0;
    }

protected:
    // A copy walks the same index from the same page; its count starts at 0.
    IndexIterator_Base(IndexIterator_Base const& o)
        : I_IndexIterator(), mIndex(o.mIndex), mPage(o.mPage), mBase(o.mBase) {
        mIndex->OnIteratorMade();
    }

    // Loads the nearest data page from `page` on (towards the end when
    // `first`, else towards the start) whose `entries` are not 0 and gives
    // its number, or 0 when there is none. Empty pages exist only in
    // damaged files; they are stepped over.
    template <class EntriesFn>
    std::uint32_t SeekPageWithEntries(std::uint32_t page, bool first, EntriesFn entries, std::uint32_t& count) {
        std::uint32_t n = mIndex->get_LogicalPageCount(), low = mIndex->CatalogPages() + 1;
        while (page >= low && page <= n) {
            if (!mPage->GoToLogicalPage(page, false)) break;
            mPage->Check();
            count = entries(*mPage);
            if (count != 0) return page;
            page = first ? page + 1 : page - 1;
        }
        return 0;
    }

    smart_ptr<IndexT> mIndex;
    PageT* mPage;
    smart_ptr<I_Value> mBase;
};

}  // namespace orx
