/*
 * Finds the records of one side of a join that agree with a given record on several equalities at
 * once. Build turns each filed record into a row of 64-bit keys and chains it into an
 * open-addressed table; Find computes the same keys from the other side and walks one chain. Until
 * Build has returned true, Find gives nothing.
 */
#include "planner/joins/join_compound_keys.h"

#include <algorithm>
#include <bit>

#include "planner/joins/join_explain_step.h"

namespace orx {

JoinCompoundKeys::JoinCompoundKeys(std::vector<Equality> equalities) : mEqualities(std::move(equalities)) {
    mReadings.reserve(mEqualities.size());
    for (Equality const& e : mEqualities) {
        mReadings.emplace_back(e.reading, e.collator, e.from.get(), e.filed.get());
        mExact = mExact && mReadings.back().ExactKeys();
    }
    mProbe.resize(mEqualities.size());
}

std::uint64_t JoinCompoundKeys::Mix(std::uint64_t const* keys, std::size_t count) {
    // splitmix64's finaliser over each key in turn: integer keys in a run
    // spread over the slots.
    std::uint64_t h = 0x9E3779B97F4A7C15ull;
    for (std::size_t i = 0; i < count; ++i) {
        h ^= keys[i] + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
        h = (h ^ (h >> 30)) * 0xBF58476D1CE4E5B9ull;
        h = (h ^ (h >> 27)) * 0x94D049BB133111EBull;
        h ^= h >> 31;
    }
    return h;
}

bool JoinCompoundKeys::KeysOf(bool filed, RecID record, std::uint64_t* out) {
    for (std::size_t i = 0; i < mEqualities.size(); ++i) {
        I_ENode& value = filed ? *mEqualities[i].filed : *mEqualities[i].from;
        // The first NULL ends the row, so the rest of `out` keeps whatever it held and must not be
        // read after false.
        if (!mReadings[i].KeyOf(value, record, out[i])) return false;
    }
    return true;
}

bool JoinCompoundKeys::Build(Set const& records) {
    mSlots.clear();
    mRecords.clear();
    mNext.clear();
    mLast.clear();
    mKeys.clear();
    if (mEqualities.empty()) return false;
    for (JoinExpressionKeys const& reading : mReadings)
        if (!reading.KeysReadable()) return false;
    std::size_t const count = mEqualities.size();
    std::size_t const n = records.get_Count();
    // At least two slots per counted record, rounded up to a power of two so that a mask can wrap
    // the probe: 10 records give 32 slots and mask 31. An empty slot is what ends a failed search.
    mSlots.assign(std::bit_ceil(std::max<std::size_t>(2 * n, 16)), Slot{});
    std::size_t const mask = mSlots.size() - 1;
    mRecords.reserve(n);
    mNext.reserve(n);
    mLast.reserve(n);
    mKeys.resize(n * count);
    ForEachInSet(records, [&](RecID r) {
        std::uint32_t const entry = static_cast<std::uint32_t>(mRecords.size());
        if (static_cast<std::size_t>(entry + 1) * count > mKeys.size()) mKeys.resize((entry + 1) * count);
        std::uint64_t* keys = mKeys.data() + static_cast<std::size_t>(entry) * count;
        // A record with a NULL key is not pushed, so the next record takes the same entry number
        // and overwrites these keys.
        if (!KeysOf(true, r, keys)) return;
        std::uint64_t const mix = Mix(keys, count);
        std::uint32_t const tag = static_cast<std::uint32_t>(mix >> 32);
        mRecords.push_back(r);
        mNext.push_back(kNone);
        mLast.push_back(entry);
        for (std::size_t at = mix & mask;; at = (at + 1) & mask) {
            Slot& slot = mSlots[at];
            if (slot.first == kNone) {
                slot = {tag, entry};
                break;
            }
            if (slot.tag == tag) {
                // Appending at the tail kept under the chain's first entry preserves Build's
                // order: entries 0, 3 and 7 in one chain leave mNext[0] = 3, mNext[3] = 7 and
                // mLast[0] = 7.
                mNext[mLast[slot.first]] = entry;
                mLast[slot.first] = entry;
                break;
            }
        }
    });
    return true;
}

std::vector<RecID> const& JoinCompoundKeys::Find(RecID record) {
    mFound.clear();
    if (mSlots.empty() || !KeysOf(false, record, mProbe.data())) return mFound;
    std::size_t const count = mEqualities.size();
    std::uint64_t const mix = Mix(mProbe.data(), count);
    std::uint32_t const tag = static_cast<std::uint32_t>(mix >> 32);
    std::size_t const mask = mSlots.size() - 1;
    for (std::size_t at = mix & mask;; at = (at + 1) & mask) {
        Slot const& slot = mSlots[at];
        if (slot.first == kNone) return mFound;
        if (slot.tag != tag) continue;
        for (std::uint32_t e = slot.first; e != kNone; e = mNext[e])
            if (std::equal(mProbe.begin(), mProbe.end(), mKeys.begin() + static_cast<std::ptrdiff_t>(e * count)))
                mFound.push_back(mRecords[e]);
        // Build fills slots and empties none, so equal keys all stopped at this first slot with
        // their tag; no later slot holds more.
        return mFound;
    }
}

}  // namespace orx
