// JoinCompoundKeys: the records of one side of a match by the values of
// several equalities at once (m.k = s.k AND m.g = s.g), each value read as
// JoinExpressionKeys reads its equality: a record's candidates are the
// records that share its key on every equality, not only on the first.
//
// The keys of a record are kept beside it, so the candidates found are
// those whose keys are all equal (no mix of hashes makes two records
// meet). Where every key is the value itself (Exact: integers, date-times,
// enumerations), the candidates are exactly the records the equalities
// hold for, and need no judging. NULL, or an equality whose kinds never
// compare, meets nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "planner/joins/join_expression_keys.h"

namespace orx {

class I_Collator;

class JoinCompoundKeys {
public:
    // One equality: the value over the side looked up from, the one over
    // the side filed, how the equality reads them, its collator.
    struct Equality {
        smart_ptr<I_ENode> from, filed;
        std::uint32_t reading = 0;
        I_Collator* collator = nullptr;
    };

    explicit JoinCompoundKeys(std::vector<Equality> equalities);

    // Files each record of `records` by the filed values; false where a
    // text's collator gives no key (the caller then judges every pair).
    bool Build(Set const& records);
    // The filed records, in the order Build met them, whose keys are those
    // of the values looked up from at `record`; empty for none. The vector
    // is the object's own, good until the next Find.
    std::vector<RecID> const& Find(RecID record);
    bool Exact() const { return mExact; }

private:
    // The keys of the values of one side at `record` into `out`; false
    // where one is NULL.
    bool KeysOf(bool filed, RecID record, std::uint64_t* out);
    static std::uint64_t Mix(std::uint64_t const* keys, std::size_t count);

    std::vector<Equality> mEqualities;
    std::vector<JoinExpressionKeys> mReadings;
    bool mExact = true;
    // An open table of chains: each slot the high half of one mix of keys
    // and the first entry of its chain (kNone: empty), 8 bytes, so that
    // more of the table stays in the cache; each entry its record, the
    // next entry of its chain and its keys at entry * count in mKeys.
    // Entries whose mixes share a slot and its half share a chain: the
    // keys compared tell them apart.
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;
    struct Slot {
        std::uint32_t tag = 0;
        std::uint32_t first = kNone;
    };
    std::vector<Slot> mSlots;
    std::vector<std::uint32_t> mLast;  // the last entry of the chain an entry begins
    std::vector<RecID> mRecords;
    std::vector<std::uint32_t> mNext;
    std::vector<std::uint64_t> mKeys;
    std::vector<std::uint64_t> mProbe;
    std::vector<RecID> mFound;
};

}  // namespace orx
