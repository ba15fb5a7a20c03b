// I_Index: the index of a field as its field storage and its searches see
// it. The field storage keeps one while the field is indexed; its file is
// reached through QueryInterface(I_LogicalFile::kIID). Search results are
// BitSets of `size` bits (the table's physical record count), null when no
// record matches.
#pragma once

#include <cstdint>

#include "fields/i_field_ex.h"
#include "zshared/i_storage.h"
#include "zshared/string.h"

namespace orx {

class I_Index : public I_Storage {
public:
    virtual std::uint32_t get_ID() const = 0;
    virtual String get_Name() const = 0;
    virtual bool get_IsUnique() const = 0;
    virtual void OpenIndex2(I_FieldEx* field) = 0;
    virtual void ThrowOutIndex2(I_FieldEx* field) = 0;

    // The searches answer "nothing found" until an index class answers them.
    virtual smart_ptr<BitSet> FindAsBitSet(I_Value const& /*value*/, RecID /*size*/) const { return nullptr; }
    // A range without bounds gives every record with a non-null value.
    virtual smart_ptr<BitSet> FindAsBitSet(Range const& /*range*/, RecID /*size*/) const { return nullptr; }
    virtual smart_ptr<BitSet> FindAsBitSet(ValueList const& /*values*/, RecID /*size*/) const { return nullptr; }
    virtual smart_ptr<BitSet> FindAsBitSet(RangeList const& /*ranges*/, RecID /*size*/) const { return nullptr; }
    virtual smart_ptr<BitSet> FindAsBitSet(ValueList const& /*values*/, RangeList const& /*ranges*/,
                                           RecID /*size*/) const {
        return nullptr;
    }
    // At most `limit` RecIDs (empty for 0), or null when the value is absent.
    virtual smart_ptr<ArraySet> FindAsArraySet(I_Value const& /*value*/, std::uint32_t /*limit*/) const {
        return nullptr;
    }
    virtual smart_ptr<ArraySet> FindAsArraySet(Range const& /*range*/, std::uint32_t /*limit*/) const {
        return nullptr;
    }
    // Whether the whole table holds the value; the number of its records in count.
    virtual bool ValueExists(I_Value const& /*value*/, std::uint32_t* count) const {
        if (count) *count = 0;
        return false;
    }
    // The number of words the index's splitting finds in the text.
    virtual std::uint32_t WordCount(String const& /*text*/) const { return 0; }
};

}  // namespace orx
