// JoinValueKeys: the joined table's records of a step with no link filed
// by each key of values the step has (its ON's equality of values, or
// each term's of a disjunction of such equalities: a.k = b.k OR a.s =
// b.s), so that a row so far meets the records one of the keys pairs it
// with, each record once, where it would otherwise meet every record. The
// ON still judges each pair the keys make. Keys by a value over the joined
// table alone are kept for the step's next run (JoinPair::mKeptKeys).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "planner/joins/join_description.h"
#include "planner/joins/join_expression_keys.h"
#include "planner/joins/join_row_value.h"
#include "tables/table_hooks.h"

namespace orx {

class JoinValueKeys {
public:
    // Builds every key of the pair over the records `right` of `joined`;
    // columnOf answers the column of an earlier table in the rows met (0:
    // none). False where the pair has no key, a key's earlier table is
    // not among the rows or a key gives its texts no keys: the caller then
    // pairs every record.
    bool Build(JoinPair const& pair, TableOrAlias const* joined, Set const& right,
               std::function<std::uint32_t(TableOrAlias const*)> const& columnOf);

    // Calls write(r) for each record r of the joined table a key pairs the
    // row with, once; recordAt(column) gives the row's record in a column
    // columnOf answered (0 where an outer step left it missing).
    template <class RecordAt, class Write>
    void ForEachPartner(RecordAt&& recordAt, Write&& write) {
        if (mKeys.size() == 1) {
            if (std::vector<RecID> const* partners = PartnersOf(mKeys.front(), recordAt))
                for (RecID r : *partners) write(r);
            return;
        }
        mMet.clear();
        for (Keyed& key : mKeys)
            if (std::vector<RecID> const* partners = PartnersOf(key, recordAt))
                mMet.insert(mMet.end(), partners->begin(), partners->end());
        std::sort(mMet.begin(), mMet.end());
        mMet.erase(std::unique(mMet.begin(), mMet.end()), mMet.end());
        for (RecID r : mMet) write(r);
    }

    // For a caller that meets the rows so far by one earlier record each,
    // those of `records`: each key's earlier value over one table is
    // computed a run of records at a time where the run covers it
    // (MakeExpressionRun), what it reads of the enclosing record read once
    // for the whole walk; the records a run leaves are computed one at a
    // time as before. Build computes the joined side's values so too.
    void ComputeEarlierInRuns(Set const& records);
    // How many walks in the process took such a run for a key (either side).
    static std::uint64_t get_EarlierRunsMade();

    // Whether the pairs are made by one key whose values are their keys
    // themselves (JoinExpressionKeys::ExactKeys): each pair then holds the
    // equality.
    bool get_Exact() const { return mKeys.size() == 1 && mKeys.front().keys->ExactKeys(); }
    // After a build: tells the step's statement that its pairs hold the
    // equality that keyed them, where it asks.
    void NoteExact(JoinPair const& pair) const {
        if (pair.mMetByExactKeys && get_Exact()) *pair.mMetByExactKeys = true;
    }

private:
    struct Keyed {
        // Shared with the step's kept keys (JoinKeysKept) where they are kept.
        std::shared_ptr<JoinExpressionKeys> keys;
        I_ENode* earlierKey = nullptr;
        std::uint32_t column = 0;
        // An earlier key over several tables of the rows, computed once a row.
        std::unique_ptr<JoinRowValue> earlierValue;
        std::vector<RecID> const* overMissing = nullptr;
        // The earlier key's values a run at a time (ComputeEarlierInRuns),
        // over its copy whose enclosing values are constants.
        smart_ptr<I_ENode> earlierCopy;
        std::unique_ptr<ValueRun> earlierRun;
        bool earlierReal = false;
    };
    template <class RecordAt>
    static std::vector<RecID> const* PartnersOf(Keyed& key, RecordAt& recordAt) {
        if (key.earlierValue) {
            key.earlierValue->Bind([&](std::size_t column) { return recordAt(static_cast<std::uint32_t>(column)); });
            return key.keys->Find(*key.earlierKey, 0);
        }
        RecID const l = recordAt(key.column);
        // A record an outer step left missing reads NULL in the ON: a key
        // that is NULL then meets nothing; one that is not (COALESCE(x.v,
        // 0)) meets the records its value over NULLs keys.
        if (l == 0) return key.overMissing;
        if (key.earlierRun) {
            std::uint64_t bits = 0;
            int const got = key.earlierRun->ReadBits(l, bits);
            if (got == 1) return nullptr;  // NULL meets nothing
            if (got == 0) return key.keys->FindKey(key.keys->KeyOfRunNumber(bits, key.earlierReal));
        }
        return key.keys->Find(*key.earlierKey, l);
    }

    std::vector<Keyed> mKeys;
    std::vector<RecID> mMet;
};

}  // namespace orx
