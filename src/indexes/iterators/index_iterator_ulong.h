// IndexIterator_Ulong: an iterator over a file of u32 cells, one cell per
// record (record r at byte 4 * (r - 1)): the entry's record id is the
// record, its key the cell's value; records whose cell is 0 are skipped.
// It stands for a binary link's column side where merges expect an index.
// The cells are in record order, not key order, so a merge reads the pairs
// from it alone and never searches it by key.
#pragma once

#include "indexes/i_index_iterator.h"
#include "storage/files/i_logical_file.h"

namespace orx {

class IndexIterator_Ulong : public I_IndexIterator {
    ORX_IMPLEMENT_REFCOUNT
public:
    // A null file walks nothing.
    explicit IndexIterator_Ulong(smart_ptr<I_LogicalFile> file);
    void* QueryInterface(unsigned int iid) const override {
        return iid == kIID ? const_cast<IndexIterator_Ulong*>(this) : nullptr;
    }

    smart_ptr<I_Value> get_BaseValue() override;
    std::uint32_t get_DistinctValuesCount() const override { return 0; }
    I_Index* get_Index() const override { return nullptr; }
    bool get_IsUnique() const override { return true; }
    void get_Value(I_Value& value) override { value.put_ULong(mValue); }
    std::uint32_t get_ValueCount() override { return 1; }
    RecID get_RecID() override { return mCurrent; }
    smart_ptr<I_IndexIterator> Clone() const override;
    bool Assign(I_IndexIterator const&) override { return false; }

    RecID FirstPair() override;
    RecID NextPair(bool* newKey = nullptr) override;
    RecID PrevPair(bool* newKey = nullptr) override;
    RecID NextDistinctValue() override { return NextPair(); }
    // The next record from here whose cell holds the key (the cells are
    // not sorted, so this scans); 0 with the end flag at the file's end.
    RecID FindForward(I_Value const& key, bool* atEnd = nullptr) override;
    bool AttachToPage(std::uint32_t, bool) override { return true; }
    RecID LastPair() override;

private:
    // Reads record r's cell; false (and r, value 0) past the file's end.
    bool Read(RecID r);
    RecID Step(bool forward);

    smart_ptr<I_LogicalFile> mFile;
    RecID mCurrent = 0;
    RecID mValue = 0;
};

smart_ptr<I_IndexIterator> MakeNewIndexIterator_Ulong(smart_ptr<I_LogicalFile> file);

}  // namespace orx
