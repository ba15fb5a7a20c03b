/*
 * Keeps a set of cells as sorted distinct keys, so that a tested value is found by search instead
 * of being compared with each cell. Reset takes the cells, either as nodes or as a column run of
 * raw bytes, but reads no keys. ReadingForRun picks the reading the tested value shares with the
 * cells and calls Build when the keys at hand are for another reading or collator. Find and Where
 * then read the value the same way and search through Locate. The Holds methods and CellPosition
 * use the keys of the last build, so a reading must have been settled before they are called.
 */
#include "planner/predicates/value_lookup_set.h"

#include <algorithm>
#include <cstring>

#include "expressions/i_enode.h"
#include "expressions/make_enode_const.h"
#include "expressions/node_bytes.h"
#include "planner/predicates/enode_pred_typed.h"
#include "zshared/strings/string_routines.h"
#include "zshared/values/field_types.h"

namespace orx {

namespace {

// The readings whose keys order as CompareInSharedType orders the pair.
bool Orders(std::uint32_t reading) {
    // Cases 1, 2, 3 and 4 are the integer, double, text and date-time readings; 9 is read as a
    // double too. Each reading let through here needs its branch in both Build and Locate, where
    // the default branch reads bytes.
    switch (reading) {
        case kReadExact:
        case kReadBytes:
        case 1:
        case 2:
        case 9:
        case 3:
        case 4: return true;
        default: return false;
    }
}

// Sorts the keys and drops repeats; `less` and `same` in the reading's order.
template <class T, class Less, class Same>
void SortKeys(std::vector<T>& keys, Less less, Same same) {
    // std::unique drops only neighbouring repeats, so the sort must come first, and by an order
    // that agrees with `same`.
    std::sort(keys.begin(), keys.end(), less);
    keys.erase(std::unique(keys.begin(), keys.end(), same), keys.end());
}

// Where `key` falls among sorted distinct keys.
template <class T, class Less>
ValueLookupSet::Place Position(std::vector<T> const& keys, T const& key, Less less, std::size_t& at) {
    // lower_bound stops at the first key not below the sought one, so the two are equal when the
    // sought key is not below it either. Among 2, 5, 9 the key 5 gives position 1 and kAt; 6 gives
    // position 2 and kAbsent; 10 gives 3, the end, which must not be dereferenced.
    auto it = std::lower_bound(keys.begin(), keys.end(), key, less);
    at = static_cast<std::size_t>(it - keys.begin());
    return it != keys.end() && !less(key, *it) ? ValueLookupSet::Place::kAt : ValueLookupSet::Place::kAbsent;
}

// A strict order only among comparable numbers, which is why NaN is kept out of the keys and out
// of the search.
bool ExactLess(ExactNumber const& a, ExactNumber const& b) { return CompareExact(a, b) == kCmpLess; }

// A number of type T kept in a cell's bytes (not aligned).
template <class T>
T Kept(char const* bytes) {
    T value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

// Cell k of the run as a constant, on a copy of the prototype.
smart_ptr<I_ENode> CellNode(ColumnRun const& run, std::size_t k, I_Value const& prototype) {
    smart_ptr<I_Value> value = prototype.Clone(true);
    run.Put(k, *value);
    return make_enode_const(smart_ptr<I_Value const>(value.get()));
}

// The integer of a cell of `type` kept in `length` bytes; false where the
// type is no integer of a width read so.
bool IntegerCell(std::uint32_t type, char const* bytes, std::uint32_t length, long long& key) {
    // The length must match the type's width before the bytes are copied; a mismatch returns
    // false, and the caller then reads the cells as nodes.
    switch (type) {
        case kTypeShort: key = length == 2 ? Kept<std::int16_t>(bytes) : 0; return length == 2;
        case kTypeUShort: key = length == 2 ? Kept<std::uint16_t>(bytes) : 0; return length == 2;
        case kTypeLong: key = length == 4 ? Kept<std::int32_t>(bytes) : 0; return length == 4;
        case kTypeULong: key = length == 4 ? Kept<std::uint32_t>(bytes) : 0; return length == 4;
        case kTypeLLong: key = length == 8 ? Kept<long long>(bytes) : 0; return length == 8;
        default: return false;
    }
}

}  // namespace

// Drops what was derived from the cells but leaves the run, its prototype and mFromRun alone,
// since Reset for a run sets those before calling here.
void ValueLookupSet::Forget() {
    mCells = nullptr;
    mOwnCells.clear();
    mOwnSample = nullptr;
    mSample = nullptr;
    // The cells are new nodes: a reading kept for the old ones says nothing of them.
    mReading = SharedTypeReading{};
    mHasNull = false;
    mOneType = true;
    // No reading is 0, so this makes the next ReadingForRun that settles on a reading build the
    // keys.
    mBuilt = 0;
    mBuiltCollator = nullptr;
}

// The vector is kept by pointer, not copied: it must outlive its use here, and a change to it
// calls for another Reset.
void ValueLookupSet::Reset(std::vector<smart_ptr<I_ENode>> const* cells) {
    mFromRun = false;
    mRun.Clear();
    mPrototype = nullptr;
    Forget();
    mCells = cells;
    std::uint32_t type = 0, valueType = 0;
    for (auto const& cell : *cells) {
        if (!cell) {
            mHasNull = true;
            continue;
        }
        std::uint32_t const t = cell->get_ResultType(), v = cell->get_ResultValueType();
        // The first cell that is not NULL stands for all in choosing the reading; one cell of
        // another type clears mOneType, and the set then serves no lookup.
        if (!mSample) {
            mSample = cell.get();
            type = t;
            valueType = v;
        } else if (t != type || v != valueType) {
            mOneType = false;
        }
    }
}

void ValueLookupSet::Reset(ColumnRun run, smart_ptr<I_Value const> prototype) {
    mRun = std::move(run);
    mPrototype = std::move(prototype);
    mFromRun = mPrototype != nullptr;
    // One column: its cells are of its one type.
    Forget();
    // Only the first cell with a value becomes a node, as the sample. The walk still goes to the
    // end, since a NULL may come in any cell.
    for (std::size_t k = 0; k < mRun.size() && mFromRun; ++k) {
        if (mRun.nulls[k]) mHasNull = true;
        else if (!mOwnSample) mOwnSample = CellNode(mRun, k, *mPrototype);
    }
    mSample = mOwnSample.get();
}

// Nodes for a run's cells are made only when first asked for. Setting mCells marks them as made,
// and from then on Build reads these nodes instead of the raw bytes.
std::vector<smart_ptr<I_ENode>> const& ValueLookupSet::Cells() {
    if (mFromRun && !mCells) {
        mOwnCells.reserve(mRun.size());
        for (std::size_t k = 0; k < mRun.size(); ++k)
            mOwnCells.push_back(mRun.nulls[k] ? nullptr : CellNode(mRun, k, *mPrototype));
        mCells = &mOwnCells;
    }
    static std::vector<smart_ptr<I_ENode>> const kNone;
    return mCells ? *mCells : kNone;
}

// A NULL tested value compares with nothing: over any row, unknown.
ValueLookupSet::Answer ValueLookupSet::Find(I_ENode* tested, RecID id, I_Collator* collator) {
    Answer whole = Answer::kNotServed;
    std::uint32_t const reading = ReadingForRun(tested, collator, whole);
    // Reading 0 means the answer in `whole` already holds for any record, so the tested value is
    // not read.
    if (reading == 0) return whole;
    std::size_t at = 0;
    return AnswerAt(Locate(reading, tested, id, collator, at));
}

ValueLookupSet::Answer ValueLookupSet::AnswerAt(Place place) const {
    switch (place) {
        case Place::kAt: return Answer::kFound;
        case Place::kAbsent: return get_AbsentAnswer();
        // A value without a key, NULL or NaN, comes here.
        default: return Answer::kUnknown;
    }
}

// Returns the reading with its keys built, or 0 with `whole` set: kNotServed tells the caller to
// compare the cells one by one, another answer holds for each record.
std::uint32_t ValueLookupSet::ReadingForRun(I_ENode* tested, I_Collator* collator, Answer& whole) {
    whole = Answer::kNotServed;
    if (!Held() || !mOneType || !tested) return 0;
    // As Find: no cell answers missing, NULL cells alone unknown, whatever the value.
    if (CellCount() == 0) {
        whole = Answer::kMissing;
        return 0;
    }
    // There are cells but none has a value, so all of them are NULL.
    if (!mSample) {
        whole = Answer::kUnknown;
        return 0;
    }
    std::uint32_t const reading = mReading.Of(tested, mSample);
    // A reading that orders nothing compares the value with no cell.
    if (!Orders(reading)) {
        // A variant is left to the comparisons one by one: it equals no
        // cell, and is unknown where it is NULL.
        bool const variant =
            tested->get_ResultType() == I_ENode::kVariant || mSample->get_ResultType() == I_ENode::kVariant;
        // Reading 8 (kReadEnum) and variants keep kNotServed; a reading that compares with no cell
        // leaves the answer unknown.
        if (reading != 8 && !variant) whole = Answer::kUnknown;
        return 0;
    }
    // The collator counts as well as the reading, because it decides both the order of text keys
    // and which of them are equal. Calls that repeat the same pair reuse the keys.
    if (reading != mBuilt || collator != mBuiltCollator) Build(reading, collator);
    return reading;
}

void ValueLookupSet::HoldIntegers(long long const* keys, std::size_t n, unsigned char* found) const {
    mIntegerKeys.Holds(keys, n, found);
}

bool ValueLookupSet::HoldsReal(double key) const {
    std::size_t at = 0;
    return Position(mReals, key, std::less<double>(), at) == Place::kAt;
}

bool ValueLookupSet::HoldsExact(ExactNumber const& key) const {
    std::size_t at = 0;
    return Position(mExact, key, ExactLess, at) == Place::kAt;
}

// Searches by hand so that raw units can be compared without making a String first. With keys a,
// c, f and the text c, the search ends at low = 1, and c is not below that key, so it is held.
bool ValueLookupSet::HoldsText(char16_t const* units, int length) const {
    // The first key not below the text, then whether the text is below it.
    I_Collator* const collator = mBuiltCollator;
    std::size_t low = 0, high = mTexts.size();
    while (low < high) {
        std::size_t const mid = low + (high - low) / 2;
        String const& key = mTexts[mid];
        if (zu_strcoll(key.c_str(), key.length(), units, length, collator) < 0) low = mid + 1;
        else high = mid;
    }
    return low < mTexts.size() &&
           zu_strcoll(units, length, mTexts[low].c_str(), mTexts[low].length(), collator) >= 0;
}

std::uint32_t ValueLookupSet::ReadingFor(I_ENode* tested, I_Collator* collator) {
    Answer whole;
    return ReadingForRun(tested, collator, whole);
}

ValueLookupSet::Place ValueLookupSet::Where(I_ENode* tested, RecID id, I_Collator* collator, std::size_t& at) {
    if (!Held() || !mOneType || !tested) return Place::kNotServed;
    // No cell with a key: nothing to be equal to.
    if (!mSample) return Place::kAbsent;
    std::uint32_t const reading = ReadingFor(tested, collator);
    if (reading == 0) return Place::kNotServed;
    return Locate(reading, tested, id, collator, at);
}

// Gives the place of cell i (from 0) among the distinct keys, so equal cells share one: cells 7,
// 3, 7 have the keys 3, 7 and the positions 1, 0, 1. A NULL cell, a cell without a key, an index
// past the end or a set not yet built gives kNoPosition.
std::size_t ValueLookupSet::CellPosition(std::size_t i) {
    if (mFromRun) Cells();
    if (!mCells || i >= mCells->size() || mBuilt == 0) return kNoPosition;
    I_ENode* const cell = (*mCells)[i].get();
    std::size_t at = 0;
    if (!cell || Locate(mBuilt, cell, 0, mBuiltCollator, at) != Place::kAt) return kNoPosition;
    return at;
}

// The value of `node` read as the keys were, and where it falls among them.
ValueLookupSet::Place ValueLookupSet::Locate(std::uint32_t reading, I_ENode* node, RecID id,
                                                 I_Collator* collator, std::size_t& at) {
    switch (reading) {
        case kReadExact: {
            ExactNumber const key = exact_val(node, id);
            // In each branch the NULL flag is asked for only after the value has been read, as it
            // belongs to that read.
            if (node->is_null()) return Place::kNoKey;
            if (key.kind == ExactNumber::kReal && key.get_Real() != key.get_Real()) return Place::kNoKey;
            return Position(mExact, key, ExactLess, at);
        }
        case 1: {
            long long const key = node->llong_val(id);
            if (node->is_null()) return Place::kNoKey;
            return LocateInteger(key, at);
        }
        case 2:
        case 9: {
            double const key = node->double_val(id);
            // NaN is turned away before the search: it is neither below nor above any key, so the
            // search would take the first key for its equal.
            if (node->is_null() || key != key) return Place::kNoKey;
            return Position(mReals, key, std::less<double>(), at);
        }
        case 3: {
            std::unique_ptr<String> key = node->str_val(id, -1);
            if (!key || node->is_null()) return Place::kNoKey;
            return Position(
                mTexts, *key, [collator](String const& a, String const& b) { return zu_strcoll(a, b, collator) < 0; },
                at);
        }
        case 4: {
            long long const key = datetime_val(node, id);
            if (node->is_null()) return Place::kNoKey;
            // Dates share the integer keys with reading 1. The two cannot mix, as Build clears the
            // keys and fills them for one reading at a time.
            return LocateInteger(key, at);
        }
        default: {
            std::string key;
            if (!ReadNodeBytes(*node, id, key)) return Place::kNoKey;
            return Position(
                mBytes, key, [](std::string const& a, std::string const& b) { return CompareBytes(a, b) < 0; }, at);
        }
    }
}

ValueLookupSet::Place ValueLookupSet::LocateInteger(long long key, std::size_t& at) const {
    return mIntegerKeys.Find(key, at) ? Place::kAt : Place::kAbsent;
}

// Reads every cell in the given reading, then sorts the keys of that type and drops repeats.
// Locate must read a value in the same way as the matching branch here, or equal values would miss
// each other.
void ValueLookupSet::Build(std::uint32_t reading, I_Collator* collator) {
    // Positions count among the keys of one build, so a new build gets a new number.
    ++mGeneration;
    mBuilt = reading;
    mBuiltCollator = collator;
    mUnordered = false;
    mExact.clear();
    mIntegers.clear();
    mReals.clear();
    mTexts.clear();
    mBytes.clear();
    // When the keys came straight from the bytes, mOwnCells is still empty and the loop below adds
    // nothing. Otherwise KeysFromRun has left no keys behind, and Cells makes the nodes to read.
    bool const fromBytes = mFromRun && !mCells && KeysFromRun(reading);
    std::vector<smart_ptr<I_ENode>> const& cells = fromBytes ? mOwnCells : Cells();
    for (auto const& cell : cells) {
        // NULL cells were already noted in mHasNull by Reset.
        if (!cell) continue;
        I_ENode* const node = cell.get();
        switch (reading) {
            case kReadExact: {
                ExactNumber const key = exact_val(node, 0);
                // A cell that reads as NULL or NaN can have no place in the order. It is left out
                // of the keys and remembered in mUnordered, since a comparison with it settles
                // nothing.
                if (node->is_null() || (key.kind == ExactNumber::kReal && key.get_Real() != key.get_Real()))
                    mUnordered = true;
                else
                    mExact.push_back(key);
                break;
            }
            case 1: {
                long long const key = node->llong_val(0);
                if (node->is_null()) mUnordered = true;
                else mIntegers.push_back(key);
                break;
            }
            case 2:
            case 9: {
                double const key = node->double_val(0);
                if (node->is_null() || key != key) mUnordered = true;
                else mReals.push_back(key);
                break;
            }
            case 3: {
                std::unique_ptr<String> key = node->str_val(0, -1);
                if (!key || node->is_null()) mUnordered = true;
                else mTexts.push_back(*key);
                break;
            }
            case 4: {
                long long const key = datetime_val(node, 0);
                if (node->is_null()) mUnordered = true;
                else mIntegers.push_back(key);
                break;
            }
            default: {
                std::string key;
                if (!ReadNodeBytes(*node, 0, key)) mUnordered = true;
                else mBytes.push_back(std::move(key));
                break;
            }
        }
    }
    auto exactSame = [](ExactNumber a, ExactNumber b) { return CompareExact(a, b) == kCmpEqual; };
    SortKeys(mExact, ExactLess, exactSame);
    IntegerPositions::SortDistinct(mIntegers);
    mIntegerKeys.Assign(std::move(mIntegers));
    // The vector was moved from, so it is emptied to a known state before it is filled again.
    mIntegers.clear();
    SortKeys(mReals, std::less<double>(), std::equal_to<double>());
    // Equality is the collator's too: texts it holds equal become one key, even when their units
    // differ.
    SortKeys(
        mTexts, [collator](String const& a, String const& b) { return zu_strcoll(a, b, collator) < 0; },
        [collator](String const& a, String const& b) { return zu_strcoll(a, b, collator) == 0; });
    SortKeys(
        mBytes, [](std::string const& a, std::string const& b) { return CompareBytes(a, b) < 0; },
        [](std::string const& a, std::string const& b) { return a == b; });
}

// Fills the keys from the run's bytes without making a node for each cell. False means the nodes
// must be read instead, and the key vectors must then be empty, or the cells read so far would be
// added twice.
bool ValueLookupSet::KeysFromRun(std::uint32_t reading) {
    std::uint32_t const type = mPrototype->get_Type();
    std::size_t const n = mRun.size();
    switch (reading) {
        case kReadInt: {
            mIntegers.reserve(n);
            for (std::size_t k = 0; k < n; ++k) {
                if (mRun.nulls[k]) continue;
                long long key = 0;
                if (!IntegerCell(type, mRun.Cell(k), mRun.Length(k), key)) {
                    mIntegers.clear();
                    return false;
                }
                mIntegers.push_back(key);
            }
            return true;
        }
        case kReadDouble:
        case 9: {
            // Other column types, such as an integer column read as doubles, need the conversion
            // their nodes do.
            if (type != kTypeDouble) return false;
            mReals.reserve(n);
            for (std::size_t k = 0; k < n; ++k) {
                if (mRun.nulls[k]) continue;
                if (mRun.Length(k) != sizeof(double)) {
                    mReals.clear();
                    // A NaN in an earlier cell may have set this; the pass over the nodes will
                    // find it again.
                    mUnordered = false;
                    return false;
                }
                double const key = Kept<double>(mRun.Cell(k));
                if (key != key) mUnordered = true;
                else mReals.push_back(key);
            }
            return true;
        }
        case kReadText: {
            if (type != kTypeVarChar && type != kTypeString) return false;
            mTexts.reserve(n);
            std::u16string units;
            for (std::size_t k = 0; k < n; ++k) {
                if (mRun.nulls[k]) continue;
                // Length counts bytes, so a cell of 10 bytes holds 5 units. The one buffer is
                // reused from cell to cell.
                units.resize(mRun.Length(k) / sizeof(char16_t));
                // An empty text may have no cell bytes at all.
                if (!units.empty()) std::memcpy(units.data(), mRun.Cell(k), units.size() * sizeof(char16_t));
                mTexts.emplace_back(std::u16string_view(units));
            }
            return true;
        }
        // Exact numbers, date-times and byte strings are read through the nodes.
        default: return false;
    }
}

}  // namespace orx
