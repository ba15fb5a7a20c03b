/*
 * Stores each record under a 32-bit hash in the pages of the not-unique index, and answers
 * equality searches by loading the candidates of a hash and comparing their field values. PutHash
 * places the hash in the shared mBaseValue, which then serves as the key of the base class call.
 * The equality searches and the test for uniqueness all run through FindMatches. Searches by order
 * or pattern throw a feature error, and an iterator is given only while a dump runs.
 */
#include "indexes/index_hash.h"

#include "indexes/hash_any.h"
#include "kernel/exceptions.h"
#include "values/value_numeric.h"
#include "zshared/i_value_compound.h"

namespace orx {

namespace {

constexpr std::uint32_t kErrDuplicate = 0x83504;
constexpr std::uint32_t kErrNoKey = 0x83500;
constexpr std::uint32_t kErrFeature = 0xA000;

// Being noreturn, it lets the refusing methods below end without returning a value.
[[noreturn]] void Refuse(char const* what) { throw xFeatureError(kErrFeature, what); }

// Puts a flag or pointer back when the scope ends, also when an error passes.
template <class T>
class StRestore {
public:
    // The old content is saved by the initializers before the body overwrites the slot. The slot
    // must outlive this object.
    StRestore(T& slot, T value) : mSlot(slot), mOld(slot) { slot = value; }
    ~StRestore() { mSlot = mOld; }
    StRestore(StRestore const&) = delete;
    StRestore& operator=(StRestore const&) = delete;

private:
    T& mSlot;
    T mOld;
};

}  // namespace

Index_Hash::Index_Hash(smart_ptr<I_Value> columnValue, I_FieldEx* field, smart_ptr<I_File> file, std::int32_t id,
                       String name, bool unique)
    : Index_NotUnique(smart_ptr<I_Value>(new Value_ulong()), std::move(file), id, std::move(name)),
      mIsUnique(unique),
      mField(field) {
    if (!columnValue) throw xIndexError(kErrNoKey, "a hash index needs the value of its column");
    mColumnValue = columnValue->Clone(true);
    // Candidates are read into this second copy, so a search does not overwrite mColumnValue.
    mScratchValue = mColumnValue->Clone(true);
}

// Adding, deleting and searching must get the same number for a value, so a change here makes
// pairs already stored unreachable. Compound values all share one key, and only the field
// comparison tells them apart.
std::uint32_t Index_Hash::CalcHashValue(I_Value const& value) {
    // A compound value has no bytes of its own in memory: it hashes as none.
    if (value.QueryInterface(IID_I_ValueCompound)) return hash_any(nullptr, 0);
    return hash_any(value.begin(), static_cast<int>(value.get_ByteLength()));
}

// NULL is not stored, yet counts as success. The pages accept repeated keys, so uniqueness is
// tested on the real values first: with a field to read, two different values of one hash both go
// in, while a second equal value throws before its pair is added.
bool Index_Hash::AddPair_on_locked(I_Value const* value, RecID recID) {
    if (!value || value->get_IsNull()) return true;
    if (mIsUnique && FindMatches(*value, 1)) throw xIndexError(kErrDuplicate);
    // FindMatches ran only for a unique index, so the key is set here for both sorts.
    PutHash(*value);
    return Index_NotUnique::AddPair_on_locked(mBaseValue.get(), recID);
}

// The field is not read: hash and record id together name the pair, so other records under the
// same hash stay. NULL gives false, as adding stored nothing for it.
bool Index_Hash::DeletePair_on_locked(I_Value const* value, RecID recID) {
    if (!value || value->get_IsNull()) return false;
    PutHash(*value);
    return Index_NotUnique::DeletePair_on_locked(mBaseValue.get(), recID);
}

smart_ptr<ArraySet> Index_Hash::FindMatches(I_Value const& value, std::uint32_t limit) {
    if (value.get_IsNull() || limit == 0) return nullptr;
    PutHash(value);
    // The pointer is borrowed for this call; the guard puts the former one back even when reading
    // the field throws.
    StRestore<I_Value const*> searching(mSearchValue, &value);
    // Every candidate of the key is loaded before the collisions go, so a
    // limit counts real matches only.
    smart_ptr<ArraySet> found = new ArraySet();
    std::uint32_t all = 0xFFFFFFFFu;
    // The qualified call matters: this class's own FindValue would come back here without end.
    Index_NotUnique::FindValue(*mBaseValue, *found, all);
    RecID kept = 0;
    // Positions run from 1. Keeping an id moves the position on; removing one does not, since the
    // next id slides into its place. With limit 2 and candidates 3, 7, 9 where 7 collides, 3 is
    // kept, 7 goes, and 9 slides to position 2 and is kept. Once enough are kept, the rest are
    // removed without reading the field; a unique index keeps one at most.
    for (RecID at = 1; at <= found->get_Count();) {
        bool keep = kept < limit && !(mIsUnique && kept != 0);
        if (keep && mField) {
            mField->ReadValue(found->get_ItemAt(at), mScratchValue.get());
            keep = !mScratchValue->get_IsNull() && mSearchValue->Compare(*mScratchValue) == 0;
        }
        if (keep) {
            ++kept;
            ++at;
        } else {
            found->RemoveAt(at);
        }
    }
    return kept == 0 ? smart_ptr<ArraySet>() : found;
}

// The cast is needed because a search writes the shared base, scratch and search values, so const
// here does not mean that calls may overlap.
bool Index_Hash::ValueExists(I_Value const& value, std::uint32_t* count) const {
    smart_ptr<ArraySet> found = const_cast<Index_Hash*>(this)->FindMatches(value, 0xFFFFFFFFu);
    if (count) *count = found ? found->get_Count() : 0;
    return found != nullptr;
}

// Without a match the caller gets a set with nothing added, where FindAsArraySet gives null.
smart_ptr<BitSet> Index_Hash::FindAsBitSet(I_Value const& value, RecID size) const {
    smart_ptr<BitSet> out = new BitSet(size);
    if (smart_ptr<ArraySet> found = const_cast<Index_Hash*>(this)->FindMatches(value, 0xFFFFFFFFu))
        out->AppendItems(found->begin(), found->get_Count(), true);
    return out;
}

smart_ptr<ArraySet> Index_Hash::FindAsArraySet(I_Value const& value, std::uint32_t limit) const {
    return const_cast<Index_Hash*>(this)->FindMatches(value, limit);
}

void Index_Hash::FindValue(I_Value const& value, Set& out, std::uint32_t& limit) {
    smart_ptr<ArraySet> found = FindMatches(value, limit);
    if (!found) return;
    out.AppendItems(found->begin(), found->get_Count(), true);
    // At most limit ids were found, so this cannot wrap: a limit of 10 with 3 found leaves 7.
    limit -= found->get_Count();
}

smart_ptr<I_IndexIterator> Index_Hash::MakeNewIndexIterator() {
    if (!mInternalWalk) Refuse("Using IndexIterator for hash-index");
    return Index_NotUnique::MakeNewIndexIterator();
}

smart_ptr<BitSet> Index_Hash::FindAsBitSet(Range const&, RecID) const { Refuse("FindAsBitSet(range) for hash-index"); }

smart_ptr<ArraySet> Index_Hash::FindAsArraySet(Range const&, std::uint32_t) const {
    Refuse("FindAsArraySet(range) for hash-index");
}

smart_ptr<BitSet> Index_Hash::FindAsBitSet(ValueList const&, RecID) const {
    Refuse("FindAsBitSet(values) for hash-index");
}

smart_ptr<BitSet> Index_Hash::FindAsBitSet(RangeList const&, RecID) const {
    Refuse("FindAsBitSet(ranges) for hash-index");
}

smart_ptr<BitSet> Index_Hash::FindAsBitSet(ValueList const&, RangeList const&, RecID) const {
    Refuse("FindAsBitSet(values, ranges) for hash-index");
}

void Index_Hash::FindRange(I_Value const*, bool, I_Value const*, bool, Set&, std::uint32_t&) {
    Refuse("FindAsBitSet(range) for hash-index");
}

smart_ptr<ArraySet> Index_Hash::FindFirstN(std::uint32_t, bool) { Refuse("FindFirstN for hash-index"); }

// The hash of a whole value tells nothing about its beginning, so the stored keys cannot answer
// this or the pattern searches below.
smart_ptr<BitSet> Index_Hash::FindStartsWith(I_Value const&, RecID) { Refuse("FindStartsWith for hash-index"); }

smart_ptr<BitSet> Index_Hash::FindEndsWith(I_Value const&, RecID) { Refuse("FindEndsWith for hash-index"); }

smart_ptr<BitSet> Index_Hash::FindContains(I_Value const&, RecID) { Refuse("FindContains for hash-index"); }

smart_ptr<BitSet> Index_Hash::FindLike(smart_ptr<Predicate_Field const>, RecID) { Refuse("FindLike for hash-index"); }

smart_ptr<BitSet> Index_Hash::FindRegEx(smart_ptr<Predicate_Field const>, RecID) {
    Refuse("FindRegEx for hash-index");
}

void Index_Hash::DumpTo(smart_ptr<I_OStream> stream) {
    // Without the flag MakeNewIndexIterator would refuse the walk. The guard resets it even if the
    // dump throws, so later requests are refused again.
    StRestore<bool> walking(mInternalWalk, true);
    Index_NotUnique::DumpTo(stream);
}

smart_ptr<I_Index> CreateIndex_Hash(smart_ptr<I_Value> value, I_FieldEx* field, smart_ptr<I_File> file,
                                    std::int32_t id, String name, bool unique) {
    return new Index_Hash(std::move(value), field, std::move(file), id, std::move(name), unique);
}

}  // namespace orx
