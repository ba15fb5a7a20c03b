// The layer every index object is made with: each operation of I_Index
// takes the serialisation (kernel/objects/database_serial.h) and calls the index
// kind's own, as the field layer does for fields (fields/serialised_field.h).
// Inner calls nest at the cost of a thread-local count; a diagnose task
// that checks a field's index under a lent serialisation takes nothing.
// Every operation but an add or a delete first places the pairs the kind
// holds back (indexes/building/pending_key_adds.h).
#pragma once

#include <cstdint>
#include <utility>

#include "indexes/i_index.h"
#include "kernel/objects/database_serial.h"
#include "kernel/objects/serialised_storage.h"

namespace orx {

// Wraps an index kind so that its virtual calls pass through here first. The overrides name Base
// explicitly, which runs the kind's own code without dispatching back into this class. The choice
// between the two guards matters: an operation whose answer depends on pairs needs P, since with S
// alone it would miss the pairs still held back, while P on a plain property would place them for
// nothing.
template <class Base>
class SerialisedIndex : public SerialisedStorage<Base> {
public:
    using SerialisedStorage<Base>::SerialisedStorage;
    using S = StEntrySerial;
    // Operations that read or change pairs, counts or pages: the
    // serialisation, then the pairs the index holds back placed.
    class P {
    public:
        // The member mSerial is constructed before this body runs, so the held-back pairs are
        // placed with the serialisation already taken. The cast is needed because const searches
        // must place pairs as well. If placing throws, mSerial is released and the operation
        // behind it doesn't start.
        explicit P(SerialisedIndex const* index) { const_cast<SerialisedIndex*>(index)->ApplyPendingAdds(); }

    private:
        // Held until the P object goes out of scope, so placing the pairs and the operation that
        // follows form one stretch with no gap between them.
        S mSerial;
    };

    // Const for the caller, yet the call may change the index's pages, because the pairs are
    // placed before the size is taken.
    std::uint64_t get_Size() const override { P p(this); return Base::get_Size(); }

    // ---- identity and counts ----
    std::uint32_t get_ID() const override { S s; return Base::get_ID(); }
    // The String to return is made before s is destroyed, so the name is read entirely under the
    // serialisation.
    String get_Name() const override { S s; return Base::get_Name(); }
    void put_Name(String const& name) override { S s; Base::put_Name(name); }
    void put_Name(char16_t const* name) override { S s; Base::put_Name(name); }
    // Properties like this one don't depend on the pairs, so S is enough and whatever is held back
    // stays held back.
    bool get_IsUnique() const override { S s; return Base::get_IsUnique(); }
    bool get_IsUniqueInternally() const override { S s; return Base::get_IsUniqueInternally(); }
    bool get_IsHashed() const override { S s; return Base::get_IsHashed(); }
    bool get_IsCompound() const override { S s; return Base::get_IsCompound(); }
    bool get_IsGood() override { P p(this); return Base::get_IsGood(); }
    bool get_IsStandalone() const override { S s; return Base::get_IsStandalone(); }
    void put_IsStandalone(bool on) override { S s; Base::put_IsStandalone(on); }
    // Only fetching the pointer is covered. A caller that must keep others out while it uses the
    // value needs a serialisation of its own around both steps; this one then nests inside it.
    I_Value* get_BaseValue() const override { S s; return Base::get_BaseValue(); }
    I_Value* get_ColumnValue() const override { S s; return Base::get_ColumnValue(); }
    std::uint32_t get_CatalogPageCount() override { P p(this); return Base::get_CatalogPageCount(); }
    std::uint32_t get_DataPageCount() override { P p(this); return Base::get_DataPageCount(); }
    // Sort maps size their items by this count, so it has to include held-back values. With 255
    // distinct values placed and one new value waiting, a count of 255 would allow one-byte ranks,
    // whose highest is 255, although the index is about to hold 256.
    std::uint32_t get_DistinctValuesCount() override { P p(this); return Base::get_DistinctValuesCount(); }
    std::uint32_t get_RecordCount() override { P p(this); return Base::get_RecordCount(); }
    // Without placing first, an index whose pairs are all still held back would pass for empty.
    bool get_IsEmpty() override { P p(this); return Base::get_IsEmpty(); }
    void put_SchemaWorker(smart_ptr<I_SchemaStorable> worker) override {
        S s;
        Base::put_SchemaWorker(std::move(worker));
    }
    smart_ptr<I_SchemaStorable> get_SchemaWorker() const override { S s; return Base::get_SchemaWorker(); }
    std::uint32_t get_FieldCount() const override { S s; return Base::get_FieldCount(); }
    I_FieldEx* get_FieldEx(std::uint32_t n) const override { S s; return Base::get_FieldEx(n); }
    bool get_DependOn(I_FieldEx const* field) const override { S s; return Base::get_DependOn(field); }
    void OpenIndex2(I_FieldEx* field) override { P p(this); Base::OpenIndex2(field); }
    void ThrowOutIndex2(I_FieldEx* field) override { P p(this); Base::ThrowOutIndex2(field); }
    // Get_SM fetches a field's sort map here and may use it at once, so the waiting pairs are
    // placed before the map is handed out.
    smart_ptr<I_SM> get_Index2() const override { P p(this); return Base::get_Index2(); }
    // A new sort map registers itself through this call, and a stale one is removed by passing
    // null. Pairs waiting at that moment are placed while the previous map is still the registered
    // one.
    void put_Index2(I_SM* map) override { P p(this); Base::put_Index2(map); }

    // ---- searches ----
    smart_ptr<BitSet> FindAsBitSet(I_Value const& value, RecID size) const override {
        // The guard must have a name: an unnamed P would be destroyed at the end of its own
        // statement, and the search would then run outside the serialisation.
        P p(this);
        return Base::FindAsBitSet(value, size);
    }
    smart_ptr<BitSet> FindAsBitSet(Range const& range, RecID size) const override {
        P p(this);
        return Base::FindAsBitSet(range, size);
    }
    smart_ptr<BitSet> FindAsBitSet(ValueList const& values, RecID size) const override {
        P p(this);
        return Base::FindAsBitSet(values, size);
    }
    smart_ptr<BitSet> FindAsBitSet(RangeList const& ranges, RecID size) const override {
        P p(this);
        return Base::FindAsBitSet(ranges, size);
    }
    smart_ptr<BitSet> FindAsBitSet(ValueList const& values, RangeList const& ranges, RecID size) const override {
        P p(this);
        return Base::FindAsBitSet(values, ranges, size);
    }
    smart_ptr<ArraySet> FindAsArraySet(I_Value const& value, std::uint32_t limit) const override {
        P p(this);
        return Base::FindAsArraySet(value, limit);
    }
    smart_ptr<ArraySet> FindAsArraySet(Range const& range, std::uint32_t limit) const override {
        P p(this);
        return Base::FindAsArraySet(range, limit);
    }
    bool ValueExists(I_Value const& value, std::uint32_t* count) const override {
        P p(this);
        return Base::ValueExists(value, count);
    }
    std::uint32_t WordCount(String const& text) const override { P p(this); return Base::WordCount(text); }
    String SplitToWords(String const& text) const override { P p(this); return Base::SplitToWords(text); }
    smart_ptr<BitSet> FindStartsWith(I_Value const& value, RecID size) override {
        P p(this);
        return Base::FindStartsWith(value, size);
    }
    smart_ptr<BitSet> FindEndsWith(I_Value const& value, RecID size) override {
        P p(this);
        return Base::FindEndsWith(value, size);
    }
    smart_ptr<BitSet> FindContains(I_Value const& value, RecID size) override {
        P p(this);
        return Base::FindContains(value, size);
    }
    smart_ptr<BitSet> FindLike(smart_ptr<Predicate_Field const> predicate, RecID size) override {
        P p(this);
        return Base::FindLike(std::move(predicate), size);
    }
    smart_ptr<BitSet> FindRegEx(smart_ptr<Predicate_Field const> predicate, RecID size) override {
        P p(this);
        return Base::FindRegEx(std::move(predicate), size);
    }
    // Both out and limit are the caller's own objects and are filled while the guard is held.
    void FindValue(I_Value const& value, Set& out, std::uint32_t& limit) override {
        P p(this);
        Base::FindValue(value, out, limit);
    }
    void FindRange(I_Value const* left, bool leftIncluded, I_Value const* right, bool rightIncluded, Set& out,
                   std::uint32_t& limit) override {
        P p(this);
        Base::FindRange(left, leftIncluded, right, rightIncluded, out, limit);
    }
    smart_ptr<ArraySet> FindFirstN(std::uint32_t n, bool descending) override {
        P p(this);
        return Base::FindFirstN(n, descending);
    }
    smart_ptr<ArraySet> FindStartWith(smart_ptr<I_ValueCompound> prefix, smart_ptr<ValueParts> keys) override {
        P p(this);
        return Base::FindStartWith(std::move(prefix), std::move(keys));
    }
    // A walk such as the one in LoadIndexToSM meets the pairs that were waiting, since they are
    // placed before the iterator exists. The guard ends on return, so the later steps of the walk
    // are not under it.
    smart_ptr<I_IndexIterator> MakeNewIndexIterator() override { P p(this); return Base::MakeNewIndexIterator(); }

    // ---- changes ----
    void SaveParentAndChildList(I_Value const& value, ArraySet const* list) override {
        P p(this);
        Base::SaveParentAndChildList(value, list);
    }
    // Adds may be held back: the kind decides.
    void AddPair(I_Value const* value, RecID id) override { S s; Base::AddPair(value, id); }
    // Unlike AddPair, this places the waiting pairs first, so its own pair goes in after them.
    bool AddPair_on_locked(I_Value const* value, RecID id) override { P p(this); return Base::AddPair_on_locked(value, id); }
    // Takes S only, so pairs may still be waiting when Base decides whether the value is held; the
    // kind has to take them into account itself.
    RecID AddPairUnlessHeld(I_Value const* value, RecID id) override { S s; return Base::AddPairUnlessHeld(value, id); }
    bool AddPairUnlessPairHeld(I_Value const* value, RecID id) override {
        S s;
        return Base::AddPairUnlessPairHeld(value, id);
    }
    // Deletes may be held back too.
    void DeletePair(I_Value const* value, RecID id) override { S s; Base::DeletePair(value, id); }
    // The waiting pairs are not placed here either, so a kind that holds pairs back must reckon
    // with them when it deletes.
    bool DeleteSortedPairs(MapSet const& pairs, RecID nulls) override { S s; return Base::DeleteSortedPairs(pairs, nulls); }
    bool get_DeletesSortedPairs() const override { S s; return Base::get_DeletesSortedPairs(); }
    // Asking this does not place anything, so it can be asked between adds without ending their
    // holding back.
    bool get_HoldsBigGroups() override { S s; return Base::get_HoldsBigGroups(); }
    // A pair whose add is still waiting is placed first and can then be found by the delete.
    bool DeletePair_on_locked(I_Value const* value, RecID id) override {
        P p(this);
        return Base::DeletePair_on_locked(value, id);
    }
    void AddNullRecordsCount(std::int32_t count) override { P p(this); Base::AddNullRecordsCount(count); }
    // Pairs under the prefix that are still waiting must be in place before the delete; otherwise
    // they would be missing from the returned set and turn up in the index afterwards.
    smart_ptr<ArraySet> DeleteStartWith(smart_ptr<I_ValueCompound> prefix) override {
        P p(this);
        return Base::DeleteStartWith(std::move(prefix));
    }
    void Compact() override { P p(this); Base::Compact(); }
    bool Diagnose(smart_ptr<I_OStream> stream, int level) override {
        P p(this);
        return Base::Diagnose(std::move(stream), level);
    }
    void DumpTo(smart_ptr<I_OStream> stream) override { P p(this); Base::DumpTo(std::move(stream)); }
};

}  // namespace orx
