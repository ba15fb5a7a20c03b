#include "sql/aggregates/one_pass_aggregate.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <thread>
#include <type_traits>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "expressions/field_nodes/field_cell_run.h"
#include "kernel/objects/database_serial.h"
#include "storage/files/file_of_bits.h"
#include "storage/files/i_logical_file.h"
#include "storage/volume/pinned_file_pages.h"
#include "tasks/parallel_parts.h"
#include "zshared/containers/array_set.h"
#include "zshared/threads/idle_cores.h"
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
    // Eight bytes a test: a chunk's bits are 128 bytes.
    std::uint64_t any = 0;
    for (; at + 64 <= end; at += 64) {
        std::uint64_t word;
        std::memcpy(&word, bits + at / 8, sizeof word);
        any |= word;
    }
    if (any != 0) return true;
    for (; at + 8 <= end; at += 8)
        if (bits[at / 8] != 0) return true;
    for (; at < end; ++at)
        if ((bits[at / 8] >> (at % 8)) & 1) return true;
    return false;
}

// The numbers of the records ids[pick(0)], ..., ids[pick(count - 1)] of
// one block of `span` records as T, and their NULL flags (a NULL's number
// T()); answers whether any is NULL. The block is either records of one
// chunk of the run, or the record 0 alone, which is NULL. Records that
// follow one another (`follow`) are taken from the chunk's cells where
// they lie, with no look at their ids. The run is a FieldCellRun or a
// PinnedChunk; no read is counted.
template <class T, class Run, class Pick>
bool ReadChosen(Run& run, std::uint32_t type, RecID const* ids, std::size_t span, bool follow, std::size_t count,
                Pick const& pick, T* xs, unsigned char* nulls) {
    if (ids[0] == 0) {
        for (std::size_t k = 0; k < count; ++k) {
            xs[k] = T();
            nulls[k] = 1;
        }
        return count != 0;
    }
    RecID const first = run.ReachChunk(ids[0]);
    if (follow) {
        unsigned char const* bits = nullptr;
        char const* cells = run.HeldChunk(bits);
        std::size_t const at = ids[0] - first;
        VisitNumberCell(type, [&](auto cell) {
            char const* from = cells + at * sizeof cell;
            for (std::size_t k = 0; k < count; ++k) {
                std::memcpy(&cell, from + pick(k) * sizeof cell, sizeof cell);
                xs[k] = static_cast<T>(cell);
            }
            return true;
        });
        if (!AnyBitIn(bits, at, span)) {
            std::memset(nulls, 0, count);
            return false;
        }
        bool any = false;
        for (std::size_t k = 0; k < count; ++k) {
            std::size_t const bit = at + pick(k);
            nulls[k] = (bits[bit / 8] >> (bit % 8)) & 1;
            any = any || nulls[k];
            if (nulls[k]) xs[k] = T();
        }
        return any;
    }
    bool any = false;
    VisitNumberCell(type, [&](auto cell) {
        for (std::size_t k = 0; k < count; ++k) {
            char const* bytes = run.ChunkCell(ids[pick(k)]);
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

// Every record of a block of count records, read as ReadChosen reads
// them; the reads counted.
template <class T, class Run>
bool ReadBlock(Run& run, std::uint32_t type, RecID const* ids, std::size_t count, bool follow, T* xs,
               unsigned char* nulls) {
    if (ids[0] != 0) run.CountReads(count);
    return ReadChosen(run, type, ids, count, follow, count, [](std::size_t k) { return k; }, xs, nulls);
}

// A field's cells read in place from the pages the calling thread pinned
// (PinnedFilePages), for one reader: the chunk it read last, where it lies
// or a copy of its own, with the calls ReadBlock makes of a FieldCellRun.
class PinnedChunk {
public:
    PinnedChunk(PinnedFilePages const& cells, PinnedFilePages const* nulls, std::uint64_t nullHeader,
                std::uint32_t width)
        : mCellPages(cells),
          mNullPages(nulls),
          mNullHeader(nullHeader),
          mWidth(width) {}

    RecID ReachChunk(RecID id) {
        RecID const first = (id - 1) / FieldCellRun::kChunk * FieldCellRun::kChunk + 1;
        if (first != mFirst) Load(first);
        return mFirst;
    }
    void CountReads(std::uint64_t) {}
    // The pages go at the window's end: the next window's first chunk is
    // read where its own pins hold it, though it be the chunk last read.
    void Forget() { mFirst = 0; }
    char const* HeldChunk(unsigned char const*& bits) const {
        bits = mBitsAt;
        return mCellsAt;
    }
    char const* ChunkCell(RecID id) const {
        RecID const i = id - mFirst;
        return (mBitsAt[i / 8] >> (i % 8)) & 1 ? nullptr : mCellsAt + std::size_t(i) * mWidth;
    }

private:
    // As FieldCellRun reads a chunk: cells and NULL bits past their files'
    // ends read as zeros.
    void Load(RecID first) {
        mFirst = first;
        // The cells where they lie, where they lie together (a file in
        // memory): no copy of them.
        std::uint64_t const at = std::uint64_t(first - 1) * mWidth;
        auto const bytes = static_cast<std::uint32_t>(FieldCellRun::kChunk * mWidth);
        mCellsAt = mCellPages.InPlace(at, bytes);
        if (!mCellsAt) {
            // Room for a copy made the first time one is needed: in memory
            // the cells lie together, and a grouping makes a chunk reader
            // for each stretch and field on the calling thread.
            mCells.resize(bytes);
            mCellPages.Read(mCells.data(), at, bytes);
            mCellsAt = mCells.data();
        }
        // The NULL bits where they lie too: a part reaches each chunk of
        // the window, so a copy a chunk would be a copy a part and chunk.
        constexpr std::uint32_t kBitBytes = FieldCellRun::kChunk / 8;
        static unsigned char const kNoNulls[kBitBytes] = {};
        if (!mNullPages) {
            mBitsAt = kNoNulls;
            return;
        }
        std::uint64_t const bitsAt = mNullHeader + (first - 1) / 8;
        mBitsAt = reinterpret_cast<unsigned char const*>(mNullPages->InPlace(bitsAt, kBitBytes));
        if (!mBitsAt) {
            mBits.resize(kBitBytes);
            mNullPages->Read(reinterpret_cast<char*>(mBits.data()), bitsAt, kBitBytes);
            mBitsAt = mBits.data();
        }
    }

    PinnedFilePages const& mCellPages;
    PinnedFilePages const* mNullPages;
    std::uint64_t mNullHeader;
    std::uint32_t mWidth;
    RecID mFirst = 0;
    char const* mCellsAt = nullptr;  // the chunk's cells: in place, or mCells
    std::vector<char> mCells;
    unsigned char const* mBitsAt = nullptr;  // its NULL bits: in place, none, or mBits
    std::vector<unsigned char> mBits;
};

// The group of each key met: a slot per key of a range not much wider
// than the records (as RankOrderedKeys numbers them), looked up with no
// hash; a KeyTable from the first key that spreads them wider.
class KeyGroups {
public:
    explicit KeyGroups(std::size_t records) : mWidest(std::min<std::size_t>(2 * records + 1024, 1u << 28)) {}

    // The keys the slots reach, a slot a key: 0 where the keys are in the
    // table, whose groups have no bound but the records.
    std::size_t get_Slots() const { return mWide ? 0 : mSlots.size(); }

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

// Whether a column's sums come out the same to the bit in any order of
// addition, from its values' greatest magnitude and their count: for an
// integer column the count times the greatest magnitude is no more than a
// long long holds, so that no sum of some of the values leaves the range
// (and none is refused in record order); a real column's values are
// finite multiples of 2^lowestBit and the count times the greatest
// magnitude is below 2^(52 + lowestBit), so that every sum of some of them
// is exact. (A greatest value, not a sum, so that a block's values are
// looked at with no addition waiting on the last.)
struct SumBound {
    std::uint64_t values = 0;  // those not NULL
    std::uint64_t most = 0;  // the greatest magnitude; a real's bits without the sign
    int lowestBit = std::numeric_limits<int>::max();

    void Add(SumBound const& other) {
        values += other.values;
        most = std::max(most, other.most);
        lowestBit = std::min(lowestBit, other.lowestBit);
    }
    void Note(long long const* xs, unsigned char const* nulls, bool anyNull, std::size_t count) {
        std::uint64_t most_ = most, values_ = 0;
        for (std::size_t k = 0; k < count; ++k) {
            bool const take = !anyNull || !nulls[k];
            auto const x = static_cast<std::uint64_t>(xs[k]);
            std::uint64_t const magnitude = xs[k] < 0 ? 0 - x : x;
            most_ = std::max(most_, take ? magnitude : 0);
            values_ += take;
        }
        most = most_;
        values += values_;
    }
    void Note(double const* xs, unsigned char const* nulls, bool anyNull, std::size_t count) {
        constexpr std::uint64_t kSignless = ~(std::uint64_t(1) << 63);
        constexpr std::uint64_t kFraction = (std::uint64_t(1) << 52) - 1;
        for (std::size_t k = 0; k < count; ++k) {
            if (anyNull && nulls[k]) continue;
            ++values;
            std::uint64_t bits;
            std::memcpy(&bits, &xs[k], sizeof bits);
            bits &= kSignless;
            most = std::max(most, bits);
            if (bits == 0) continue;
            auto const exponent = static_cast<int>(bits >> 52);
            std::uint64_t const significand = (bits & kFraction) | (exponent != 0 ? kFraction + 1 : 0);
            lowestBit = std::min(lowestBit, (exponent == 0 ? 1 : exponent) - 1075 + std::countr_zero(significand));
        }
    }
    bool Exact(bool integer) const {
        if (integer)
            return static_cast<unsigned __int128>(most) * values <=
                   static_cast<unsigned __int128>(std::numeric_limits<long long>::max());
        // Past the greatest finite value: an infinity or a NaN.
        if (most > 0x7fefffffffffffffull) return false;
        if (most == 0) return true;
        double greatest;
        std::memcpy(&greatest, &most, sizeof greatest);
        return greatest * static_cast<double>(values) < std::ldexp(1.0, 52 + lowestBit);
    }
};

// The kinds whose sums a grouping by ranges adds in another order than
// the records': those SumBound must find exact. (An integer AVG adds in
// 128 bits, exact in any order.)
bool SumsInAnyOrder(HashAggregate::Kind kind) {
    return kind != HashAggregate::kSumInteger && kind != HashAggregate::kSumReal && kind != HashAggregate::kAvgReal;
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
    // Kept by the parts of a grouping by ranges alone: each column's
    // SumBound (none for a column whose sums are exact in any order).
    std::vector<SumBound> bounds;
};

// A reader's stretch of a window: its blocks, and each part's records in
// each block. The reader reads the stretch's keys alone and lists each
// part's places block after block; each part then takes its records
// stretch after stretch, block after block, in record order, reading
// their cells where they lie, so that nothing but a record's place is
// written for the parts. (A byte a record naming its part had every part
// scan every record's byte.)
struct OnePassAggregate::Stretch {
    // Room for n values written before they are read: none is put in
    // first.
    template <class T>
    struct Room {
        T* Reach(std::size_t n) {
            if (n > size) {
                data = std::make_unique_for_overwrite<T[]>(n);
                size = n;
            }
            return data.get();
        }
        std::unique_ptr<T[]> data;
        std::size_t size = 0;
    };
    Room<unsigned char> partOf;  // each record's part, in record order (the reader's own)
    // Each part's records' places in the stretch, part after part, each
    // part's ascending: part p's are [starts[p], starts[p + 1]).
    Room<std::uint16_t> places;
    std::uint32_t starts[256] = {};
    // Each block's end, from the stretch's start (the top bit set where its
    // records follow one another), as BlockEnd found them.
    Room<std::uint32_t> blockEnds;
    std::size_t blocks = 0;
    std::uint64_t reads = 0;  // the cells read, a column's worth
};

constexpr std::uint32_t kFollows = 1u << 31;  // a stretch is far shorter

struct OnePassAggregate::Window {
    std::size_t begin = 0;
    std::size_t count = 0;
    std::size_t stretchRecords = 0;  // the records a stretch takes
    std::vector<Stretch> stretches;
    // Each stretch's, set once its parts and blocks are written: a part
    // takes a stretch as soon as it is read.
    std::unique_ptr<std::atomic<bool>[]> placed;
};

std::size_t OnePassAggregate::PartsFor(std::size_t records) {
    // The idle cores are looked at only where the parts may be several.
    if (gHashAggregate_Parts.load() != 0 || records < sPartsFrom) return PartsFor(records, 1);
    return PartsFor(records, IdleCores());
}

std::size_t OnePassAggregate::PartsFor(std::size_t records, std::size_t idleCores) {
    // A record's part is kept in a byte.
    constexpr std::size_t kMostParts = 255;
    if (std::size_t const set = gHashAggregate_Parts.load(); set != 0) return std::min(set, kMostParts);
    if (records < sPartsFrom) return 1;
    // A part a core: the workers are as many as the cores, and the calling
    // thread beside them takes up what a late worker leaves; no more than
    // the cores idle.
    return std::clamp<std::size_t>(std::min(ParallelWorkers(), idleCores), 1, kMostParts);
}

void OnePassAggregate::AddGroup(Part& part) const {
    std::size_t const groups = ++part.groups;
    if (groups <= part.room) return;
    // The accumulators grow by doubling from 1,024, not a group at a time,
    // and past that no further than the groups the keys' slots hold (a
    // group a slot and the NULL one); straight to those where the groups
    // met fill an eighth of them already: the keys lie close together
    // (10^5 groups of 10^6 records), and the doublings' copies and the
    // room past the last group are saved, while no more than eight times
    // the groups met is taken.
    constexpr std::size_t kLeast = 1024;
    std::size_t room = std::max(kLeast, part.room * 2);
    if (std::size_t const slots = part.table.get_Slots(); slots != 0)
        room = std::max(kLeast, groups * 8 >= slots + 1 ? slots + 1 : std::min(room, slots + 1));
    room = part.room = std::max(room, groups);
    part.first.reserve(room);
    part.keys.reserve(room);
    part.nulls.reserve(room);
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

// Inline: called a record at a time; a key met before in its slot is
// looked up with no call.
inline std::uint32_t OnePassAggregate::GroupOf(Part& part, long long key, bool isNull, RecID id,
                                               std::size_t maxGroups) const {
    if (!isNull)
        if (std::uint32_t const met = part.table.Met(key); met != kNoGroup) return met;
    return MeetGroup(part, key, isNull, id, maxGroups);
}

std::uint32_t OnePassAggregate::MeetGroup(Part& part, long long key, bool isNull, RecID id,
                                          std::size_t maxGroups) const {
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
                if (!seen[g] || (max ? RealBefore(best, x) : RealBefore(x, best))) best = x;
                seen[g] = 1;
            });
            break;
    }
}

std::size_t OnePassAggregate::BlockEnd(RecID const* ids, std::size_t i, std::size_t n, bool ascending, bool& follow) {
    follow = false;
    if (ids[i] == 0) return i + 1;
    RecID const chunk = (ids[i] - 1) / FieldCellRun::kChunk * FieldCellRun::kChunk + 1;
    // Records that follow one another to the chunk's end are seen at once:
    // strictly ascending ids do where the last is as far from the first as
    // the records are many, with no look at those between.
    std::size_t const most = std::min<std::size_t>(n - i, chunk + FieldCellRun::kChunk - ids[i]);
    follow = ascending ? ids[i + most - 1] - ids[i] == most - 1 : FollowOneAnother(ids + i, most);
    if (follow) return i + most;
    std::size_t end = i + 1;
    while (end < n && end - i < kBlock && ids[end] >= chunk && ids[end] - chunk < FieldCellRun::kChunk) ++end;
    return end;
}

// A field the parts read in place: its run, and its files' pages the
// calling thread pins a window at a time.
struct OnePassAggregate::PinnedField {
    FieldCellRun* run = nullptr;
    std::unique_ptr<PinnedFilePages> cells;
    std::unique_ptr<PinnedFilePages> nulls;  // null for a field with no NULL file
    std::uint64_t nullHeader = 0;
};

namespace {

// Lets go of the pages the fields pinned, at each Release and when it ends,
// however the pass ends.
template <class Fields>
struct StPins {
    Fields& fields;
    void Release() {
        for (auto& f : fields) {
            f.cells->Release();
            if (f.nulls) f.nulls->Release();
        }
    }
    ~StPins() { Release(); }
};
template <class Fields>
StPins(Fields&) -> StPins<Fields>;

}  // namespace

template <class Cells>
bool OnePassAggregate::AddRecords(Part& part, Cells& key, Cells* const* ofColumn, RecID const* ids, std::size_t n,
                                  bool ascending, std::size_t maxGroups) const {
    long long keys[kBlock];
    unsigned char keyNulls[kBlock];
    std::uint32_t groups[kBlock];
    unsigned char nulls[kBlock];
    long long integers[kBlock];
    double reals[kBlock];
    for (std::size_t i = 0; i < n;) {
        bool follow = false;
        std::size_t const end = BlockEnd(ids, i, n, ascending, follow);
        std::size_t const count = end - i;
        ReadBlock(key, mKeyType, ids + i, count, follow, keys, keyNulls);
        for (std::size_t k = 0; k < count; ++k) {
            groups[k] = GroupOf(part, keys[k], keyNulls[k] != 0, ids[i + k], maxGroups);
            if (groups[k] == kNoGroup) return false;
        }
        for (std::size_t c = 0; c < mColumns.size(); ++c) {
            Column const& column = mColumns[c];
            Block block{integers, reals, nulls, false};
            if (column.kind != HashAggregate::kCountStar)
                block.anyNull = IsIntegerKind(column.kind)
                                    ? ReadBlock(*ofColumn[c], column.type, ids + i, count, follow, integers, nulls)
                                    : ReadBlock(*ofColumn[c], column.type, ids + i, count, follow, reals, nulls);
            if (!part.bounds.empty() && !SumsInAnyOrder(column.kind)) {
                if (IsIntegerKind(column.kind))
                    part.bounds[c].Note(integers, nulls, block.anyNull, count);
                else
                    part.bounds[c].Note(reals, nulls, block.anyNull, count);
            }
            Accumulate(part, c, groups, block, count);
        }
        i = end;
    }
    return true;
}

bool OnePassAggregate::RunInOnePart(ArraySet const& records, std::size_t maxGroups, Part& part) {
    RecID const* ids = records.begin();
    std::size_t const n = records.get_Count();
    bool const ascending = records.get_IsSorted();
    std::vector<FieldCellRun*> runOf(mColumns.size(), nullptr);
    for (std::size_t c = 0; c < mColumns.size(); ++c) runOf[c] = mColumns[c].run;
    // The cells read where they lie, a window at a time, as the parts read
    // them: the runs copied each chunk of every field before it was read
    // (a third of the pass at 10^6 records in memory). The serialisation is
    // held for the pass, so no page changes while it is pinned; the runs
    // read where that cannot be (see RunInParts), and under a lent one,
    // whose tasks would otherwise take turns for the whole pass.
    if (n == 0 || DatabaseSerial::LentToThisThread())
        return AddRecords(part, mKey, runOf.data(), ids, n, ascending, maxGroups);
    StDatabaseSerial serial;
    std::vector<PinnedField> fields;
    std::vector<std::size_t> fieldOf;
    if (!PinFields(fields, fieldOf)) return AddRecords(part, mKey, runOf.data(), ids, n, ascending, maxGroups);
    StPins pins{fields};
    std::size_t const windowRecords = WindowRecords(fields, n);
    std::uint64_t reads = 0;
    for (std::size_t begin = 0; begin < n;) {
        std::size_t const count = std::min(windowRecords, n - begin);
        Window window;
        window.begin = begin;
        window.count = count;
        bool added;
        if (PinWindow(fields, records, window)) {
            // Readers of this window's pins: none holds a chunk of the last.
            std::vector<PinnedChunk> chunks;
            chunks.reserve(fields.size());
            for (PinnedField const& f : fields)
                chunks.emplace_back(*f.cells, f.nulls.get(), f.nullHeader, f.run->get_Width());
            std::vector<PinnedChunk*> chunkOf(mColumns.size(), nullptr);
            for (std::size_t c = 0; c < mColumns.size(); ++c)
                if (mColumns[c].kind != HashAggregate::kCountStar) chunkOf[c] = &chunks[fieldOf[c]];
            added = AddRecords(part, chunks[0], chunkOf.data(), ids + begin, count, ascending, maxGroups);
            // Strictly ascending ids hold the record 0 first, if at all.
            if (ascending)
                reads += count - (ids[begin] == 0 ? 1 : 0);
            else
                for (std::size_t k = 0; k < count; ++k) reads += ids[begin + k] != 0;
        } else {
            added = AddRecords(part, mKey, runOf.data(), ids + begin, count, ascending, maxGroups);
        }
        pins.Release();
        if (!added) return false;
        begin += count;
    }
    // The reads the runs would have counted.
    mKey.CountReads(reads);
    for (Column const& column : mColumns)
        if (column.run) column.run->CountReads(reads);
    return true;
}

OnePassAggregate::RangesRun OnePassAggregate::RunInRanges(ArraySet const& records, std::size_t maxGroups,
                                                          std::size_t ranges, Part& merged) {
    std::size_t const n = records.get_Count();
    // The workers read the pinned cells, as the parts by key do (see
    // RunInParts).
    if (n == 0 || DatabaseSerial::LentToThisThread()) return kRangesNot;
    StDatabaseSerial serial;
    std::vector<PinnedField> fields;
    std::vector<std::size_t> fieldOf;
    if (!PinFields(fields, fieldOf)) return kRangesNot;
    // A range a thread there is: more ranges would add nothing but groups.
    std::size_t const count = std::min(ParallelPartsFor(~std::size_t(0), 1), ranges);
    // On one thread the parts by key, as a grouping in parts takes them.
    if (count <= 1) return kRangesNot;
    std::size_t const columns = mColumns.size();
    std::size_t const rangeGroups = std::min(maxGroups, sRangeGroupsMost);
    bool const ascending = records.get_IsSorted();
    RecID const* ids = records.begin();
    std::vector<SumBound> bounds(columns);
    StPins pins{fields};
    std::size_t const windowRecords = WindowRecords(fields, n);
    std::uint64_t reads = 0;
    for (std::size_t begin = 0; begin < n;) {
        Window window;
        window.begin = begin;
        window.count = std::min(windowRecords, n - begin);
        if (!PinWindow(fields, records, window)) return kRangesNot;
        // The first records looked at on this thread first: keys mostly
        // distinct there (10^5 groups of 10^6 records) go by key at once,
        // with no round of ranges that each stop at their limit.
        if (begin == 0) {
            PinnedChunk key(*fields[0].cells, fields[0].nulls.get(), fields[0].nullHeader, fields[0].run->get_Width());
            if (!FewKeys(key, ids, std::min(window.count, 2 * sRangeGroupsMost), ascending, sRangeGroupsMost / 2))
                return kRangesNot;
        }
        // Ranges of whole blocks where there are enough, the last the rest.
        std::size_t const length = std::max<std::size_t>(kBlock, (window.count / count + kBlock - 1) / kBlock * kBlock);
        std::size_t const used = (window.count + length - 1) / length;
        std::vector<Part> parts;
        parts.reserve(used);
        std::vector<std::unique_ptr<PinnedChunk>> chunks;  // [range * fields + field]
        std::vector<PinnedChunk*> chunkOf(used * columns, nullptr);
        for (std::size_t r = 0; r < used; ++r) {
            parts.emplace_back(length, columns);
            parts.back().bounds.assign(columns, SumBound());
            for (PinnedField const& f : fields)
                chunks.push_back(std::make_unique<PinnedChunk>(*f.cells, f.nulls.get(), f.nullHeader, f.run->get_Width()));
            for (std::size_t c = 0; c < columns; ++c)
                if (mColumns[c].kind != HashAggregate::kCountStar)
                    chunkOf[r * columns + c] = chunks[r * fields.size() + fieldOf[c]].get();
        }
        // A range that fails (too many groups, or an integer sum past the
        // range, which the sums' bound refuses too) leaves it to the parts
        // by key, which refuse or answer as the records' order decides.
        std::vector<unsigned char> failed(used, 0);
        RunParallelParts(used, [&](std::size_t r) {
            std::size_t const from = begin + r * length;
            std::size_t const to = std::min(begin + window.count, from + length);
            try {
                failed[r] = !AddRecords(parts[r], *chunks[r * fields.size()], chunkOf.data() + r * columns, ids + from,
                                        to - from, ascending, rangeGroups);
            } catch (...) {
                failed[r] = 1;
            }
        });
        pins.Release();
        if (std::find(failed.begin(), failed.end(), 1) != failed.end()) return kRangesNot;
        for (Part const& part : parts) {
            for (std::size_t c = 0; c < columns; ++c) bounds[c].Add(part.bounds[c]);
            if (!merged.tooMany && !MergeRange(merged, part, maxGroups)) merged.tooMany = true;
        }
        // Strictly ascending ids hold the record 0 first, if at all.
        if (ascending)
            reads += window.count - (ids[begin] == 0 ? 1 : 0);
        else
            for (std::size_t k = 0; k < window.count; ++k) reads += ids[begin + k] != 0;
        begin += window.count;
    }
    for (std::size_t c = 0; c < columns; ++c)
        if (!SumsInAnyOrder(mColumns[c].kind) && !bounds[c].Exact(IsIntegerKind(mColumns[c].kind))) return kRangesNot;
    // The reads the one part would have counted.
    mKey.CountReads(reads);
    for (Column const& column : mColumns)
        if (column.run) column.run->CountReads(reads);
    return kRangesDone;
}

template <class Cells>
bool OnePassAggregate::FewKeys(Cells& key, RecID const* ids, std::size_t n, bool ascending, std::size_t most) const {
    Part part(n, mColumns.size());
    long long keys[kBlock];
    unsigned char keyNulls[kBlock];
    for (std::size_t i = 0; i < n;) {
        bool follow = false;
        std::size_t const end = BlockEnd(ids, i, n, ascending, follow);
        std::size_t const count = end - i;
        ReadChosen(key, mKeyType, ids + i, count, follow, count, [](std::size_t k) { return k; }, keys, keyNulls);
        for (std::size_t k = 0; k < count; ++k)
            if (GroupOf(part, keys[k], keyNulls[k] != 0, ids[i + k], most) == kNoGroup) return false;
        i = end;
    }
    return true;
}

bool OnePassAggregate::MergeRange(Part& merged, Part const& range, std::size_t maxGroups) const {
    for (std::uint32_t g = 0; g < range.groups; ++g) {
        // A group met in an earlier range keeps its first record.
        std::uint32_t const to = MeetGroup(merged, range.keys[g], range.nulls[g] != 0, range.first[g], maxGroups);
        if (to == kNoGroup) return false;
        for (std::size_t c = 0; c < mColumns.size(); ++c) {
            Accumulator const& from = range.accumulators[c];
            Accumulator& into = merged.accumulators[c];
            HashAggregate::Kind const kind = mColumns[c].kind;
            bool const max = kind == HashAggregate::kMaxInteger || kind == HashAggregate::kMaxReal;
            switch (kind) {
                case HashAggregate::kCountStar:
                case HashAggregate::kCount: into.counts[to] += from.counts[g]; break;
                case HashAggregate::kSumInteger:
                    // Within the range: the sums' bound was checked.
                    __builtin_add_overflow(into.integers[to], from.integers[g], &into.integers[to]);
                    into.seen[to] |= from.seen[g];
                    break;
                case HashAggregate::kSumReal:
                    into.reals[to] += from.reals[g];
                    into.seen[to] |= from.seen[g];
                    break;
                case HashAggregate::kAvgInteger:
                    into.wide[to] += from.wide[g];
                    into.counts[to] += from.counts[g];
                    break;
                case HashAggregate::kAvgReal:
                    into.reals[to] += from.reals[g];
                    into.counts[to] += from.counts[g];
                    break;
                case HashAggregate::kMinInteger:
                case HashAggregate::kMaxInteger:
                    // An earlier range's value stays on a tie, as the first
                    // met does in record order.
                    if (from.seen[g]) {
                        long long const x = from.integers[g];
                        long long& best = into.integers[to];
                        if (!into.seen[to] || (max ? x > best : x < best)) best = x;
                        into.seen[to] = 1;
                    }
                    break;
                case HashAggregate::kMinReal:
                case HashAggregate::kMaxReal:
                    if (from.seen[g]) {
                        double const x = from.reals[g];
                        double& best = into.reals[to];
                        if (!into.seen[to] || (max ? RealBefore(best, x) : RealBefore(x, best))) best = x;
                        into.seen[to] = 1;
                    }
                    break;
            }
        }
    }
    return true;
}

bool OnePassAggregate::PinFields(std::vector<PinnedField>& fields, std::vector<std::size_t>& fieldOf) const {
    auto add = [&fields](FieldCellRun* run) -> bool {
        for (std::size_t f = 0; f < fields.size(); ++f)
            if (fields[f].run == run) return true;
        PinnedField field;
        field.run = run;
        I_LogicalFile* file = run->get_File();
        field.cells = file ? PinnedFilePages::Make(file->get_FileStorage().get()) : nullptr;
        if (!field.cells) return false;
        if (FileOfBits* nulls = run->get_Nulls()) {
            field.nulls = PinnedFilePages::Make(nulls->get_FileStorage().get());
            if (!field.nulls) return false;
            field.nullHeader = nulls->get_HeaderSize();
        }
        fields.push_back(std::move(field));
        return true;
    };
    if (!add(&mKey)) return false;
    fieldOf.assign(mColumns.size(), 0);
    for (std::size_t c = 0; c < mColumns.size(); ++c) {
        if (mColumns[c].kind == HashAggregate::kCountStar) continue;
        if (!add(mColumns[c].run)) return false;
        for (std::size_t f = 0; f < fields.size(); ++f)
            if (fields[f].run == mColumns[c].run) fieldOf[c] = f;
    }
    return true;
}

bool OnePassAggregate::PinWindow(std::vector<PinnedField>& fields, ArraySet const& records, Window const& window) const {
    if (window.count == 0) return true;
    RecID const* ids = records.begin() + window.begin;
    RecID low = 0, high = 0;
    if (records.get_IsSorted()) {
        // Ascending: the first id past the record 0s and the last, with no
        // walk over the window on the calling thread.
        std::size_t k = 0;
        while (k < window.count && ids[k] == 0) ++k;
        if (k < window.count) {
            low = ids[k];
            high = ids[window.count - 1];
        }
    } else {
        for (std::size_t k = 0; k < window.count; ++k) {
            RecID const id = ids[k];
            if (id == 0) continue;
            if (low == 0 || id < low) low = id;
            if (id > high) high = id;
        }
    }
    if (low == 0) return true;
    // Whole chunks, as the readers copy them.
    RecID const first = (low - 1) / FieldCellRun::kChunk * FieldCellRun::kChunk;
    RecID const end = ((high - 1) / FieldCellRun::kChunk + 1) * FieldCellRun::kChunk;
    auto cellRange = [&](PinnedField const& f) {
        std::uint32_t const width = f.run->get_Width();
        return std::pair<std::uint64_t, std::uint64_t>(std::uint64_t(first) * width, std::uint64_t(end) * width);
    };
    auto nullRange = [&](PinnedField const& f) {
        return std::pair<std::uint64_t, std::uint64_t>(f.nullHeader + first / 8, f.nullHeader + end / 8);
    };
    // A window whose records lie too far apart to pin is read on the
    // calling thread: the cache must keep room for everything else.
    std::uint64_t pages = 0, room = ~std::uint64_t(0);
    for (PinnedField const& f : fields) {
        auto const [from, to] = cellRange(f);
        pages += PinnedFilePages::PagesOf(from, to);
        room = std::min(room, f.cells->get_CachePages() / 8);
        if (f.nulls) {
            auto const [nullFrom, nullTo] = nullRange(f);
            pages += PinnedFilePages::PagesOf(nullFrom, nullTo);
            room = std::min(room, f.nulls->get_CachePages() / 8);
        }
    }
    if (pages > room) return false;
    for (PinnedField& f : fields) {
        auto const [from, to] = cellRange(f);
        f.cells->Pin(from, to);
        if (f.nulls) {
            auto const [nullFrom, nullTo] = nullRange(f);
            f.nulls->Pin(nullFrom, nullTo);
        }
    }
    return true;
}

void OnePassAggregate::ShapeWindow(Window& window, std::size_t begin, std::size_t count, std::size_t stretches,
                                   std::size_t stretchRecords) const {
    window.begin = begin;
    window.count = count;
    window.stretchRecords = stretchRecords;
    if (window.stretches.size() != stretches) {
        window.stretches.resize(stretches);
        window.placed = std::make_unique<std::atomic<bool>[]>(stretches);
    }
    for (std::size_t s = 0; s < stretches; ++s) window.placed[s].store(false, std::memory_order_relaxed);
}

template <class Cells>
void OnePassAggregate::PlaceStretch(Cells& key, ArraySet const& records, std::size_t stretch, std::size_t parts,
                                    Window& window) const {
    Stretch& st = window.stretches[stretch];
    st.blocks = 0;
    st.reads = 0;
    std::size_t const from = stretch * window.stretchRecords;
    if (from >= window.count) return;
    std::size_t const to = std::min(window.count, from + window.stretchRecords);
    std::size_t const length = to - from;
    // The room stays from window to window.
    unsigned char* const partOf = st.partOf.Reach(length);
    std::uint32_t* const blockEnds = st.blockEnds.Reach(length);
    std::uint32_t counts[256] = {};
    RecID const* ids = records.begin() + window.begin;
    std::uint64_t reads = 0;
    long long keys[kBlock];
    unsigned char keyNulls[kBlock];
    for (std::size_t i = from; i < to;) {
        bool follow = false;
        std::size_t const end = BlockEnd(ids, i, to, records.get_IsSorted(), follow);
        std::size_t const count = end - i;
        blockEnds[st.blocks++] = static_cast<std::uint32_t>(end - from) | (follow ? kFollows : 0);
        if (ids[i] != 0) reads += count;
        ReadBlock(key, mKeyType, ids + i, count, follow, keys, keyNulls);
        // The NULL key's group is part 0's.
        unsigned char* const blockParts = partOf + (i - from);
        for (std::size_t k = 0; k < count; ++k) {
            unsigned char const p = keyNulls[k] ? 0 : static_cast<unsigned char>(PartOf(keys[k], parts));
            blockParts[k] = p;
            ++counts[p];
        }
        i = end;
    }
    st.reads = reads;
    // Each part's places, part after part.
    std::uint32_t next[256];
    for (std::size_t p = 0, at = 0; p < parts; ++p) {
        st.starts[p] = next[p] = static_cast<std::uint32_t>(at);
        at += counts[p];
    }
    st.starts[parts] = static_cast<std::uint32_t>(length);
    std::uint16_t* const places = st.places.Reach(length);
    for (std::size_t k = 0; k < length; ++k) places[next[partOf[k]]++] = static_cast<std::uint16_t>(k);
}

template <class Cells>
void OnePassAggregate::AddWindow(Part& part, std::size_t p, Cells& key, Cells* const* ofColumn,
                                 ArraySet const& records, Window const& window, std::size_t maxGroups) const {
    if (part.tooMany) return;
    std::size_t const columns = mColumns.size();
    long long keys[kBlock];
    unsigned char keyNulls[kBlock];
    std::uint32_t groups[kBlock];
    unsigned char nulls[kBlock];
    long long integers[kBlock];
    double reals[kBlock];
    RecID const* ids = records.begin() + window.begin;
    // The places of the part's records in the block being read, from the
    // stretch's start, and the block's start.
    std::uint16_t const* places = nullptr;
    std::size_t base = 0;
    auto pick = [&places, &base](std::size_t k) -> std::size_t { return places[k] - base; };
    // Stretch after stretch, each as soon as its reader has placed it: the
    // part's records in record order.
    for (std::size_t s = 0; s < window.stretches.size(); ++s) {
        while (!window.placed[s].load(std::memory_order_acquire)) std::this_thread::yield();
        Stretch const& st = window.stretches[s];
        if (st.blocks == 0) continue;
        std::size_t const from = s * window.stretchRecords;
        std::uint16_t const* at = st.places.data.get() + st.starts[p];
        std::uint16_t const* const last = st.places.data.get() + st.starts[p + 1];
        for (std::size_t b = 0, i = 0; b < st.blocks && at != last; ++b) {
            bool const follow = (st.blockEnds.data[b] & kFollows) != 0;
            std::size_t const end = st.blockEnds.data[b] & ~kFollows;
            std::size_t const span = end - i;
            // The part's records of the block: those of its places before
            // the block's end.
            places = at;
            while (at != last && *at < end) ++at;
            std::size_t const count = static_cast<std::size_t>(at - places);
            base = i;
            RecID const* const blockIds = ids + from + i;
            i = end;
            if (count == 0) continue;
            ReadChosen(key, mKeyType, blockIds, span, follow, count, pick, keys, keyNulls);
            for (std::size_t k = 0; k < count; ++k) {
                // The record's id is looked up only for a group met the
                // first time: it lies in another thread's array.
                groups[k] = keyNulls[k] ? kNoGroup : part.table.Met(keys[k]);
                if (groups[k] == kNoGroup)
                    groups[k] = MeetGroup(part, keys[k], keyNulls[k] != 0, blockIds[pick(k)], maxGroups);
                if (groups[k] == kNoGroup) {
                    part.tooMany = true;
                    return;
                }
            }
            for (std::size_t c = 0; c < columns; ++c) {
                Column const& column = mColumns[c];
                Block block{integers, reals, nulls, false};
                if (column.kind != HashAggregate::kCountStar)
                    block.anyNull =
                        IsIntegerKind(column.kind)
                            ? ReadChosen(*ofColumn[c], column.type, blockIds, span, follow, count, pick, integers, nulls)
                            : ReadChosen(*ofColumn[c], column.type, blockIds, span, follow, count, pick, reals, nulls);
                Accumulate(part, c, groups, block, count);
            }
        }
    }
}

std::size_t OnePassAggregate::WindowRecords(std::vector<PinnedField> const& fields, std::size_t records) const {
    // A window of all the records where that is not many.
    std::size_t most = std::clamp<std::size_t>(sWindowMost, kBlock, std::max<std::size_t>(records, kBlock));
    // At most 255 stretches of 2^16 records: a record's place in its
    // stretch is kept in two bytes.
    most = std::min<std::size_t>(most, std::size_t(255) << 16);
    // Few enough that the pages of a window's cells take at most the part
    // of a cache PinWindow allows.
    auto fits = [&fields](std::size_t n) {
        for (PinnedField const& f : fields) {
            std::uint64_t const room = f.cells->get_CachePages() / 8;
            // Two pages more than the cells take, for the chunks' edges.
            std::uint64_t pages = PinnedFilePages::PagesOf(0, std::uint64_t(n) * f.run->get_Width()) + 2;
            if (f.nulls) pages += PinnedFilePages::PagesOf(0, n / 8 + 1) + 2;
            if (pages > room) return false;
        }
        return true;
    };
    while (most > kStretch && !fits(most)) most /= 2;
    // Windows of about the same size: the last is not a small one alone.
    std::size_t const rounds = (records + most - 1) / most;
    return rounds <= 1 ? records : (records + rounds - 1) / rounds;
}

bool OnePassAggregate::RunInParts(ArraySet const& records, std::size_t maxGroups, std::vector<Part>& parts) {
    std::size_t const n = records.get_Count();
    std::size_t const partCount = parts.size();
    // How the workers read the cells: the calling thread holds the
    // serialisation for the whole pass (taken here, nested, where its
    // caller did not), so no client changes a page meanwhile, and locks in
    // their cache the pages of the window's chunks before the workers start
    // (PinnedFilePages); the workers read the cells in those pages in place
    // and call nothing of the cache, the files or the fields. The calling
    // thread alone pins and lets go, between the rounds. A window it cannot
    // pin (the records too far apart, files not in a cache) it groups itself
    // with the fields' runs, part after part; so does a thread that works
    // under a loaned serialisation (a task of a diagnose).
    StDatabaseSerial serial;
    std::vector<PinnedField> fields;
    std::vector<std::size_t> fieldOf;
    bool const pinning = !DatabaseSerial::LentToThisThread() && PinFields(fields, fieldOf);
    std::size_t const windowRecords = pinning ? WindowRecords(fields, n) : std::min<std::size_t>(n, kStretch);
    // The threads there are, no more than the parts (PartsFor keeps these
    // to the idle cores); stretches of kStretch records, a few a thread.
    std::size_t const threads = pinning ? std::min(ParallelPartsFor(~std::size_t(0), 1), partCount) : 1;
    std::size_t const stretches =
        pinning ? std::clamp<std::size_t>(windowRecords / kStretch, std::min({threads, windowRecords / kBlock + 1, std::size_t(255)}), 255)
                : 1;
    std::size_t const stretchRecords = std::max<std::size_t>(1, (windowRecords + stretches - 1) / stretches);
    // The pinned cells' readers: the key's of each stretch, then each
    // part's of every field it reads.
    std::vector<std::unique_ptr<PinnedChunk>> chunks;
    std::vector<PinnedChunk*> chunkOf;  // [part * columns + column]
    if (pinning) {
        for (std::size_t s = 0; s < stretches; ++s)
            chunks.push_back(std::make_unique<PinnedChunk>(*fields[0].cells, fields[0].nulls.get(), fields[0].nullHeader,
                                                           fields[0].run->get_Width()));
        for (std::size_t p = 0; p < partCount; ++p)
            for (PinnedField const& f : fields)
                chunks.push_back(
                    std::make_unique<PinnedChunk>(*f.cells, f.nulls.get(), f.nullHeader, f.run->get_Width()));
        chunkOf.assign(partCount * mColumns.size(), nullptr);
        for (std::size_t p = 0; p < partCount; ++p)
            for (std::size_t c = 0; c < mColumns.size(); ++c)
                if (mColumns[c].kind != HashAggregate::kCountStar)
                    chunkOf[p * mColumns.size() + c] = chunks[stretches + p * fields.size() + fieldOf[c]].get();
    }
    auto partKey = [&](std::size_t p) -> PinnedChunk& { return *chunks[stretches + p * fields.size()]; };
    std::vector<FieldCellRun*> runOf(mColumns.size(), nullptr);
    for (std::size_t c = 0; c < mColumns.size(); ++c) runOf[c] = mColumns[c].run;
    StPins pins{fields};
    Window window;
    std::uint64_t reads = 0;  // those of the pinned windows
    std::uint64_t readHere = 0;  // those of the windows the key's run read
    // A round a window: its stretches placed, then each part's records
    // added, in one round of tasks.
    for (std::size_t begin = 0; begin < n;) {
        std::size_t const count = std::min(stretches * stretchRecords, n - begin);
        ShapeWindow(window, begin, count, stretches, stretchRecords);
        if (pinning && PinWindow(fields, records, window)) {
            // Tasks are taken in order, so every reader's is taken by a
            // running thread before a part waits for its stretch.
            std::size_t const tasks = stretches + partCount;
            auto work = [&](std::size_t task) {
                if (task < stretches) {
                    PlaceStretch(*chunks[task], records, task, partCount, window);
                    window.placed[task].store(true, std::memory_order_release);
                    return;
                }
                std::size_t const p = task - stretches;
                AddWindow(parts[p], p, partKey(p), chunkOf.data() + p * mColumns.size(), records, window, maxGroups);
            };
            // Each thread takes the next task no thread has taken, so one
            // that starts late or loses its core holds up one task at most.
            std::atomic<std::size_t> taken{0};
            RunParallelParts(std::min(tasks, threads), [&](std::size_t) {
                for (std::size_t task; (task = taken.fetch_add(1)) < tasks;) work(task);
            });
            for (Stretch const& st : window.stretches) reads += st.reads;
        } else {
            // On the calling thread through the fields' runs, which count
            // their own reads.
            for (std::size_t s = 0; s < stretches; ++s) {
                PlaceStretch(mKey, records, s, partCount, window);
                window.placed[s].store(true, std::memory_order_release);
            }
            for (std::size_t p = 0; p < partCount; ++p)
                AddWindow(parts[p], p, mKey, runOf.data(), records, window, maxGroups);
            for (Stretch const& st : window.stretches) readHere += st.reads;
        }
        pins.Release();
        for (std::unique_ptr<PinnedChunk> const& chunk : chunks) chunk->Forget();
        std::size_t groups = 0;
        for (Part const& part : parts) {
            if (part.tooMany) return false;
            groups += part.groups;
        }
        if (groups > maxGroups) return false;
        begin += count;
    }
    // The reads the one part would have counted, on the fields' own runs
    // (the key's run counted those of the windows it read).
    mKey.CountReads(reads);
    for (Column const& column : mColumns)
        if (column.run) column.run->CountReads(reads + readHere);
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
    } else if (held.emplace_back(n, mColumns.size()); RunInRanges(records, maxGroups, parts, held[0]) != kRangesNot) {
        Part const& part = held[0];
        if (part.tooMany) return false;
        for (std::uint32_t const g : part.table.InKeyOrder(part.keys, part.nulls)) order.emplace_back(0, g);
    } else {
        held.clear();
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
            result.integers.resize(count);
        else
            result.reals.resize(count);
        result.nulls.resize(count);
        long long* const integers = result.integers.data();
        double* const reals = result.reals.data();
        unsigned char* const nulls = result.nulls.data();
        // Each part's array of one of the column's accumulators, read as
        // plain pointers: a group's value is then one load, where through
        // the part and the accumulator it was three.
        auto ofParts = [&](auto member) {
            using T = typename std::remove_reference_t<decltype(parts[0].accumulators[c].*member)>::value_type;
            std::vector<T const*> arrays(parts.size());
            for (std::size_t p = 0; p < parts.size(); ++p) arrays[p] = (parts[p].accumulators[c].*member).data();
            return arrays;
        };
        // A loop a kind, not a test of the kind a group.
        auto each = [&](auto const& put) {
            for (std::size_t r = 0; r < count; ++r) put(r, order[r].first, order[r].second);
        };
        // A sum, least or greatest value of the groups, NULL where a group
        // saw no value.
        auto eachSeen = [&](auto member, auto* out) {
            auto const values = ofParts(member);
            auto const seen = ofParts(&Accumulator::seen);
            each([&](std::size_t r, std::uint32_t p, std::uint32_t g) {
                out[r] = values[p][g];
                nulls[r] = !seen[p][g];
            });
        };
        switch (kind) {
            case HashAggregate::kCountStar:
            case HashAggregate::kCount: {
                auto const counts = ofParts(&Accumulator::counts);
                // No groups leave the flags' vector empty, its data null.
                std::fill_n(nulls, count, 0);
                each([&](std::size_t r, std::uint32_t p, std::uint32_t g) { integers[r] = counts[p][g]; });
                break;
            }
            case HashAggregate::kSumInteger:
            case HashAggregate::kMinInteger:
            case HashAggregate::kMaxInteger:
                eachSeen(&Accumulator::integers, integers);
                break;
            case HashAggregate::kSumReal:
            case HashAggregate::kMinReal:
            case HashAggregate::kMaxReal:
                eachSeen(&Accumulator::reals, reals);
                break;
            case HashAggregate::kAvgInteger:
            case HashAggregate::kAvgReal: {
                auto const counts = ofParts(&Accumulator::counts);
                auto const wide = ofParts(&Accumulator::wide);
                auto const sums = ofParts(&Accumulator::reals);
                bool const wideSums = kind == HashAggregate::kAvgInteger;
                each([&](std::size_t r, std::uint32_t p, std::uint32_t g) {
                    std::uint32_t const n = counts[p][g];
                    nulls[r] = n == 0;
                    if (n == 0) return;
                    // As HashAggregate divides: the sum over the count in long double.
                    reals[r] = static_cast<double>(
                        (wideSums ? static_cast<long double>(wide[p][g]) : static_cast<long double>(sums[p][g])) / n);
                });
                break;
            }
        }
    }
}

}  // namespace orx::zsql
