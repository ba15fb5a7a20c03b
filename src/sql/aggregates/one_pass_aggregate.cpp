#include "sql/aggregates/one_pass_aggregate.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

#include "expressions/field_nodes/field_cell_run.h"
#include "zshared/containers/array_set.h"
#include "zshared/values/field_types.h"

namespace orx::zsql {

namespace {

constexpr std::size_t kBlock = FieldCellRun::kChunk;
constexpr std::uint32_t kNoGroup = ~0u;

// Whether the run holds plain cells of the number of the field's type.
bool HoldsNumbers(FieldCellRun& run, std::uint32_t type) {
    return !run.get_HoldsTexts() &&
           VisitNumberCell(type, [&run](auto cell) { return run.get_Width() == sizeof cell; });
}

// Whether ids[0, count) are count records one after another.
bool FollowOneAnother(RecID const* ids, std::size_t count) {
    RecID const first = ids[0];
    bool follow = true;
    for (std::size_t k = 1; k < count; ++k) follow &= ids[k] == first + k;
    return follow;
}

// Whether any of the bits [at, at + count) is set (bit i at bit i % 8 of
// byte i / 8).
bool AnyBitIn(unsigned char const* bits, std::size_t at, std::size_t count) {
    std::size_t const end = at + count;
    for (; at < end && at % 8 != 0; ++at)
        if ((bits[at / 8] >> (at % 8)) & 1) return true;
    for (; at + 8 <= end; at += 8)
        if (bits[at / 8] != 0) return true;
    for (; at < end; ++at)
        if ((bits[at / 8] >> (at % 8)) & 1) return true;
    return false;
}

// The numbers of count records of one chunk as T, and their NULL flags (a
// NULL's number T()); answers whether any is NULL. The block is either
// records of one chunk of the run, or the record 0 alone, which is NULL.
// Records that follow one another (`follow`) are taken from the chunk's
// cells whole.
template <class T>
bool ReadBlock(FieldCellRun& run, std::uint32_t type, RecID const* ids, std::size_t count, bool follow, T* xs,
               unsigned char* nulls) {
    if (ids[0] == 0) {
        xs[0] = T();
        nulls[0] = 1;
        return true;
    }
    RecID const first = run.ReachChunk(ids[0]);
    run.CountReads(count);
    if (follow) {
        unsigned char const* bits = nullptr;
        char const* cells = run.HeldChunk(bits);
        std::size_t const at = ids[0] - first;
        VisitNumberCell(type, [&](auto cell) {
            char const* from = cells + at * sizeof cell;
            for (std::size_t k = 0; k < count; ++k) {
                std::memcpy(&cell, from + k * sizeof cell, sizeof cell);
                xs[k] = static_cast<T>(cell);
            }
            return true;
        });
        if (!AnyBitIn(bits, at, count)) {
            std::memset(nulls, 0, count);
            return false;
        }
        for (std::size_t k = 0; k < count; ++k) {
            nulls[k] = (bits[(at + k) / 8] >> ((at + k) % 8)) & 1;
            if (nulls[k]) xs[k] = T();
        }
        return true;
    }
    bool any = false;
    VisitNumberCell(type, [&](auto cell) {
        for (std::size_t k = 0; k < count; ++k) {
            char const* bytes = run.ChunkCell(ids[k]);
            nulls[k] = bytes == nullptr;
            any = any || !bytes;
            xs[k] = T();
            if (bytes) {
                std::memcpy(&cell, bytes, sizeof cell);
                xs[k] = static_cast<T>(cell);
            }
        }
        return true;
    });
    return any;
}

// The group of each key met: a slot per key of a range not much wider
// than the records (as RankOrderedKeys numbers them), looked up with no
// hash; a KeyTable from the first key that spreads them wider.
class KeyGroups {
public:
    explicit KeyGroups(std::size_t records) : mWidest(std::min<std::size_t>(2 * records + 1024, 1u << 28)) {}

    // The group of a key met before whose slot holds it; kNoGroup for
    // others (Find answers those).
    std::uint32_t Met(long long key) const {
        std::uint64_t const at = static_cast<std::uint64_t>(key) - static_cast<std::uint64_t>(mLow);
        return !mWide && at < mSlots.size() ? mSlots[at] : kNoGroup;
    }

    // The group of key: next where it is met the first time.
    std::uint32_t Find(long long key, std::uint32_t next) {
        if (!mWide) {
            std::uint64_t const at = static_cast<std::uint64_t>(key) - static_cast<std::uint64_t>(mLow);
            if (at < mSlots.size() || Widen(key)) {
                std::uint32_t& group = mSlots[static_cast<std::uint64_t>(key) - static_cast<std::uint64_t>(mLow)];
                if (group == kNoGroup) group = next;
                return group;
            }
        }
        return mTable.Find(static_cast<std::uint64_t>(key), next);
    }

    // The groups of the keys met (keys[g] group g's key, nulls[g] whether
    // it is the NULL group) in key order, the NULL group first: read off
    // the slots in their order where they are not much more than the
    // groups, else sorted by key (the keys of a table are distinct).
    std::vector<std::uint32_t> InKeyOrder(std::vector<long long> const& keys,
                                          std::vector<unsigned char> const& nulls) const {
        std::size_t const groups = keys.size();
        std::vector<std::uint32_t> order;
        order.reserve(groups);
        for (std::uint32_t g = 0; g < groups; ++g)
            if (nulls[g]) order.push_back(g);
        if (!mWide && mSlots.size() <= 8 * groups + 1024) {
            for (std::uint32_t const g : mSlots)
                if (g != kNoGroup) order.push_back(g);
            return order;
        }
        std::vector<std::pair<long long, std::uint32_t>> byKey;
        byKey.reserve(groups);
        for (std::uint32_t g = 0; g < groups; ++g)
            if (!nulls[g]) byKey.emplace_back(keys[g], g);
        std::sort(byKey.begin(), byKey.end(),
                  [](auto const& a, auto const& b) { return a.first < b.first; });
        for (auto const& entry : byKey) order.push_back(entry.second);
        return order;
    }

private:
    // Makes the slots reach key, twice as far as they did on that side;
    // false, every key met moved into the table, where that is too wide.
    bool Widen(long long key) {
        __int128 low = mLow, high = mSlots.empty() ? mLow : mLow + static_cast<__int128>(mSlots.size()) - 1;
        __int128 const reach = static_cast<__int128>(mSlots.size());
        if (mSlots.empty())
            low = high = key;
        else if (key < low)
            low = std::min<__int128>(key, low - reach);
        else
            high = std::max<__int128>(key, high + reach);
        low = std::max<__int128>(low, std::numeric_limits<long long>::min());
        high = std::min<__int128>(high, std::numeric_limits<long long>::max());
        if (high - low + 1 > static_cast<__int128>(mWidest)) {
            for (std::size_t at = 0; at < mSlots.size(); ++at)
                if (mSlots[at] != kNoGroup)
                    mTable.Find(static_cast<std::uint64_t>(mLow) + at, mSlots[at]);
            mSlots.clear();
            mWide = true;
            return false;
        }
        std::vector<std::uint32_t> slots(static_cast<std::size_t>(high - low + 1), kNoGroup);
        if (!mSlots.empty())
            std::copy(mSlots.begin(), mSlots.end(), slots.begin() + static_cast<std::ptrdiff_t>(mLow - low));
        mSlots = std::move(slots);
        mLow = static_cast<long long>(low);
        return true;
    }

    std::size_t mWidest;  // the most slots
    bool mWide = false;  // the keys are in mTable
    long long mLow = 0;  // the key of mSlots[0]
    std::vector<std::uint32_t> mSlots;
    KeyTable mTable;
};

bool IsIntegerKind(HashAggregate::Kind kind) {
    return kind == HashAggregate::kSumInteger || kind == HashAggregate::kAvgInteger ||
           kind == HashAggregate::kMinInteger || kind == HashAggregate::kMaxInteger;
}

}  // namespace

void OnePassAggregate::AddGroup() {
    std::size_t const groups = ++mGroups;
    for (std::size_t c = 0; c < mColumns.size(); ++c) {
        Accumulator& a = mAccumulators[c];
        switch (mColumns[c].kind) {
            case HashAggregate::kCountStar:
            case HashAggregate::kCount: a.counts.resize(groups); break;
            case HashAggregate::kSumInteger:
            case HashAggregate::kMinInteger:
            case HashAggregate::kMaxInteger:
                a.integers.resize(groups);
                a.seen.resize(groups);
                break;
            case HashAggregate::kSumReal:
            case HashAggregate::kMinReal:
            case HashAggregate::kMaxReal:
                a.reals.resize(groups);
                a.seen.resize(groups);
                break;
            case HashAggregate::kAvgInteger:
                a.wide.resize(groups);
                a.counts.resize(groups);
                break;
            case HashAggregate::kAvgReal:
                a.reals.resize(groups);
                a.counts.resize(groups);
                break;
        }
    }
}

void OnePassAggregate::Accumulate(std::size_t column, std::uint32_t const* groups, RecID const* ids,
                                  std::size_t count, bool follow) {
    Column const& c = mColumns[column];
    Accumulator& a = mAccumulators[column];
    if (c.kind == HashAggregate::kCountStar) {
        for (std::size_t k = 0; k < count; ++k) ++a.counts[groups[k]];
        return;
    }
    unsigned char nulls[kBlock];
    long long integers[kBlock];
    double values[kBlock];
    bool const anyNull = IsIntegerKind(c.kind) ? ReadBlock(*c.run, c.type, ids, count, follow, integers, nulls)
                                               : ReadBlock(*c.run, c.type, ids, count, follow, values, nulls);
    // Each record's value with a value, in record order.
    auto each = [&](auto const* xs, auto const& step) {
        if (!anyNull) {
            for (std::size_t k = 0; k < count; ++k) step(groups[k], xs[k]);
            return;
        }
        for (std::size_t k = 0; k < count; ++k)
            if (!nulls[k]) step(groups[k], xs[k]);
    };
    bool const max = c.kind == HashAggregate::kMaxInteger || c.kind == HashAggregate::kMaxReal;
    // The accumulators as plain pointers: a store through the byte flags
    // would otherwise have every vector's start read again at each record.
    std::uint32_t* const counts = a.counts.data();
    long long* const sums = a.integers.data();
    double* const reals = a.reals.data();
    __int128* const wide = a.wide.data();
    unsigned char* const seen = a.seen.data();
    switch (c.kind) {
        case HashAggregate::kCountStar: break;
        case HashAggregate::kCount: each(values, [&](std::uint32_t g, double) { ++counts[g]; }); break;
        case HashAggregate::kSumInteger:
            each(integers, [&](std::uint32_t g, long long x) {
                if (__builtin_add_overflow(sums[g], x, &sums[g])) ThrowSumOutOfRange();
                seen[g] = 1;
            });
            break;
        case HashAggregate::kSumReal:
            each(values, [&](std::uint32_t g, double x) {
                reals[g] += x;
                seen[g] = 1;
            });
            break;
        case HashAggregate::kAvgInteger:
            each(integers, [&](std::uint32_t g, long long x) {
                wide[g] += x;
                ++counts[g];
            });
            break;
        case HashAggregate::kAvgReal:
            each(values, [&](std::uint32_t g, double x) {
                reals[g] += x;
                ++counts[g];
            });
            break;
        case HashAggregate::kMinInteger:
        case HashAggregate::kMaxInteger:
            each(integers, [&](std::uint32_t g, long long x) {
                long long& best = sums[g];
                if (!seen[g] || (max ? x > best : x < best)) best = x;
                seen[g] = 1;
            });
            break;
        case HashAggregate::kMinReal:
        case HashAggregate::kMaxReal:
            each(values, [&](std::uint32_t g, double x) {
                double& best = reals[g];
                if (!seen[g] || (max ? x > best : x < best)) best = x;
                seen[g] = 1;
            });
            break;
    }
}

bool OnePassAggregate::Run(ArraySet const& records, std::size_t maxGroups, Groups& out) {
    if (!IsIntegerFieldType(mKeyType) || !HoldsNumbers(mKey, mKeyType)) return false;
    for (Column const& c : mColumns) {
        if (c.kind == HashAggregate::kCountStar) continue;
        if (!c.run || !HoldsNumbers(*c.run, c.type)) return false;
        // An integer aggregate of a real field is not read here.
        if (IsIntegerKind(c.kind) && !IsIntegerFieldType(c.type)) return false;
    }
    mAccumulators.assign(mColumns.size(), Accumulator());
    mGroups = 0;
    KeyGroups table(records.get_Count());
    std::uint32_t nullGroup = kNoGroup;
    std::vector<RecID> first;
    std::vector<long long> keysMet;
    std::vector<unsigned char> nullsMet;
    RecID const* ids = records.begin();
    std::size_t const n = records.get_Count();
    long long keys[kBlock];
    unsigned char keyNulls[kBlock];
    std::uint32_t groups[kBlock];
    for (std::size_t i = 0; i < n;) {
        // The records that follow in the chunk of the first (a record 0 alone).
        std::size_t end = i + 1;
        bool follow = false;
        if (ids[i] != 0) {
            RecID const chunk = (ids[i] - 1) / FieldCellRun::kChunk * FieldCellRun::kChunk + 1;
            // Records that follow one another to the chunk's end are seen at once.
            std::size_t const most = std::min<std::size_t>(n - i, chunk + FieldCellRun::kChunk - ids[i]);
            follow = FollowOneAnother(ids + i, most);
            if (follow)
                end = i + most;
            else
                while (end < n && end - i < kBlock && ids[end] >= chunk && ids[end] - chunk < FieldCellRun::kChunk)
                    ++end;
        }
        std::size_t const count = end - i;
        ReadBlock(mKey, mKeyType, ids + i, count, follow, keys, keyNulls);
        for (std::size_t k = 0; k < count; ++k) {
            // A key met before in its slot, looked up with no call.
            if (!keyNulls[k])
                if (std::uint32_t const met = table.Met(keys[k]); met != kNoGroup) {
                    groups[k] = met;
                    continue;
                }
            std::uint32_t const next = static_cast<std::uint32_t>(mGroups);
            std::uint32_t g;
            if (keyNulls[k]) {
                if (nullGroup == kNoGroup) nullGroup = next;
                g = nullGroup;
            } else {
                g = table.Find(keys[k], next);
            }
            if (g == next) {
                if (mGroups == maxGroups) return false;
                AddGroup();
                first.push_back(ids[i + k]);
                keysMet.push_back(keyNulls[k] ? 0 : keys[k]);
                nullsMet.push_back(keyNulls[k]);
            }
            groups[k] = g;
        }
        for (std::size_t c = 0; c < mColumns.size(); ++c) Accumulate(c, groups, ids + i, count, follow);
        i = end;
    }
    // The groups in key order, NULL first.
    std::vector<std::uint32_t> const order = table.InKeyOrder(keysMet, nullsMet);
    std::size_t const count = mGroups;
    out.first.resize(count);
    out.keyNulls.resize(count);
    out.keys.resize(count);
    for (std::size_t r = 0; r < count; ++r) {
        out.first[r] = first[order[r]];
        out.keyNulls[r] = nullsMet[order[r]];
        out.keys[r] = keysMet[order[r]];
    }
    out.columns.assign(mColumns.size(), HashAggregate::Results());
    for (std::size_t c = 0; c < mColumns.size(); ++c) {
        Accumulator const& a = mAccumulators[c];
        HashAggregate::Results& result = out.columns[c];
        HashAggregate::Kind const kind = mColumns[c].kind;
        bool const integer = kind == HashAggregate::kCountStar || kind == HashAggregate::kCount ||
                             (IsIntegerKind(kind) && kind != HashAggregate::kAvgInteger);
        if (integer)
            result.integers.assign(count, 0);
        else
            result.reals.assign(count, 0);
        result.nulls.assign(count, 1);
        for (std::size_t r = 0; r < count; ++r) {
            std::uint32_t const g = order[r];
            switch (kind) {
                case HashAggregate::kCountStar:
                case HashAggregate::kCount:
                    result.integers[r] = a.counts[g];
                    result.nulls[r] = 0;
                    break;
                case HashAggregate::kSumInteger:
                case HashAggregate::kMinInteger:
                case HashAggregate::kMaxInteger:
                    result.integers[r] = a.integers[g];
                    result.nulls[r] = !a.seen[g];
                    break;
                case HashAggregate::kSumReal:
                case HashAggregate::kMinReal:
                case HashAggregate::kMaxReal:
                    result.reals[r] = a.reals[g];
                    result.nulls[r] = !a.seen[g];
                    break;
                case HashAggregate::kAvgInteger:
                case HashAggregate::kAvgReal:
                    if (a.counts[g] == 0) break;
                    // As HashAggregate divides: the sum over the count in long double.
                    result.reals[r] = static_cast<double>(
                        (kind == HashAggregate::kAvgInteger ? static_cast<long double>(a.wide[g])
                                                            : static_cast<long double>(a.reals[g])) /
                        a.counts[g]);
                    result.nulls[r] = 0;
                    break;
            }
        }
    }
    return true;
}

}  // namespace orx::zsql
