/*
 * Stores a pair of hash and record id through the base class: for a value that is not null, adds,
 * deletes and lookups pass through PutHash, which overwrites mBaseValue with the hash before the
 * base class works with it. The equality lookups end in FindMatches, which collects the candidates
 * of the hash and strikes out those whose field value differs. Since mBaseValue, mScratchValue and
 * mSearchValue are reused from call to call, one operation has to finish before the next begins.
 * Create stamps the header with the scheme and the collation's fingerprint, and get_IsGood
 * compares both later.
 */
#include "indexes/kinds/index_hash.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include <unicode/ucol.h>

#include "indexes/hash_any.h"
#include "indexes/kinds/index_not_unique_iterator.h"
#include "indexes/serialised_index.h"
#include "kernel/errors/exceptions.h"
#include "values/value_numeric.h"
#include "zshared/strings/i_collator.h"
#include "zshared/strings/i_localizable.h"
#include "zshared/values/i_value_compound.h"
#include "zshared/values/value_category.h"
#include "zshared/values/value_string.h"

namespace orx {

namespace {

constexpr std::uint32_t kErrDuplicate = 0x83504;
constexpr std::uint32_t kErrNoKey = 0x83500;
constexpr std::uint32_t kErrFeature = 0xA000;

[[noreturn]] void Refuse(char const* what) { throw xFeatureError(kErrFeature, what); }

// Puts a flag or pointer back when the scope ends, also when an error passes.
template <class T>
class StRestore {
public:
    // The old value is taken in the initialiser list, before the body overwrites the slot. The
    // slot is held by reference and must outlive the guard.
    StRestore(T& slot, T value) : mSlot(slot), mOld(slot) { slot = value; }
    ~StRestore() { mSlot = mOld; }
    // A copy would write the old value back a second time, perhaps over a newer one.
    StRestore(StRestore const&) = delete;
    StRestore& operator=(StRestore const&) = delete;

private:
    T& mSlot;
    T mOld;
};

}  // namespace

// The base class gets a fresh Value_ulong as its key value, so the pages hold hashes whatever the
// type of the column.
Index_Hash::Index_Hash(smart_ptr<I_Value> columnValue, I_FieldEx* field, smart_ptr<I_File> file, std::int32_t id,
                       String name, bool unique)
    : Index_NotUnique(smart_ptr<I_Value>(new Value_ulong()), std::move(file), id, std::move(name)),
      mIsUnique(unique) {
    put_FieldEx(field);
    if (!columnValue) throw xIndexError(kErrNoKey, "a hash index needs the value of its column");
    // Two separate clones: records are read into mScratchValue again and again, while mColumnValue
    // goes on supplying the collator.
    mColumnValue = columnValue->Clone(true);
    mScratchValue = mColumnValue->Clone(true);
}

namespace {

// Gives null when the value is no text, has no localizable or has no collator; HashText then falls
// back to the raw UTF-16 units.
I_Collator const* CollatorOf(I_Value const& value) {
    auto* text = static_cast<Value_string const*>(value.QueryInterface(IID_Value_string));
    I_Localizable* loc = text ? text->get_Localizable() : nullptr;
    return loc ? loc->get_Collator() : nullptr;
}

std::uint32_t HashText(Value_string const& text, I_Collator const* collator) {
    char16_t const* units = text.get_Text();
    std::uint32_t n = text.get_Length();
    if (UCollator const* coll = collator ? collator->get_Imp() : nullptr) {
        // ucol_getSortKey returns the size it needs even when the buffer is too small, so a second
        // call suffices: a key of 100 bytes fails at 64, the buffer grows to 100, and the next
        // call fills it.
        std::vector<std::uint8_t> key(64);
        for (;;) {
            std::int32_t need = ucol_getSortKey(coll, units, static_cast<std::int32_t>(n), key.data(),
                                                static_cast<std::int32_t>(key.size()));
            if (need > 0 && static_cast<std::size_t>(need) > key.size()) {
                key.resize(static_cast<std::size_t>(need));
                continue;
            }
            // The terminating zero is part of no key's identity.
            int length = need > 0 ? need - 1 : 0;
            return hash_any(key.data(), length);
        }
    }
    std::vector<unsigned char> bytes(2 * std::size_t(n));
    for (std::uint32_t i = 0; i < n; ++i) {
        // Splitting by arithmetic instead of copying memory gives the same bytes on each machine:
        // the unit 0x20AC becomes AC 20.
        bytes[2 * i] = static_cast<unsigned char>(units[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<unsigned char>(units[i] >> 8);
    }
    return hash_any(bytes.data(), static_cast<int>(bytes.size()));
}

}  // namespace

// Uses the value's own collator. PutHash passes the column's collator instead, so a searched text
// with other language settings is still hashed the way the stored ones were.
std::uint32_t Index_Hash::CalcHashValue(I_Value const& value) { return CalcHashValue(value, CollatorOf(value)); }

std::uint32_t Index_Hash::CalcHashValue(I_Value const& value, I_Collator const* collator) {
    // A compound value has no bytes of its own in memory: it hashes as none.
    if (value.QueryInterface(IID_I_ValueCompound)) return hash_any(nullptr, 0);
    if (auto* text = static_cast<Value_string const*>(value.QueryInterface(IID_Value_string)))
        return HashText(*text, collator);
    std::uint32_t n = value.get_ByteLength();
    // On a big-endian machine the bytes of fixed categories are reversed first, so the number
    // 0x01020304 hashes as 04 03 02 01, just as it lies in memory on a little-endian one. Other
    // categories keep their byte order.
    if constexpr (std::endian::native == std::endian::big) {
        if (IsFixedCategory(value.get_Category())) {
            std::vector<unsigned char> bytes(value.begin(), value.begin() + n);
            std::reverse(bytes.begin(), bytes.end());
            return hash_any(bytes.data(), static_cast<int>(n));
        }
    }
    return hash_any(value.begin(), static_cast<int>(n));
}

// Puts the hash of version, attributes and locale in the upper 32 bits and the hash of the
// tailoring rules in the lower 32.
std::uint64_t Index_Hash::HashFingerprint(I_Collator const* collator) {
    // Sort keys follow the collator's version, rules and attributes.
    UCollator const* coll = collator ? collator->get_Imp() : nullptr;
    // Without an ICU collator the texts hash as raw units, which depend on no collation, so such
    // columns share the fingerprint 0.
    if (!coll) return 0;
    std::vector<unsigned char> facts;
    UVersionInfo version;
    ucol_getVersion(coll, version);
    facts.insert(facts.end(), version, version + U_MAX_VERSION_LENGTH);
    for (int a = UCOL_FRENCH_COLLATION; a < UCOL_ATTRIBUTE_COUNT; ++a) {
        // ICU calls do nothing when handed a status that already holds an error, so each attribute
        // starts with a fresh one.
        UErrorCode status = U_ZERO_ERROR;
        auto v = static_cast<std::int32_t>(ucol_getAttribute(coll, static_cast<UColAttribute>(a), &status));
        // Four bytes, low byte first, keep the order of these facts independent of the machine.
        for (int b = 0; b < 4; ++b) facts.push_back(static_cast<unsigned char>(std::uint32_t(v) >> (8 * b)));
    }
    UErrorCode status = U_ZERO_ERROR;
    if (char const* locale = ucol_getLocaleByType(coll, ULOC_VALID_LOCALE, &status); locale && U_SUCCESS(status))
        facts.insert(facts.end(), locale, locale + std::strlen(locale));
    std::int32_t rulesLength = 0;
    char16_t const* rules = ucol_getRules(coll, &rulesLength);
    // The length counts UTF-16 units while hash_any takes bytes, so 10 units pass as 20.
    std::uint32_t rulesHash = rules ? hash_any(rules, 2 * rulesLength) : 0;
    std::uint32_t factsHash = hash_any(facts.data(), static_cast<int>(facts.size()));
    // The cast widens before the shift, which would otherwise push the facts out of 32 bits. Facts
    // 1 and rules 2 give 0x0000000100000002.
    return std::uint64_t(factsHash) << 32 | rulesHash;
}

I_Collator const* Index_Hash::ColumnCollator() const { return CollatorOf(*mColumnValue); }

void Index_Hash::Create() {
    Index_NotUnique::Create();
    // Filled in after the base class's Create, so that nothing it does to the header can overwrite
    // these two fields.
    mReserved1 = HashFingerprint(ColumnCollator());
    mReserved2 = kHashScheme;
    put_HeaderChanged(true);
}

bool Index_Hash::get_IsGood() {
    EnsureHeader();
    // Both must match: the same collation under another scheme, or the same scheme under another
    // collation, makes the stored hashes useless for lookups.
    return mReserved2 == kHashScheme && mReserved1 == HashFingerprint(ColumnCollator());
}

bool Index_Hash::AddPair_on_locked(I_Value const* value, RecID recID) {
    // Nulls are not stored, yet the add counts as done. DeletePair_on_locked accordingly reports
    // false for a null, and FindMatches finds none.
    if (!value || value->get_IsNull()) return true;
    // Uniqueness is judged on the values and not on the hashes: with a field, two different values
    // that collide are both accepted. The check comes before the add, so a refused pair leaves the
    // pages as they were.
    if (mIsUnique && FindMatches(*value, 1)) throw xIndexError(kErrDuplicate);
    PutHash(*value);
    return Index_NotUnique::AddPair_on_locked(mBaseValue.get(), recID);
}

bool Index_Hash::DeletePair_on_locked(I_Value const* value, RecID recID) {
    if (!value || value->get_IsNull()) return false;
    // The hash and the record id together name the pair, so colliding values are told apart by
    // their records and no field value has to be read.
    PutHash(*value);
    return Index_NotUnique::DeletePair_on_locked(mBaseValue.get(), recID);
}

// Asks the base class for the records under the hash, then shrinks that set in place by comparing
// field values.
smart_ptr<ArraySet> Index_Hash::FindMatches(I_Value const& value, std::uint32_t limit) {
    if (value.get_IsNull() || limit == 0) return nullptr;
    PutHash(value);
    StRestore<I_Value const*> searching(mSearchValue, &value);
    // Every candidate of the key is loaded before the collisions go, so a
    // limit counts real matches only.
    smart_ptr<ArraySet> found = new ArraySet();
    // FindValue takes its limit by reference and may lower it, so it gets a variable of its own
    // and the caller's limit stays untouched.
    std::uint32_t all = 0xFFFFFFFFu;
    // The qualified call matters: a plain FindValue would reach this class's override, which calls
    // FindMatches again without end.
    Index_NotUnique::FindValue(*mBaseValue, *found, all);
    RecID kept = 0;
    // Positions count from 1, and a removal moves the next item into the same position, so the
    // position advances only on a keep. Of candidates 4, 9, 12 with 9 a collision, 4 stays at 1, 9
    // leaves 2, and 12 is then tested at 2.
    for (RecID at = 1; at <= found->get_Count();) {
        // Once the limit is reached, or a unique index has its one match, the rest are removed
        // without reading their records.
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
    // An empty result becomes null, so callers need to test only the pointer.
    return kept == 0 ? smart_ptr<ArraySet>() : found;
}

bool Index_Hash::ValueExists(I_Value const& value, std::uint32_t* count) const {
    // A lookup changes the shared key and scratch values although it leaves the pairs alone, hence
    // the cast. The largest limit makes the count complete.
    smart_ptr<ArraySet> found = const_cast<Index_Hash*>(this)->FindMatches(value, 0xFFFFFFFFu);
    if (count) *count = found ? found->get_Count() : 0;
    return found != nullptr;
}

smart_ptr<BitSet> Index_Hash::FindAsBitSet(I_Value const& value, RecID size) const {
    // Made before the search, so no match gives an empty set here, where FindAsArraySet gives
    // null.
    smart_ptr<BitSet> out = BitSet::MakeSparse(size);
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
    // Cannot fall below zero, because FindMatches keeps at most the limit. A limit of 10 with 3
    // matches leaves 7 for the caller's next value.
    limit -= found->get_Count();
}

smart_ptr<I_IndexIterator> Index_Hash::MakeNewIndexIterator() {
    // The flag is set only for the span of a StRestore in DumpTo and Diagnose_Pages; at other
    // times a walk in hash order is refused.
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

smart_ptr<BitSet> Index_Hash::FindStartsWith(I_Value const&, RecID) { Refuse("FindStartsWith for hash-index"); }

smart_ptr<BitSet> Index_Hash::FindEndsWith(I_Value const&, RecID) { Refuse("FindEndsWith for hash-index"); }

smart_ptr<BitSet> Index_Hash::FindContains(I_Value const&, RecID) { Refuse("FindContains for hash-index"); }

smart_ptr<BitSet> Index_Hash::FindLike(smart_ptr<Predicate_Field const>, RecID) { Refuse("FindLike for hash-index"); }

smart_ptr<BitSet> Index_Hash::FindRegEx(smart_ptr<Predicate_Field const>, RecID) {
    Refuse("FindRegEx for hash-index");
}

bool Index_Hash::Diagnose_Pages(smart_ptr<I_OStream> stream, EVerboseLevel level) {
    bool ok = Index_NotUnique::Diagnose_Pages(stream, level);
    // The costly comparison with the records needs a field, and is skipped when the pages have
    // already failed and no details are wanted.
    if (!mField || (!ok && level == kVerbose_None)) return ok;
    bool wrong = false;
    try {
        StRestore<bool> walking(mInternalWalk, true);
        smart_ptr<I_IndexIterator> it = Index_NotUnique::MakeNewIndexIterator();
        // Stored hashes are read into a clone, which leaves mBaseValue out of the walk.
        smart_ptr<I_Value> key = mBaseValue->Clone(false);
        I_Collator const* collator = ColumnCollator();
        for (RecID r = it->FirstPair(); r != 0 && !wrong; r = it->NextPair()) {
            it->get_Value(*key);
            mField->ReadValue(r, mScratchValue.get());
            // A null is wrong in itself, since AddPair_on_locked stores no pair for one.
            wrong = mScratchValue->get_IsNull() || CalcHashValue(*mScratchValue, collator) != key->get_ULong();
        }
    } catch (xException const&) {
        // A record or page that cannot be read counts as a failed check and is not passed on as an
        // error.
        wrong = true;
    }
    // Reached after a failed walk as well as a finished one, because the exception ends in the
    // catch above.
    mDataPage->Unlock();
    mCurrentPageValid = false;
    if (wrong && stream && level > kVerbose_Normal) stream->put("A stored hash is not that of its record's value. ", -1);
    return ok && !wrong;
}

void Index_Hash::DumpTo(smart_ptr<I_OStream> stream) {
    StRestore<bool> walking(mInternalWalk, true);
    Index_NotUnique::DumpTo(stream);
}

smart_ptr<I_Index> CreateIndex_Hash(smart_ptr<I_Value> value, I_FieldEx* field, smart_ptr<I_File> file,
                                    std::int32_t id, String name, bool unique) {
    return new SerialisedIndex<Index_Hash>(std::move(value), field, std::move(file), id, std::move(name), unique);
}

}  // namespace orx
