// The hash index: a not-unique index keyed by a 32-bit hash of each value
// instead of the value, for long values looked up only for equality. Values
// whose hashes collide share a key, so every lookup reads the candidates'
// real values back from the field and keeps only the equal ones. Searches
// that need the order of the values, and iterators, are refused.
//
// A text hashes as what its collation compares (its sort key), so texts the
// collation takes as equal share a key; hashes never depend on the byte
// order of the machine. The header's reserved fields record the scheme and
// the collation the hashes were made under; an index made otherwise is not
// good (get_IsGood) and is built again by its owner.
//
// Not thread-safe: the base value, the scratch value and the search value
// are shared by all calls; callers hold LockMutex as for every index.
#pragma once

#include "indexes/kinds/index_not_unique.h"
#include "zshared/strings/i_collator.h"

namespace orx {

class Index_Hash : public Index_NotUnique {
public:
    // field (not owned) gives the candidates' values; without one the hash
    // alone decides, which only tests of the page layout want.
    Index_Hash(smart_ptr<I_Value> columnValue, I_FieldEx* field, smart_ptr<I_File> file, std::int32_t id,
               String name, bool unique);

    I_Value* get_ColumnValue() const override { return mColumnValue.get(); }
    bool get_IsUnique() const override { return mIsUnique; }
    // Keys repeat when values collide: pages never refuse a repeated key.
    bool get_IsUniqueInternally() const override { return false; }
    bool get_IsHashed() const override { return true; }
    // Its keys are hashes, not the images of the values a set's delete reads.
    bool get_DeletesSortedPairs() const override { return false; }
    // Made under this hashing and the column's present collation.
    bool get_IsGood() override;

    void Create() override;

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
    // Besides the pages: every stored pair's hash is that of its record's
    // value, when the index has its field.
    bool Diagnose_Pages(smart_ptr<I_OStream> stream, EVerboseLevel level) override;

    // The key of a value. A text hashes as its sort key under the collator
    // (null: the text's own language settings; none: its UTF-16 units, low
    // byte first); a number as its bytes, low byte first; binary values as
    // their bytes; a compound value as no bytes.
    static std::uint32_t CalcHashValue(I_Value const& value, I_Collator const* collator);
    static std::uint32_t CalcHashValue(I_Value const& value);
    // What the header records of the hashing and the collation; equal
    // fingerprints mean equal hashes.
    static std::uint64_t HashFingerprint(I_Collator const* collator);
    static constexpr std::uint32_t kHashScheme = 0x48534B32;  // "HSK2"

private:
    // The records whose value equals `value`, ascending; at most `limit`
    // of them, counted after collisions are dropped. Null when none.
    smart_ptr<ArraySet> FindMatches(I_Value const& value, std::uint32_t limit);
    void PutHash(I_Value const& value) { mBaseValue->put_ULong(CalcHashValue(value, ColumnCollator())); }
    // The collation of the column's texts; null for other values.
    I_Collator const* ColumnCollator() const;

    smart_ptr<I_Value> mColumnValue;
    bool mIsUnique;
    smart_ptr<I_Value> mScratchValue;
    I_Value const* mSearchValue = nullptr;
    // The dump walks the pages with the plain iterator.
    bool mInternalWalk = false;
};

smart_ptr<I_Index> CreateIndex_Hash(smart_ptr<I_Value> value, I_FieldEx* field, smart_ptr<I_File> file,
                                    std::int32_t id, String name, bool unique);

}  // namespace orx
