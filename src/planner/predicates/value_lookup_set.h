// ValueLookupSet: values that stay for a run (an uncorrelated subquery's
// column, the constant items of an IN list), kept sorted in the reading
// their comparison with a tested value takes, so that x IN (...) and
// x NOT IN (...) (= ANY, <> ALL) look x up in logarithmic time, or in one
// step for integer keys, rather than comparing it with every value.
//
// The answer is the one the pair-by-pair loop gives: the keys are read
// from the cells by the same reading (exact numbers, integers, reals,
// texts by the collator, date-times, bytes) that CompareInSharedType
// chooses for the tested value beside a cell, and a cell the reading
// cannot order (NULL, a NaN) only makes a missing value unknown. A tested
// value whose reading orders nothing is compared with no cell: unknown
// over any row. Cells that are not all of one result type are not served;
// the caller compares them one by one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "planner/predicates/enode_pred_cmp_op.h"
#include "tables/column_run.h"
#include "zshared/containers/integer_positions.h"
#include "zshared/values/i_value.h"
#include "zshared/strings/string.h"

namespace orx {

class I_Collator;
class I_ENode;

class ValueLookupSet {
public:
    enum class Answer : std::uint8_t {
        kFound,      // a cell equals the tested value
        kMissing,    // no cell equals it, and every cell was compared
        kUnknown,    // no cell equals it, but a cell (or the value) is NULL or unordered
        kNotServed,  // compare row by row
    };

    // The cells of the column, a NULL as none; kept by reference until
    // the next Reset.
    void Reset(std::vector<smart_ptr<I_ENode>> const* cells);
    // The cells as one column's run of bytes (a cursor's ReadRun), kept by
    // the set: integers, reals and texts give their keys straight from the
    // bytes; other readings take the cells as constants, made once from
    // copies of `prototype`, a value of the column's type.
    void Reset(ColumnRun run, smart_ptr<I_Value const> prototype);
    // The cells as constants, a NULL as none (made from the run first
    // where they came as one).
    std::vector<smart_ptr<I_ENode>> const& Cells();
    // The tested value is `tested` read for the record.
    Answer Find(I_ENode* tested, RecID id, I_Collator* collator);

    // Where a tested value falls among the distinct keys of the cells, in
    // the reading it takes beside them (the keys built for it first):
    enum class Place : std::uint8_t {
        kAt,         // equal to the key at `at`
        kAbsent,     // equal to no key
        kNoKey,      // NULL, or a value the reading does not order
        kNotServed,  // cells of several types, or a reading that orders nothing
    };
    Place Where(I_ENode* tested, RecID id, I_Collator* collator, std::size_t& at);
    // The position of cell `i`'s key among the keys built last, or
    // kNoPosition for a NULL or a cell the reading does not order.
    static constexpr std::size_t kNoPosition = static_cast<std::size_t>(-1);
    std::size_t CellPosition(std::size_t i);
    // Counts the builds of the keys: positions taken from one build hold
    // while it stays.
    std::uint64_t Generation() const { return mGeneration; }

    // For a caller that reads the tested values itself, a run at a time:
    // the reading values of `tested`'s type take beside the cells, the
    // keys built for it. 0 where the cells alone answer every value
    // (`whole` kMissing: there are none; kUnknown: all NULL) or are not
    // served (`whole` kNotServed: compare row by row).
    std::uint32_t ReadingForRun(I_ENode* tested, I_Collator* collator, Answer& whole);
    // Whether a tested value of that reading, not NULL and ordered (no
    // NaN), equals a key: integers (readings 1 and 4) n at a time into
    // found[0, n), a double (2 and 9), an exact number, a text (3)
    // compared by the collator the keys were built for.
    void HoldIntegers(long long const* keys, std::size_t n, unsigned char* found) const;
    bool HoldsReal(double key) const;
    bool HoldsExact(ExactNumber const& key) const;
    bool HoldsText(char16_t const* units, int length) const;
    // The answer for a value equal to no key: missing, or unknown where
    // a cell is NULL or unordered.
    Answer get_AbsentAnswer() const { return mHasNull || mUnordered ? Answer::kUnknown : Answer::kMissing; }

private:
    // No cells, no keys: what each Reset starts from.
    void Forget();
    void Build(std::uint32_t reading, I_Collator* collator);
    // The keys of the reading read from the run's bytes; false (none
    // taken) where the column's type is not read so in it.
    bool KeysFromRun(std::uint32_t reading);
    // Whether the set holds cells, as nodes or as a run.
    bool Held() const { return mCells || mFromRun; }
    std::size_t CellCount() const { return mCells ? mCells->size() : mRun.size(); }
    // The reading for `tested` beside the cells, the keys built for it; 0
    // when the cells are not served.
    std::uint32_t ReadingFor(I_ENode* tested, I_Collator* collator);
    Place Locate(std::uint32_t reading, I_ENode* node, RecID id, I_Collator* collator, std::size_t& at);
    Place LocateInteger(long long key, std::size_t& at) const;
    // The answer for a tested value at `place`.
    Answer AnswerAt(Place place) const;

    std::vector<smart_ptr<I_ENode>> const* mCells = nullptr;
    // The cells as a run (mCells null until they are made from it).
    bool mFromRun = false;
    ColumnRun mRun;
    smart_ptr<I_Value const> mPrototype;
    std::vector<smart_ptr<I_ENode>> mOwnCells;
    smart_ptr<I_ENode> mOwnSample;
    I_ENode* mSample = nullptr;  // a non-NULL cell
    bool mOneType = false;
    bool mHasNull = false;
    SharedTypeReading mReading;
    // The reading the keys were built for (0: none yet), and its collator.
    std::uint32_t mBuilt = 0;
    I_Collator* mBuiltCollator = nullptr;
    bool mUnordered = false;  // a cell the reading does not order (NaN, no value)
    std::uint64_t mGeneration = 0;
    std::vector<ExactNumber> mExact;
    std::vector<long long> mIntegers;  // read, before they are sorted
    // The integer keys (integers, date-times), each found in one step.
    IntegerPositions mIntegerKeys;
    std::vector<double> mReals;
    std::vector<String> mTexts;
    std::vector<std::string> mBytes;
};

}  // namespace orx
