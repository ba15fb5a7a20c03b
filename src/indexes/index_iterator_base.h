// What every page-index iterator shares: the index it walks, that index's
// typed page, and a clone of the index's base value made on first request.
#pragma once

#include "indexes/i_index_iterator.h"
#include "zshared/i_value.h"
#include "zshared/smart_ptr.h"

namespace orx {

template <class IndexT, class PageT>
class IndexIterator_Base : public I_IndexIterator {
    ORX_IMPLEMENT_REFCOUNT
public:
    explicit IndexIterator_Base(IndexT* index) : mIndex(index), mPage(index->get_TypedPage()) {}

    void* QueryInterface(unsigned int iid) const override {
        return iid == kIID ? const_cast<IndexIterator_Base*>(this) : nullptr;
    }
    smart_ptr<I_Value> get_BaseValue() override {
        if (!mBase) mBase = mIndex->get_BaseValue()->Clone(true);
        return mBase;
    }
    std::uint32_t get_DistinctValuesCount() const override { return mIndex->get_DistinctValuesCount(); }
    I_Index* get_Index() const override { return mIndex.get(); }

protected:
    // A copy walks the same index from the same page; its count starts at 0.
    IndexIterator_Base(IndexIterator_Base const& o)
        : I_IndexIterator(), mIndex(o.mIndex), mPage(o.mPage), mBase(o.mBase) {}

    smart_ptr<IndexT> mIndex;
    PageT* mPage;
    smart_ptr<I_Value> mBase;
};

}  // namespace orx
