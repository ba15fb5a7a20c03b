// I_Index (interface id 952): the index of a field as its field storage
// and its searches see it. The field storage keeps one while the field is
// indexed; its file is reached through QueryInterface(I_LogicalFile::kIID).
// Search results are BitSets of `size` bits (the table's physical record
// count), null when no record matches. Callers that share an index between
// threads hold LockMutex around every call and use the _on_locked forms of
// the pair operations.
#pragma once

#include <cstdint>

#include "fields/i_field_ex.h"
#include "fields/predicates.h"
#include "indexes/i_index_iterator.h"
#include "values/value_compound.h"
#include "zshared/values/i_value_compound.h"
#include "database/i_schema_storable.h"
#include "indexes/i_sort_map.h"
#include "zshared/streams/i_storage.h"
#include "zshared/streams/i_stream.h"
#include "zshared/strings/string.h"

namespace orx {

// The seven counters of an index ("ADD PAIR" ... "LOAD PAGE SAME").
struct Index_Statistics {
    enum : int { kAddPair, kDeletePair, kFindRange, kFindValue, kValueExists, kLoadPage, kLoadPageSame, kCount };
    static char const* NameOf(int counter);
    static int LevelOf(int counter) { return counter < kFindRange ? 0 : 1; }
    std::uint64_t counters[kCount] = {};
    void Increment(int counter) noexcept { ++counters[counter]; }
};

class GoneMark;
class MapSet;

class I_Index : public I_Storage {
public:
    static constexpr unsigned int kIID = 952;

    // The index left its owner for good (a compound index dropped, or its
    // table dropped or closed): it closes, and every later operation
    // answers the coded error of `why`.
    virtual void OnLeaveOwner(GoneMark const& /*why*/) {}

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
    // Replaces the whole list of record ids of the key by `list` in its
    // order (none or empty removes the key). Only the index with order
    // keeps lists in a given order; the other kinds do nothing.
    virtual void SaveParentAndChildList(I_Value const& /*value*/, ArraySet const* /*list*/) {}
    // The number of words the index's splitting finds in the text.
    virtual std::uint32_t WordCount(String const& /*text*/) const { return 0; }
    // The distinct words of the text in key order, joined by one blank.
    virtual String SplitToWords(String const& /*text*/) const { return String(); }

    // Text searches of string indexes: keys that start with, end with or
    // contain the value's text under the key collation.
    virtual smart_ptr<BitSet> FindStartsWith(I_Value const& /*value*/, RecID /*size*/) { return nullptr; }
    virtual smart_ptr<BitSet> FindEndsWith(I_Value const& /*value*/, RecID /*size*/) { return nullptr; }
    virtual smart_ptr<BitSet> FindContains(I_Value const& /*value*/, RecID /*size*/) { return nullptr; }
    // Records whose key the predicate accepts (a LIKE or a regular
    // expression); null when none.
    virtual smart_ptr<BitSet> FindLike(smart_ptr<Predicate_Field const> /*predicate*/, RecID /*size*/) {
        return nullptr;
    }
    virtual smart_ptr<BitSet> FindRegEx(smart_ptr<Predicate_Field const> predicate, RecID size) {
        return FindLike(std::move(predicate), size);
    }

    // The operations below answer as an empty index unless a kind
    // overrides them, so small stand-ins need only the lines above.
    virtual I_Value* get_BaseValue() const { return nullptr; }
    virtual std::uint32_t get_CatalogPageCount() { return 0; }
    virtual std::uint32_t get_DataPageCount() { return 0; }
    virtual std::uint32_t get_DistinctValuesCount() { return 0; }
    virtual std::uint32_t get_RecordCount() { return 0; }
    virtual bool get_IsEmpty() { return get_RecordCount() == 0; }
    virtual bool get_IsUniqueInternally() const { return get_IsUnique(); }
    virtual void put_Name(String const&) {}
    virtual void put_Name(char16_t const* name) { put_Name(String(name)); }
    // The value of the indexed column: the key value, except in a hash
    // index, whose keys are hashes of it.
    virtual I_Value* get_ColumnValue() const { return get_BaseValue(); }
    // False when the stored index cannot be trusted (it was written under
    // rules that no longer hold) and must be built again.
    virtual bool get_IsGood() { return true; }
    // Kept for the index's owners; the index itself never reads it.
    virtual bool get_IsStandalone() const { return false; }
    virtual void put_IsStandalone(bool) {}
    virtual bool get_IsHashed() const { return false; }
    // Moves pairs from each page into the one before it where they fit.
    virtual void Compact() {}
    // The object that keeps the index's settings in the schema.
    virtual void put_SchemaWorker(smart_ptr<I_SchemaStorable>) {}
    virtual smart_ptr<I_SchemaStorable> get_SchemaWorker() const { return nullptr; }

    // A null value (or a NULL one) is only counted.
    virtual void AddPair(I_Value const*, RecID) {}
    virtual bool AddPair_on_locked(I_Value const*, RecID) { return false; }
    // Adds the pair; an index that refuses a second record of a key it
    // holds changes nothing then and answers that key's record id. 0 when
    // the pair was added. This searches first, then adds; kinds that can
    // tell a held key from the add's own search do it in one.
    virtual RecID AddPairUnlessHeld(I_Value const* value, RecID recID);
    // Adds the pair unless the index holds that very pair: false then, with
    // nothing changed. This searches first, then adds; kinds whose pages
    // tell it from the add's own search do it in one.
    virtual bool AddPairUnlessPairHeld(I_Value const* value, RecID recID);
    virtual void DeletePair(I_Value const*, RecID) {}
    // Deletes the pairs of the set (key images as MapSet makes them, in
    // ascending key order, a key's records ascending) and counts `nulls`
    // records of a NULL key out, each page that holds some of them changed
    // once: as DeletePair of each. False, with nothing changed, from a kind
    // that deletes pair by pair (get_DeletesSortedPairs false).
    virtual bool DeleteSortedPairs(MapSet const& /*pairs*/, RecID /*nulls*/) { return false; }
    virtual bool get_DeletesSortedPairs() const { return false; }
    // Whether some key's records fill pages of their own (a big group),
    // which DeleteSortedPairs leaves to the pair-by-pair way.
    virtual bool get_HoldsBigGroups() { return false; }
    virtual bool DeletePair_on_locked(I_Value const*, RecID) { return false; }
    virtual void AddNullRecordsCount(std::int32_t) {}
    virtual void LockMutex() {}
    virtual void UnlockMutex() {}

    virtual smart_ptr<I_IndexIterator> MakeNewIndexIterator() { return nullptr; }
    // The sort map kept beside the index; the index holds it and throws it
    // out when a pair change makes it stale.
    virtual smart_ptr<I_SM> get_Index2() const { return nullptr; }
    virtual void put_Index2(I_SM*) {}
    virtual bool Diagnose(smart_ptr<I_OStream>, int) { return true; }
    virtual void DumpTo(smart_ptr<I_OStream>) {}

    // Searches into a caller's set (a BitSet skips ids above its size);
    // limit counts down the ids still wanted. A null bound is open.
    virtual void FindValue(I_Value const&, Set&, std::uint32_t&) {}
    virtual void FindRange(I_Value const*, bool, I_Value const*, bool, Set&, std::uint32_t&) {}
    // The first n record ids in key order (descending when asked).
    virtual smart_ptr<ArraySet> FindFirstN(std::uint32_t, bool) { return new ArraySet(); }

    // Indexes over several fields: their fields, and the searches and
    // deletions by leading parts of the key (null from other kinds).
    virtual bool get_IsCompound() const { return false; }
    virtual std::uint32_t get_FieldCount() const { return 0; }
    virtual I_FieldEx* get_FieldEx(std::uint32_t /*n*/) const { return nullptr; }
    virtual bool get_DependOn(I_FieldEx const* /*field*/) const { return false; }
    virtual smart_ptr<ArraySet> FindStartWith(smart_ptr<I_ValueCompound> /*prefix*/, smart_ptr<ValueParts> /*keys*/) {
        return nullptr;
    }
    virtual smart_ptr<ArraySet> DeleteStartWith(smart_ptr<I_ValueCompound> /*prefix*/) { return nullptr; }

    virtual Index_Statistics const& get_Statistics() const {
        static Index_Statistics const none;
        return none;
    }
};

}  // namespace orx
