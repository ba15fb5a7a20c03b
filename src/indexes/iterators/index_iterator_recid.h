// IndexIterator_RecID: an iterator over the records of a table whose key is
// the record id itself, in ascending order, each key once. It stands for
// the side of a link whose records are matched by their ids (the target of
// an ObjectPtr field, a key that is the RecID) where merges expect an index.
#pragma once

#include "indexes/i_index_iterator.h"
#include "zshared/containers/bit_set.h"

namespace orx {

class IndexIterator_RecID : public I_IndexIterator {
    ORX_IMPLEMENT_REFCOUNT
public:
    // The records walked; a null set walks none.
    explicit IndexIterator_RecID(smart_ptr<BitSet> records);
    void* QueryInterface(unsigned int iid) const override {
        return iid == kIID ? const_cast<IndexIterator_RecID*>(this) : nullptr;
    }

    smart_ptr<I_Value> get_BaseValue() override;
    std::uint32_t get_DistinctValuesCount() const override { return mRecords ? mRecords->get_Count() : 0; }
    I_Index* get_Index() const override { return nullptr; }
    bool get_IsUnique() const override { return true; }
    void get_Value(I_Value& value) override { value.put_ULong(mCurrent); }
    std::uint32_t get_ValueCount() override { return mCurrent != 0 ? 1 : 0; }
    RecID get_RecID() override { return mCurrent; }
    smart_ptr<I_IndexIterator> Clone() const override;
    bool Assign(I_IndexIterator const& other) override;

    RecID FirstPair() override;
    // Every record is a key of its own.
    RecID NextPair(bool* newKey = nullptr) override;
    RecID PrevPair(bool* newKey = nullptr) override;
    RecID NextDistinctValue() override { return NextPair(); }
    RecID FindForward(I_Value const& key, bool* atEnd = nullptr) override;
    bool AttachToPage(std::uint32_t, bool) override { return false; }
    RecID LastPair() override;

private:
    smart_ptr<BitSet> mRecords;
    smart_ptr<I_Value> mBase;
    RecID mCurrent = 0;
};

}  // namespace orx
