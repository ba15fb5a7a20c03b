/*
 * Answers whether a tested value is among the cells of a subquery's single column by binary search
 * over sorted keys. Reset notes NULL cells, a sample cell and whether the cells share one type;
 * Find settles the cases that need no key and hands the rest to Look. Look chooses a reading for
 * the tested value and the sample, has Build extract and sort the cells' keys when the reading or
 * collator changed, and searches the matching list. Build and Look must read and order keys alike,
 * or the search misses equal values.
 */
#include "sql/query/subquery_value_set.h"

#include <algorithm>

#include "expressions/i_enode.h"
#include "expressions/node_bytes.h"
#include "planner/predicates/enode_pred_typed.h"
#include "zshared/strings/string_routines.h"

namespace orx::zsql {

namespace {

// The readings whose keys order as CompareInSharedType orders the pair.
bool Orders(std::uint32_t reading) {
    // A reading added here needs its own case in Look and Build as well, since their default
    // branches read the value as bytes.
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
    std::sort(keys.begin(), keys.end(), less);
    // unique drops only neighbouring repeats, so it relies on the sort above and on `same`
    // agreeing with `less`.
    keys.erase(std::unique(keys.begin(), keys.end(), same), keys.end());
}

// lower_bound stops at the first key not below the one sought, which equals it unless the sought
// key is below it. In {2, 5, 9}, 5 stops at 5 and holds; 6 stops at 9 and does not.
template <class T, class Less>
bool Holds(std::vector<T> const& keys, T const& key, Less less) {
    auto it = std::lower_bound(keys.begin(), keys.end(), key, less);
    return it != keys.end() && !less(key, *it);
}

}  // namespace

// Keeps the pointer to the cells and a bare pointer to the first one that is not NULL, so the
// caller's vector must outlive the lookups.
void SubqueryValueSet::Reset(std::vector<smart_ptr<I_ENode>> const* cells) {
    mCells = cells;
    mSample = nullptr;
    mHasNull = false;
    mOneType = true;
    mBuilt = 0;
    mBuiltCollator = nullptr;
    std::uint32_t type = 0, valueType = 0;
    for (auto const& cell : *cells) {
        if (!cell) {
            mHasNull = true;
            continue;
        }
        std::uint32_t const t = cell->get_ResultType(), v = cell->get_ResultValueType();
        if (!mSample) {
            mSample = cell.get();
            type = t;
            valueType = v;
        } else if (t != type || v != valueType) {
            // One reading is chosen from the sample for all cells, so mixed types make Find answer
            // kNotServed; NULL cells do not count as another type.
            mOneType = false;
        }
    }
}

SubqueryValueSet::Answer SubqueryValueSet::Find(I_ENode* tested, RecID id, I_Collator* collator) {
    if (!mCells || !mOneType || !tested) return Answer::kNotServed;
    // Comes before any look at the tested value: over no rows even a NULL is missing, not unknown.
    if (mCells->empty()) return Answer::kMissing;
    // Every cell NULL: whatever the value, unknown.
    if (!mSample) return Answer::kUnknown;
    return Look(tested, id, collator);
}

// A NULL tested value compares with nothing: over any row, unknown.
SubqueryValueSet::Answer SubqueryValueSet::Look(I_ENode* tested, RecID id, I_Collator* collator) {
    std::uint32_t const reading = mReading.Of(tested, mSample);
    // A reading that orders nothing compares the value with no cell.
    if (!Orders(reading)) return reading == 8 ? Answer::kNotServed : Answer::kUnknown;
    // Only one reading's keys are kept, so tested values that alternate between readings or
    // collators sort the cells again at each change.
    if (reading != mBuilt || collator != mBuiltCollator) Build(reading, collator);
    // Read after Build, which sets mUnordered. Over {1, NULL}, 1 is found but 2 is unknown, as the
    // NULL might equal it.
    Answer const missing = mHasNull || mUnordered ? Answer::kUnknown : Answer::kMissing;
    auto found = [&](bool holds) { return holds ? Answer::kFound : missing; };
    switch (reading) {
        case kReadExact: {
            ExactNumber const key = exact_val(tested, id);
            // is_null takes no record id, so it is asked after the value has been read for `id`;
            // the other branches keep this order.
            if (tested->is_null()) return Answer::kUnknown;
            if (key.kind == ExactNumber::kReal && key.get_Real() != key.get_Real()) return Answer::kUnknown;
            return found(Holds(mExact, key, [](ExactNumber a, ExactNumber b) { return CompareExact(a, b) == kCmpLess; }));
        }
        case 1: {
            long long const key = tested->llong_val(id);
            if (tested->is_null()) return Answer::kUnknown;
            return found(std::binary_search(mIntegers.begin(), mIntegers.end(), key));
        }
        case 2:
        case 9: {
            double const key = tested->double_val(id);
            // `key != key` holds for a NaN alone, which has no place in the order.
            if (tested->is_null() || key != key) return Answer::kUnknown;
            return found(std::binary_search(mReals.begin(), mReals.end(), key));
        }
        case 3: {
            std::unique_ptr<String> key = tested->str_val(id, -1);
            if (!key || tested->is_null()) return Answer::kUnknown;
            // The comparison is the one Build sorted mTexts by, under the same collator; a text
            // the collator finds equal counts as found even if its characters differ.
            return found(Holds(mTexts, *key, [collator](String const& a, String const& b) {
                return zu_strcoll(a, b, collator) < 0;
            }));
        }
        case 4: {
            long long const key = datetime_val(tested, id);
            if (tested->is_null()) return Answer::kUnknown;
            // Shares mIntegers with reading 1, which works because Build empties every list and
            // fills it for one reading at a time.
            return found(std::binary_search(mIntegers.begin(), mIntegers.end(), key));
        }
        // Only kReadBytes gets here, as Orders turned away the readings without a case.
        default: {
            std::string key;
            if (!ReadNodeBytes(*tested, id, key)) return Answer::kUnknown;
            return found(Holds(mBytes, key, [](std::string const& a, std::string const& b) {
                return CompareBytes(a, b) < 0;
            }));
        }
    }
}

void SubqueryValueSet::Build(std::uint32_t reading, I_Collator* collator) {
    mBuilt = reading;
    mBuiltCollator = collator;
    mUnordered = false;
    mExact.clear();
    mIntegers.clear();
    mReals.clear();
    mTexts.clear();
    mBytes.clear();
    for (auto const& cell : *mCells) {
        // Reset has already recorded NULL cells in mHasNull; mUnordered is for cells that turn out
        // to have no usable key once read.
        if (!cell) continue;
        I_ENode* const node = cell.get();
        switch (reading) {
            case kReadExact: {
                ExactNumber const key = exact_val(node, 0);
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
                // A NaN is neither below nor above any number, which would break the strict
                // ordering std::sort requires, so it is kept out and only marks the set.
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
    auto exactLess = [](ExactNumber a, ExactNumber b) { return CompareExact(a, b) == kCmpLess; };
    auto exactSame = [](ExactNumber a, ExactNumber b) { return CompareExact(a, b) == kCmpEqual; };
    // All five lists are sorted whatever the reading; those it did not fill are empty.
    SortKeys(mExact, exactLess, exactSame);
    SortKeys(mIntegers, std::less<long long>(), std::equal_to<long long>());
    SortKeys(mReals, std::less<double>(), std::equal_to<double>());
    SortKeys(
        mTexts, [collator](String const& a, String const& b) { return zu_strcoll(a, b, collator) < 0; },
        [collator](String const& a, String const& b) { return zu_strcoll(a, b, collator) == 0; });
    SortKeys(
        mBytes, [](std::string const& a, std::string const& b) { return CompareBytes(a, b) < 0; },
        [](std::string const& a, std::string const& b) { return a == b; });
}

}  // namespace orx::zsql
