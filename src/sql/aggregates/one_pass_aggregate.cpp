#include "sql/aggregates/one_pass_aggregate.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <thread>
#include <utility>

#include "expressions/field_nodes/field_cell_run.h"
#include "kernel/objects/database_serial.h"
#include "tasks/parallel_parts.h"
#include "zshared/containers/array_set.h"
#include "zshared/threads/diagnose_lock.h"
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

// The records a reader copies into a window at a time: enough that handing
// the stretch to a worker is a small cost beside copying it, few enough
// that its copies stay in the worker's cache.
constexpr std::size_t kStretch = 1u << 14;

}  // namespace

// One part's groups, numbered in the order met, and their accumulators.
// Parts lie side by side and are written by different threads: each on
// lines of its own.
struct alignas(128) OnePassAggregate::Part {
    Part(std::size_t records, std::size_t columns) : table(records), accumulators(columns) {}

    KeyGroups table;
    std::uint32_t nullGroup = kNoGroup;
    std::vector<Accumulator> accumulators;
    std::size_t groups = 0;
    std::size_t room = 0;  // the groups the accumulators hold
    std::vector<RecID> first;
    std::vector<long long> keys;
    std::vector<unsigned char> nulls;
    bool tooMany = false;
};

// The cells of positions [begin, begin + count) of the records, a column
// each as its kind reads them, copied by the readers a stretch each, and of
// each stretch the positions whose keys are each part's, in record order.
struct OnePassAggregate::Window {
    std::size_t begin = 0;
    std::size_t count = 0;
    std::vector<long long> keys;
    std::vector<unsigned char> keyNulls;
    std::vector<std::vector<long long>> integers;
    std::vector<std::vector<double>> reals;
    std::vector<std::vector<unsigned char>> nulls;
    std::vector<unsigned char> anyNull;  // [stretch * columns + column]
    std::vector<std::vector<std::uint32_t>> mine;  // [stretch * parts + part]
    std::vector<std::uint64_t> reads;  // the cells each stretch read, a column's worth
};

// A reader's own runs of the key's and the arguments' cells: a run holds
// the chunk it copied last, so no two threads share one.
struct OnePassAggregate::Reader {
    std::unique_ptr<FieldCellRun> key;
    std::vector<std::unique_ptr<FieldCellRun>> runs;
    std::vector<FieldCellRun*> ofColumn;  // null for COUNT(*)
};

std::size_t OnePassAggregate::PartsFor(std::size_t) {
    // A record's part is kept in a byte.
    return std::clamp<std::size_t>(gHashAggregate_Parts.load(), 1, 255);
}

void OnePassAggregate::AddGroup(Part& part) const {
    std::size_t const groups = ++part.groups;
    if (groups <= part.room) return;
    // The accumulators grow by doubling, not a group at a time.
    std::size_t const room = part.room = std::max<std::size_t>(1024, part.room * 2);
    for (std::size_t c = 0; c < mColumns.size(); ++c) {
        Accumulator& a = part.accumulators[c];
        switch (mColumns[c].kind) {
            case HashAggregate::kCountStar:
            case HashAggregate::kCount: a.counts.resize(room); break;
            case HashAggregate::kSumInteger:
            case HashAggregate::kMinInteger:
            case HashAggregate::kMaxInteger:
                a.integers.resize(room);
                a.seen.resize(room);
                break;
            case HashAggregate::kSumReal:
            case HashAggregate::kMinReal:
            case HashAggregate::kMaxReal:
                a.reals.resize(room);
                a.seen.resize(room);
                break;
            case HashAggregate::kAvgInteger:
                a.wide.resize(room);
                a.counts.resize(room);
                break;
            case HashAggregate::kAvgReal:
                a.reals.resize(room);
                a.counts.resize(room);
                break;
        }
    }
}

std::uint32_t OnePassAggregate::GroupOf(Part& part, long long key, bool isNull, RecID id,
                                        std::size_t maxGroups) const {
    // A key met before in its slot, looked up with no call.
    if (!isNull)
        if (std::uint32_t const met = part.table.Met(key); met != kNoGroup) return met;
    std::uint32_t const next = static_cast<std::uint32_t>(part.groups);
    std::uint32_t g;
    if (isNull) {
        if (part.nullGroup == kNoGroup) part.nullGroup = next;
        g = part.nullGroup;
    } else {
        g = part.table.Find(key, next);
    }
    if (g == next) {
        if (part.groups >= maxGroups) return kNoGroup;
        AddGroup(part);
        part.first.push_back(id);
        part.keys.push_back(isNull ? 0 : key);
        part.nulls.push_back(isNull ? 1 : 0);
    }
    return g;
}

void OnePassAggregate::Accumulate(Part& part, std::size_t column, std::uint32_t const* groups, Block const& values,
                                  std::size_t count) const {
    Column const& c = mColumns[column];
    Accumulator& a = part.accumulators[column];
    if (c.kind == HashAggregate::kCountStar) {
        std::uint32_t* const counts = a.counts.data();
        for (std::size_t k = 0; k < count; ++k) ++counts[groups[k]];
        return;
    }
    unsigned char const* const nulls = values.nulls;
    // Each record's value with a value, in record order.
    auto each = [&](auto const* xs, auto const& step) {
        if (!values.anyNull) {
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
        case HashAggregate::kCount: each(values.reals, [&](std::uint32_t g, double) { ++counts[g]; }); break;
        case HashAggregate::kSumInteger:
            each(values.integers, [&](std::uint32_t g, long long x) {
                if (__builtin_add_overflow(sums[g], x, &sums[g])) ThrowSumOutOfRange();
                seen[g] = 1;
            });
            break;
        case HashAggregate::kSumReal:
            each(values.reals, [&](std::uint32_t g, double x) {
                reals[g] += x;
                seen[g] = 1;
            });
            break;
        case HashAggregate::kAvgInteger:
            each(values.integers, [&](std::uint32_t g, long long x) {
                wide[g] += x;
                ++counts[g];
            });
            break;
        case HashAggregate::kAvgReal:
            each(values.reals, [&](std::uint32_t g, double x) {
                reals[g] += x;
                ++counts[g];
            });
            break;
        case HashAggregate::kMinInteger:
        case HashAggregate::kMaxInteger:
            each(values.integers, [&](std::uint32_t g, long long x) {
                long long& best = sums[g];
                if (!seen[g] || (max ? x > best : x < best)) best = x;
                seen[g] = 1;
            });
            break;
        case HashAggregate::kMinReal:
        case HashAggregate::kMaxReal:
            each(values.reals, [&](std::uint32_t g, double x) {
                double& best = reals[g];
                if (!seen[g] || (max ? x > best : x < best)) best = x;
                seen[g] = 1;
            });
            break;
    }
}

std::size_t OnePassAggregate::BlockEnd(RecID const* ids, std::size_t i, std::size_t n, bool& follow) {
    follow = false;
    if (ids[i] == 0) return i + 1;
    RecID const chunk = (ids[i] - 1) / FieldCellRun::kChunk * FieldCellRun::kChunk + 1;
    // Records that follow one another to the chunk's end are seen at once.
    std::size_t const most = std::min<std::size_t>(n - i, chunk + FieldCellRun::kChunk - ids[i]);
    follow = FollowOneAnother(ids + i, most);
    if (follow) return i + most;
    std::size_t end = i + 1;
    while (end < n && end - i < kBlock && ids[end] >= chunk && ids[end] - chunk < FieldCellRun::kChunk) ++end;
    return end;
}

bool OnePassAggregate::RunInOnePart(ArraySet const& records, std::size_t maxGroups, Part& part) {
    RecID const* ids = records.begin();
    std::size_t const n = records.get_Count();
    long long keys[kBlock];
    unsigned char keyNulls[kBlock];
    std::uint32_t groups[kBlock];
    unsigned char nulls[kBlock];
    long long integers[kBlock];
    double reals[kBlock];
    for (std::size_t i = 0; i < n;) {
        bool follow = false;
        std::size_t const end = BlockEnd(ids, i, n, follow);
        std::size_t const count = end - i;
        ReadBlock(mKey, mKeyType, ids + i, count, follow, keys, keyNulls);
        for (std::size_t k = 0; k < count; ++k) {
            groups[k] = GroupOf(part, keys[k], keyNulls[k] != 0, ids[i + k], maxGroups);
            if (groups[k] == kNoGroup) return false;
        }
        for (std::size_t c = 0; c < mColumns.size(); ++c) {
            Column const& column = mColumns[c];
            Block block{integers, reals, nulls, false};
            if (column.kind != HashAggregate::kCountStar)
                block.anyNull = IsIntegerKind(column.kind)
                                    ? ReadBlock(*column.run, column.type, ids + i, count, follow, integers, nulls)
                                    : ReadBlock(*column.run, column.type, ids + i, count, follow, reals, nulls);
            Accumulate(part, c, groups, block, count);
        }
        i = end;
    }
    return true;
}

bool OnePassAggregate::MakeReader(Reader& reader) const {
    reader.key = FieldCellRun::Make(mKeyField);
    if (!reader.key || reader.key->get_Width() != mKey.get_Width()) return false;
    reader.key->StopCounting();
    reader.ofColumn.assign(mColumns.size(), nullptr);
    for (std::size_t c = 0; c < mColumns.size(); ++c) {
        Column const& column = mColumns[c];
        if (column.kind == HashAggregate::kCountStar) continue;
        // Columns of one run share the reader's run as well.
        for (std::size_t d = 0; d < c && !reader.ofColumn[c]; ++d)
            if (mColumns[d].run == column.run) reader.ofColumn[c] = reader.ofColumn[d];
        if (reader.ofColumn[c]) continue;
        std::unique_ptr<FieldCellRun> run = column.field ? FieldCellRun::Make(column.field) : nullptr;
        if (!run || run->get_Width() != column.run->get_Width() || !HoldsNumbers(*run, column.type)) return false;
        run->StopCounting();
        reader.ofColumn[c] = run.get();
        reader.runs.push_back(std::move(run));
    }
    return true;
}

void OnePassAggregate::ShapeWindow(Window& window, std::size_t begin, std::size_t count, std::size_t stretches,
                                   std::size_t parts) const {
    std::size_t const columns = mColumns.size();
    window.begin = begin;
    window.count = count;
    if (window.keys.size() < count) {
        window.keys.resize(count);
        window.keyNulls.resize(count);
        window.integers.resize(columns);
        window.reals.resize(columns);
        window.nulls.resize(columns);
        for (std::size_t c = 0; c < columns; ++c) {
            if (mColumns[c].kind == HashAggregate::kCountStar) continue;
            if (IsIntegerKind(mColumns[c].kind))
                window.integers[c].resize(count);
            else
                window.reals[c].resize(count);
            window.nulls[c].resize(count);
        }
    }
    window.anyNull.assign(stretches * columns, 0);
    window.mine.resize(stretches * parts);
    window.reads.assign(stretches, 0);
}

void OnePassAggregate::ReadStretch(Reader& reader, ArraySet const& records, std::size_t stretch, std::size_t parts,
                                   Window& window) const {
    std::vector<std::uint32_t>* const mine = window.mine.data() + stretch * parts;
    for (std::size_t p = 0; p < parts; ++p) mine[p].clear();
    std::size_t const from = stretch * kStretch;
    if (from >= window.count) return;
    std::size_t const to = std::min(window.count, from + kStretch);
    RecID const* ids = records.begin() + window.begin;
    std::size_t const columns = mColumns.size();
    std::uint64_t reads = 0;
    for (std::size_t i = from; i < to;) {
        bool follow = false;
        std::size_t const end = BlockEnd(ids, i, to, follow);
        std::size_t const count = end - i;
        if (ids[i] != 0) reads += count;
        ReadBlock(*reader.key, mKeyType, ids + i, count, follow, window.keys.data() + i, window.keyNulls.data() + i);
        for (std::size_t c = 0; c < columns; ++c) {
            Column const& column = mColumns[c];
            if (column.kind == HashAggregate::kCountStar) continue;
            FieldCellRun& run = *reader.ofColumn[c];
            unsigned char* const nulls = window.nulls[c].data() + i;
            bool const any = IsIntegerKind(column.kind)
                                 ? ReadBlock(run, column.type, ids + i, count, follow, window.integers[c].data() + i, nulls)
                                 : ReadBlock(run, column.type, ids + i, count, follow, window.reals[c].data() + i, nulls);
            window.anyNull[stretch * columns + c] |= any ? 1 : 0;
        }
        i = end;
    }
    window.reads[stretch] = reads;
    // The stretch's positions by part, in record order; the NULL key's group is part 0's.
    for (std::size_t k = from; k < to; ++k)
        mine[window.keyNulls[k] ? 0 : PartOf(window.keys[k], parts)].push_back(static_cast<std::uint32_t>(k));
}

void OnePassAggregate::AddWindow(Part& part, std::size_t p, std::size_t parts, Window const& window,
                                 RecID const* ids, std::size_t maxGroups) const {
    if (part.tooMany) return;
    std::size_t const columns = mColumns.size();
    std::size_t const stretches = window.reads.size();
    std::uint32_t groups[kBlock];
    unsigned char nulls[kBlock];
    long long integers[kBlock];
    double reals[kBlock];
    // Stretch after stretch: the part's records in record order.
    for (std::size_t s = 0; s < stretches; ++s) {
        std::vector<std::uint32_t> const& mine = window.mine[s * parts + p];
        for (std::size_t i = 0; i < mine.size(); i += kBlock) {
            std::size_t const count = std::min<std::size_t>(kBlock, mine.size() - i);
            std::uint32_t const* const at = mine.data() + i;
            for (std::size_t k = 0; k < count; ++k) {
                std::uint32_t const pos = at[k];
                groups[k] = GroupOf(part, window.keys[pos], window.keyNulls[pos] != 0, ids[window.begin + pos], maxGroups);
                if (groups[k] == kNoGroup) {
                    part.tooMany = true;
                    return;
                }
            }
            for (std::size_t c = 0; c < columns; ++c) {
                Column const& column = mColumns[c];
                Block block{integers, reals, nulls, false};
                if (column.kind != HashAggregate::kCountStar) {
                    block.anyNull = window.anyNull[s * columns + c] != 0;
                    if (block.anyNull) {
                        unsigned char const* const from = window.nulls[c].data();
                        for (std::size_t k = 0; k < count; ++k) nulls[k] = from[at[k]];
                    }
                    if (IsIntegerKind(column.kind)) {
                        long long const* const from = window.integers[c].data();
                        for (std::size_t k = 0; k < count; ++k) integers[k] = from[at[k]];
                    } else {
                        double const* const from = window.reals[c].data();
                        for (std::size_t k = 0; k < count; ++k) reals[k] = from[at[k]];
                    }
                }
                Accumulate(part, c, groups, block, count);
            }
        }
    }
}

bool OnePassAggregate::RunInParts(ArraySet const& records, std::size_t maxGroups, std::vector<Part>& parts) {
    RecID const* ids = records.begin();
    std::size_t const n = records.get_Count();
    std::size_t const partCount = parts.size();
    // How the workers read the cells: the calling thread holds the
    // serialisation (taken here, nested, where its caller did not) and
    // lends it to the tasks for the pass, while the process's page caches
    // are in their shared mode (StDiagnoseMTMode): every cache request then
    // takes the diagnose lock, so the readers' copies out of the pages take
    // turns, and no client can change a page meanwhile; each reader keeps
    // runs of its own. A thread that itself works under a loan (a task of
    // a diagnose) cannot lend one again: it reads and adds alone.
    bool const alone = DatabaseSerial::LentToThisThread();
    StDatabaseSerial serial;
    std::size_t const stretches =
        alone ? 1 : std::clamp<std::size_t>(ParallelPartsFor(n, kStretch), 1, partCount);
    std::vector<Reader> readers(stretches);
    for (Reader& reader : readers)
        if (!MakeReader(reader)) return false;
    std::optional<StDiagnoseMTMode> shared;
    if (!alone) shared.emplace();
    std::thread::id const caller = std::this_thread::get_id();
    std::size_t const windowRecords = stretches * kStretch;
    Window windows[2];
    std::uint64_t reads = 0;
    // Round r: the readers copy window r while the parts add window r - 1.
    for (std::size_t round = 0, begin = 0;; ++round) {
        Window& next = windows[round % 2];
        Window& now = windows[(round + 1) % 2];
        bool const adding = round > 0 && now.count != 0;
        std::size_t const count = std::min(windowRecords, n - std::min(n, begin));
        if (!adding && count == 0) break;
        ShapeWindow(next, begin, count, stretches, partCount);
        std::size_t const adders = adding ? partCount : 0;
        auto work = [&](std::size_t task) {
            StSerialLentToThisThread lent(std::this_thread::get_id() == caller ? nullptr : &DatabaseSerial::Any());
            if (task < adders)
                AddWindow(parts[task], task, partCount, now, ids, maxGroups);
            else
                ReadStretch(readers[task - adders], records, task - adders, partCount, next);
        };
        if (alone)
            for (std::size_t task = 0; task < adders + stretches; ++task) work(task);
        else
            RunParallelParts(adders + stretches, work);
        for (std::uint64_t const r : next.reads) reads += r;
        std::size_t groups = 0;
        for (Part const& part : parts) {
            if (part.tooMany) return false;
            groups += part.groups;
        }
        if (groups > maxGroups) return false;
        begin += count;
    }
    // The reads the one part would have counted, on the fields' own runs.
    mKey.CountReads(reads);
    for (Column const& column : mColumns)
        if (column.run) column.run->CountReads(reads);
    return true;
}

bool OnePassAggregate::Run(ArraySet const& records, std::size_t maxGroups, std::size_t parts, Groups& out) {
    if (!IsIntegerFieldType(mKeyType) || !HoldsNumbers(mKey, mKeyType)) return false;
    for (Column const& c : mColumns) {
        if (c.kind == HashAggregate::kCountStar) continue;
        if (!c.run || !HoldsNumbers(*c.run, c.type)) return false;
        // An integer aggregate of a real field is not read here.
        if (IsIntegerKind(c.kind) && !IsIntegerFieldType(c.type)) return false;
    }
    std::size_t const n = records.get_Count();
    parts = std::clamp<std::size_t>(parts, 1, 255);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> order;
    std::vector<Part> held;
    if (parts == 1) {
        held.emplace_back(n, mColumns.size());
        if (!RunInOnePart(records, maxGroups, held[0])) return false;
        Part const& part = held[0];
        for (std::uint32_t const g : part.table.InKeyOrder(part.keys, part.nulls)) order.emplace_back(0, g);
    } else {
        // Each part's slots need not reach further than its share of the records.
        held.reserve(parts);
        for (std::size_t p = 0; p < parts; ++p) held.emplace_back(n / parts, mColumns.size());
        if (!RunInParts(records, maxGroups, held)) return false;
        // The NULL group first (part 0 holds it), then the others by key:
        // placed by key where the keys' range is not much wider than the
        // groups, else sorted (the keys of distinct groups differ).
        std::size_t groups = 0;
        bool any = false;
        long long low = 0, high = 0;
        for (std::uint32_t p = 0; p < held.size(); ++p) {
            Part const& part = held[p];
            groups += part.groups;
            for (std::uint32_t g = 0; g < part.groups; ++g) {
                if (part.nulls[g]) {
                    order.emplace_back(p, g);
                    continue;
                }
                long long const key = part.keys[g];
                if (!any || key < low) low = key;
                if (!any || key > high) high = key;
                any = true;
            }
        }
        std::size_t const nulls = order.size();
        order.resize(groups);
        auto const range = static_cast<std::uint64_t>(high) - static_cast<std::uint64_t>(low);
        if (any && range < 8 * groups + 1024) {
            std::vector<std::uint64_t> slots(static_cast<std::size_t>(range) + 1, ~0ull);
            for (std::uint32_t p = 0; p < held.size(); ++p)
                for (std::uint32_t g = 0; g < held[p].groups; ++g)
                    if (!held[p].nulls[g])
                        slots[static_cast<std::uint64_t>(held[p].keys[g]) - static_cast<std::uint64_t>(low)] =
                            (static_cast<std::uint64_t>(p) << 32) | g;
            std::size_t r = nulls;
            for (std::uint64_t const slot : slots)
                if (slot != ~0ull) order[r++] = {static_cast<std::uint32_t>(slot >> 32), static_cast<std::uint32_t>(slot)};
        } else if (any) {
            std::vector<std::pair<long long, std::pair<std::uint32_t, std::uint32_t>>> byKey;
            byKey.reserve(groups - nulls);
            for (std::uint32_t p = 0; p < held.size(); ++p)
                for (std::uint32_t g = 0; g < held[p].groups; ++g)
                    if (!held[p].nulls[g]) byKey.push_back({held[p].keys[g], {p, g}});
            std::sort(byKey.begin(), byKey.end(), [](auto const& a, auto const& b) { return a.first < b.first; });
            for (std::size_t r = 0; r < byKey.size(); ++r) order[nulls + r] = byKey[r].second;
        }
    }
    Answer(held, order, out);
    return true;
}

void OnePassAggregate::Answer(std::vector<Part> const& parts,
                              std::vector<std::pair<std::uint32_t, std::uint32_t>> const& order, Groups& out) const {
    std::size_t const count = order.size();
    out.first.resize(count);
    out.keyNulls.resize(count);
    out.keys.resize(count);
    for (std::size_t r = 0; r < count; ++r) {
        Part const& part = parts[order[r].first];
        std::uint32_t const g = order[r].second;
        out.first[r] = part.first[g];
        out.keyNulls[r] = part.nulls[g];
        out.keys[r] = part.keys[g];
    }
    out.columns.assign(mColumns.size(), HashAggregate::Results());
    for (std::size_t c = 0; c < mColumns.size(); ++c) {
        HashAggregate::Results& result = out.columns[c];
        HashAggregate::Kind const kind = mColumns[c].kind;
        bool const integer = kind == HashAggregate::kCountStar || kind == HashAggregate::kCount ||
                             (IsIntegerKind(kind) && kind != HashAggregate::kAvgInteger);
        if (integer)
            result.integers.assign(count, 0);
        else
            result.reals.assign(count, 0);
        result.nulls.assign(count, 1);
        // A loop a kind, not a test of the kind a group.
        auto each = [&](auto const& put) {
            for (std::size_t r = 0; r < count; ++r) put(r, parts[order[r].first].accumulators[c], order[r].second);
        };
        switch (kind) {
            case HashAggregate::kCountStar:
            case HashAggregate::kCount:
                std::fill(result.nulls.begin(), result.nulls.end(), 0);
                each([&](std::size_t r, Accumulator const& a, std::uint32_t g) { result.integers[r] = a.counts[g]; });
                break;
            case HashAggregate::kSumInteger:
            case HashAggregate::kMinInteger:
            case HashAggregate::kMaxInteger:
                each([&](std::size_t r, Accumulator const& a, std::uint32_t g) {
                    result.integers[r] = a.integers[g];
                    result.nulls[r] = !a.seen[g];
                });
                break;
            case HashAggregate::kSumReal:
            case HashAggregate::kMinReal:
            case HashAggregate::kMaxReal:
                each([&](std::size_t r, Accumulator const& a, std::uint32_t g) {
                    result.reals[r] = a.reals[g];
                    result.nulls[r] = !a.seen[g];
                });
                break;
            case HashAggregate::kAvgInteger:
            case HashAggregate::kAvgReal:
                each([&](std::size_t r, Accumulator const& a, std::uint32_t g) {
                    if (a.counts[g] == 0) return;
                    // As HashAggregate divides: the sum over the count in long double.
                    result.reals[r] = static_cast<double>(
                        (kind == HashAggregate::kAvgInteger ? static_cast<long double>(a.wide[g])
                                                            : static_cast<long double>(a.reals[g])) /
                        a.counts[g]);
                    result.nulls[r] = 0;
                });
                break;
        }
    }
}

}  // namespace orx::zsql
