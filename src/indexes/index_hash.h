// The hash index: a not-unique index keyed by a 32-bit hash of each value
// instead of the value, for long values looked up only for equality. Values
// whose hashes collide share a key, so every lookup reads the candidates'
// real values back from the field and keeps only the equal ones. Searches
// that need the order of the values, and iterators, are refused.
//
// Not thread-safe: the base value, the scratch value and the search value
// are shared by all calls; callers hold LockMutex as for every index.
#pragma once

#include "indexes/index_not_unique.h"

namespace orx {

class Index_Hash : public Index_NotUnique {
public:
    // field (not owned) gives the candidates' values; without one the hash
    // alone decides, which only tests of the page layout want.
    Index_Hash(smart_ptr<I_Value> columnValue, I_FieldEx* field, smart_ptr<I_File> file, std::int32_t id,
               String name, bool unique);

    I_Value* get_ColumnValue() const { return mColumnValue.get(); }
    bool get_IsUnique() const override { return mIsUnique; }
    // Keys repeat when values collide: pages never refuse a repeated key.
    bool get_IsUniqueInternally() const override { return false; }
    bool get_IsHashed() const { return true; }

    bool AddPair_on_locked(I_Value const* value, RecID recID) override;
    bool DeletePair_on_locked(I_Value const* value, RecID recID) override;

    bool ValueExists(I_Value const& value, std::uint32_t* count) const override;
    smart_ptr<BitSet> FindAsBitSet(I_Value const& value, RecID size) const override;
    smart_ptr<ArraySet> FindAsArraySet(I_Value const& value, std::uint32_t limit) const override;
    void FindValue(I_Value const& value, Set& out, std::uint32_t& limit) override;

    // Refused: the hash keeps no order of the values.
    smart_ptr<I_IndexIterator> MakeNewIndexIterator() override;
    smart_ptr<BitSet> FindAsBitSet(Range const& range, RecID size) const override;
    smart_ptr<ArraySet> FindAsArraySet(Range const& range, std::uint32_t limit) const override;
    smart_ptr<BitSet> FindAsBitSet(ValueList const& values, RecID size) const override;
    smart_ptr<BitSet> FindAsBitSet(RangeList const& ranges, RecID size) const override;
    smart_ptr<BitSet> FindAsBitSet(ValueList const& values, RangeList const& ranges, RecID size) const override;
    void FindRange(I_Value const* left, bool leftIncluded, I_Value const* right, bool rightIncluded, Set& out,
                   std::uint32_t& limit) override;
    smart_ptr<ArraySet> FindFirstN(std::uint32_t n, bool descending) override;
    smart_ptr<BitSet> FindStartsWith(I_Value const& value, RecID size) override;
    smart_ptr<BitSet> FindEndsWith(I_Value const& value, RecID size) override;
    smart_ptr<BitSet> FindContains(I_Value const& value, RecID size) override;
    smart_ptr<BitSet> FindLike(smart_ptr<Predicate_Field const> predicate, RecID size) override;
    smart_ptr<BitSet> FindRegEx(smart_ptr<Predicate_Field const> predicate, RecID size) override;

    void DumpTo(smart_ptr<I_OStream> stream) override;

    // The key of a value: its bytes as it holds them in memory, hashed.
    static std::uint32_t CalcHashValue(I_Value const& value);

private:
    // The records whose value equals `value`, ascending; at most `limit`
    // of them, counted after collisions are dropped. Null when none.
    smart_ptr<ArraySet> FindMatches(I_Value const& value, std::uint32_t limit);
    void PutHash(I_Value const& value) { mBaseValue->put_ULong(CalcHashValue(value)); }

    smart_ptr<I_Value> mColumnValue;
    bool mIsUnique;
    I_FieldEx* mField;
    smart_ptr<I_Value> mScratchValue;
    I_Value const* mSearchValue = nullptr;
    // The dump walks the pages with the plain iterator.
    bool mInternalWalk = false;
};

smart_ptr<I_Index> CreateIndex_Hash(smart_ptr<I_Value> value, I_FieldEx* field, smart_ptr<I_File> file,
                                    std::int32_t id, String name, bool unique);

}  // namespace orx
