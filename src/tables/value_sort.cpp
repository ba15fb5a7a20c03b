#include "tables/value_sort.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "fields/field_imp.h"
#include "fields/i_cell_reader.h"
#include "fields/i_field_ex.h"
#include "indexes/building/alg_build_index.h"
#include "indexes/building/map_set.h"
#include "tasks/parallel_parts.h"
#include "tasks/parallel_radix_sort.h"
#include "tasks/task_qsort_mt.h"
#include "zshared/containers/set_algebra.h"
#include "zshared/values/value_category.h"

namespace orx {

std::atomic<std::size_t> gTopN_CellsPerTask{std::size_t(1) << 16};

namespace {

// How a key's values are read into an unsigned word that orders as they do.
enum class KeyForm { kSigned, kUnsigned, kReal, kNone };

KeyForm FormOf(I_FieldEx const& field) {
    switch (field.get_Value()->get_Category()) {
        case vcIntegerType:
        case vcDateType:
        case vcTimeType:
        case vcDateTimeType: return KeyForm::kSigned;  // dates and times hold their encoded integer
        case vcUIntegerType: return KeyForm::kUnsigned;
        case vcRealType:
        case vcMoneyType: return KeyForm::kReal;
        default: return KeyForm::kNone;
    }
}

// One key of one record, in a form that orders with plain comparisons:
// rank 0 sorts before every value, 2 after (NULL comes first ascending,
// last descending, unless the key puts it at the other end), 1 is a value
// whose word orders in the key's direction.
struct KeyWord {
    std::uint8_t rank;
    std::uint64_t word;
};

inline bool operator<(KeyWord const& x, KeyWord const& y) {
    return x.rank != y.rank ? x.rank < y.rank : x.word < y.word;
}

inline bool operator==(KeyWord const& x, KeyWord const& y) { return x.rank == y.rank && x.word == y.word; }

std::uint64_t OrderedRealWord(double d) {
    // NaN orders after every number, so that the order stays total.
    if (std::isnan(d)) return ~std::uint64_t{0};
    if (d == 0) d = 0;  // -0 and +0 are equal
    std::uint64_t bits = std::bit_cast<std::uint64_t>(d);
    return (bits >> 63) ? ~bits : bits | (std::uint64_t{1} << 63);
}

std::uint64_t OrderedWord(I_Value const& value, KeyForm form) {
    switch (form) {
        case KeyForm::kSigned: return static_cast<std::uint64_t>(value.get_LLong()) ^ (std::uint64_t{1} << 63);
        case KeyForm::kUnsigned: return value.get_ULLong();
        default: break;
    }
    return OrderedRealWord(value.get_Double());
}

// The word of a cell as ReadCells64 reads it, ordered in the key's
// direction.
inline std::uint64_t CellWord(std::uint64_t cell, KeyForm form, bool descending) {
    switch (form) {
        case KeyForm::kSigned: cell ^= std::uint64_t{1} << 63; break;
        case KeyForm::kReal: cell = OrderedRealWord(std::bit_cast<double>(cell)); break;
        default: break;
    }
    return descending ? ~cell : cell;
}

struct KeyReader {
    I_FieldEx* field;
    KeyForm form;
    bool descending;
    bool nullsLast;
    smart_ptr<I_Value> scratch;

    KeyWord Null() const { return {static_cast<std::uint8_t>(nullsLast ? 2 : 0), 0}; }
    KeyWord Read(RecID id) const {
        field->ReadValue(id, scratch.get());
        if (scratch->get_IsNull()) return Null();
        std::uint64_t w = OrderedWord(*scratch, form);
        return {1, descending ? ~w : w};
    }
};

using KeyRow = unsigned __int128;

// From this many rows on a whole sort of one key goes by radix, where the
// comparison sort costs less below.
constexpr std::size_t kRadixRowsFrom = 4096;

// One key and the record id as a single number: rank, word, id from the top.
KeyRow RowOf(KeyWord k, RecID id) { return KeyRow{k.rank} << 96 | KeyRow{k.word} << 32 | id; }

// The rows of a sort that it keeps: every row, or, where it keeps far
// fewer than it is given (ORDER BY ... LIMIT), only the least `keep` met
// so far by `less`, in a heap: the top rows of a large set are found in
// one pass without ordering a row of each record. The rows are a total
// order (the record id ends each), so the rows kept are those a full sort
// puts first.
template <class Row, class Less = std::less<Row>>
class KeptRows {
public:
    KeptRows(std::size_t n, std::uint64_t keep, Less less = Less())
        : mHeap(keep < n / 8), mKeep(static_cast<std::size_t>(keep)), mLess(less) {
        rows.reserve(mHeap ? mKeep : n);
    }
    void Add(Row row) {
        if (!mHeap) {
            rows.push_back(row);
        } else if (rows.size() < mKeep) {
            rows.push_back(row);
            std::push_heap(rows.begin(), rows.end(), mLess);
        } else if (mKeep != 0 && mLess(row, rows.front())) {
            std::pop_heap(rows.begin(), rows.end(), mLess);
            rows.back() = row;
            std::push_heap(rows.begin(), rows.end(), mLess);
        }
    }
    // What a row must order before to be kept: the greatest row kept once
    // the heap is full (none can where it keeps none); for unsigned rows.
    Row Bound() const {
        if (!mHeap || rows.size() < mKeep) return ~Row{0};
        return mKeep ? rows.front() : Row{0};
    }

    std::vector<Row> rows;

private:
    bool mHeap;
    std::size_t mKeep;
    Less mLess;
};

// The ids of the set, in its order; a bit set gives them a word at a time.
std::vector<RecID> ListIds(Set const& records, std::size_t n) {
    std::vector<RecID> ids;
    ids.reserve(n);
    if (records.get_Kind() == ESetKind::kBitSet) {
        static_cast<BitSet const&>(records).ForEach([&ids](RecID id) { ids.push_back(id); });
    } else {
        smart_ptr<SetIterator> it = records.MakeNewIterator();
        for (RecID id = it->First(); id; id = it->Next()) ids.push_back(id);
    }
    return ids;
}

// The ids of a set a chunk at a time, in its order: chunk(ids, count) for
// each. A top-N needs no list of every id, and a chunk's ids and cells stay
// in the cache where whole-set vectors (and their fresh pages each query)
// would not.
constexpr std::size_t kIdChunk = 2048;

template <class Chunk>
void ForIdChunks(Set const& records, Chunk const& chunk) {
    std::vector<RecID> ids;
    ids.reserve(kIdChunk);
    auto add = [&](RecID id) {
        ids.push_back(id);
        if (ids.size() == kIdChunk) {
            chunk(ids);
            ids.clear();
        }
    };
    if (records.get_Kind() == ESetKind::kBitSet) {
        static_cast<BitSet const&>(records).ForEach(add);
    } else {
        smart_ptr<SetIterator> it = records.MakeNewIterator();
        for (RecID id = it->First(); id; id = it->Next()) add(id);
    }
    if (!ids.empty()) chunk(ids);
}

// put(i, word) for the key of each record ids[i], the cells read from the
// field's value file a run at a time (into cells, kept by the caller across
// chunks; nulls: the field's NULL records or null for none); false, with
// nothing put, when the field does not keep plain number cells or the ids
// do not ascend.
template <class Put>
bool ReadKeyCells(std::vector<RecID> const& ids, KeyReader const& reader, BitSet const* nulls,
                  std::vector<std::uint64_t>& cells, Put const& put) {
    auto* field = dynamic_cast<Field_Imp*>(reader.field);
    if (!field || ids.empty()) return false;
    cells.resize(ids.size());
    if (!field->ReadCells64(ids.data(), cells.data(), ids.size())) return false;
    KeyWord const null = reader.Null();
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (nulls && nulls->Contains(ids[i])) {
            put(i, null);
            continue;
        }
        put(i, KeyWord{1, CellWord(cells[i], reader.form, reader.descending)});
    }
    return true;
}

// The NULL records of a key's field, null where it has none.
smart_ptr<BitSet> NullsOf(KeyReader const& reader) {
    auto* field = dynamic_cast<Field_Imp*>(reader.field);
    smart_ptr<BitSet> nulls = field && field->get_Nullable() ? field->FindNulls(nullptr, kSearchScan) : nullptr;
    return nulls && !nulls->get_IsEmpty() ? nulls : nullptr;
}

// put(i, word) for every id of the chunk: from the cells where the field
// keeps them, else value by value.
template <class Put>
void ReadKeys(std::vector<RecID> const& ids, KeyReader const& reader, BitSet const* nulls,
              std::vector<std::uint64_t>& cells, Put const& put) {
    if (!ReadKeyCells(ids, reader, nulls, cells, put))
        for (std::size_t i = 0; i < ids.size(); ++i) put(i, reader.Read(ids[i]));
}

// The rows of the first `keep` records of a bit set by one key, unordered:
// the key's cells read where they lie, the file cut into parts on the
// workers, each keeping a heap of its own, the heaps' rows put together.
// The rows are a total order, so the rows kept are the same however the
// records are cut. False where the field keeps no plain cells.
bool TopOfCells(BitSet const& records, KeyReader const& reader, BitSet const* nulls, std::uint64_t keep,
                std::vector<KeyRow>& rows) {
    auto const* cells = dynamic_cast<I_CellReader const*>(reader.field);
    if (!cells) return false;
    std::size_t const n = static_cast<std::size_t>(records.get_Count());
    std::size_t const parts = ParallelPartsFor(n, gTopN_CellsPerTask.load());
    std::vector<KeptRows<KeyRow>> kept(parts, KeptRows<KeyRow>(n, keep));
    std::uint64_t const* const sel = records.get_Words();
    std::uint64_t const* const nullWords = nulls ? nulls->get_Words() : nullptr;
    std::size_t const nullCount = nulls ? nulls->get_WordCount() : 0;
    KeyForm const form = reader.form;
    bool const descending = reader.descending;
    bool const read = cells->VisitCells64(
        records, parts, [&](std::size_t part, std::size_t firstWord, std::size_t words, std::uint64_t const* block) {
            KeptRows<KeyRow>& mine = kept[part];
            KeyRow bound = mine.Bound();
            for (std::size_t w = 0; w < words; ++w) {
                std::size_t const word = firstWord + w;
                std::uint64_t mask = sel[word];
                if (word < nullCount) mask &= ~nullWords[word];
                while (mask) {
                    int const bit = std::countr_zero(mask);
                    mask &= mask - 1;
                    std::uint64_t const x = CellWord(block[w * 64 + static_cast<std::size_t>(bit)], form, descending);
                    KeyRow const row = RowOf(KeyWord{1, x}, static_cast<RecID>(word * 64 + static_cast<std::size_t>(bit) + 1));
                    if (row < bound) {
                        mine.Add(row);
                        bound = mine.Bound();
                    }
                }
            }
        });
    if (!read) return false;
    if (nulls) {
        KeyWord const null = reader.Null();
        nulls->ForEach([&](RecID id) {
            if (records.Contains(id)) kept[0].Add(RowOf(null, id));
        });
    }
    rows.clear();
    for (KeptRows<KeyRow> const& part : kept) rows.insert(rows.end(), part.rows.begin(), part.rows.end());
    return true;
}

// Orders the rows [0, n) with `less` and answers the first `keep` of them
// (all of them when keep is at least n).
template <class Row, class Less>
void OrderRows(std::vector<Row>& rows, std::uint64_t keep, Less less) {
    if (keep < rows.size()) {
        std::partial_sort(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(keep), rows.end(), less);
        rows.resize(static_cast<std::size_t>(keep));
    } else {
        qsort_threaded_mt(rows.data(), rows.data() + rows.size(), less);
    }
}

// Appends idAt(0) .. idAt(count - 1) to `to`: the ids are taken on the
// workers and appended at once.
template <class IdAt>
void AppendInOrder(ArraySet& to, std::size_t count, IdAt const& idAt) {
    if (count == 0) return;
    std::unique_ptr<RecID[]> ids(new RecID[count]);
    std::size_t const parts = ParallelPartsFor(count, gRadixSort_ItemsPerTask.load());
    std::size_t const slice = (count + parts - 1) / parts;
    RunParallelParts(parts, [&](std::size_t part) {
        for (std::size_t i = part * slice, e = std::min(count, i + slice); i < e; ++i) ids[i] = idAt(i);
    });
    to.AppendItems(ids.get(), static_cast<RecID>(count), false);
}

// One key of at most 32 bits over the whole set: its images come from the
// field's value file a run of cells at a time and go through the stable
// radix sort on the workers, so that equal keys keep ascending record ids.
// Null when the set is not a plain set of distinct ids.
smart_ptr<ArraySet> SortByImages(Set const& records, SortItem const& item, std::uint64_t keep) {
    I_FieldEx* field = item.mField;
    bool descending = item.mOrder != kOrderAscending;
    smart_ptr<BitSet> bits;
    if (records.get_Kind() == ESetKind::kBitSet) {
        bits = smart_ptr<BitSet>(static_cast<BitSet*>(records.Clone().get()));
    } else {
        RecID top = 0;
        smart_ptr<SetIterator> it = records.MakeNewIterator();
        for (RecID id = it->First(); id; id = it->Next()) top = std::max(top, id);
        bits = ToBitSet(records, top);
        if (bits->get_Count() != records.get_Count()) return nullptr;
    }
    smart_ptr<BitSet> nulls;
    if (field->get_Nullable() && !bits->get_IsEmpty()) {
        nulls = field->FindNulls(bits, kSearchScan);
        if (nulls && nulls->get_IsEmpty()) nulls = nullptr;
        if (nulls) bits->Difference(*nulls);
    }
    std::vector<MapSet::Item> pairs;
    pairs.reserve(static_cast<std::size_t>(bits->get_Count()));
    ReadKeyImages(field, *bits, pairs);
    MapSet::RadixSortByKey(pairs, descending);
    std::uint64_t total = std::uint64_t(pairs.size()) + (nulls ? nulls->get_Count() : 0);
    smart_ptr<ArraySet> sorted(new ArraySet(static_cast<RecID>(std::min(total, keep))));
    std::uint64_t left = keep;
    // NULL comes first ascending and last descending (or at the other end
    // when the key says so), by ascending id.
    bool const nullsFirst = descending == item.mNullsOpposite;
    auto appendNulls = [&] {
        if (nulls) nulls->ForEach([&](RecID id) {
                if (left) --left, sorted->Append(id);
            });
    };
    if (nullsFirst) appendNulls();
    std::size_t const take = static_cast<std::size_t>(std::min<std::uint64_t>(pairs.size(), left));
    AppendInOrder(*sorted, take, [&](std::size_t i) { return pairs[i].rec; });
    left -= take;
    if (!nullsFirst) appendNulls();
    return sorted;
}

}  // namespace

bool CanSortByValues(SortOrder const& order) {
    std::uint32_t keys = order.get_Count();
    if (keys == 0) return false;
    for (std::uint32_t k = 1; k <= keys; ++k) {
        I_FieldEx* field = order.get_ItemAt(k)->mField;
        if (!field || field->get_IsMethod() || FormOf(*field) == KeyForm::kNone) return false;
    }
    return true;
}

smart_ptr<ArraySet> SortByValues(Set const& records, SortOrder const& order, std::uint64_t keep) {
    if (!CanSortByValues(order)) return nullptr;
    std::uint32_t keys = order.get_Count();
    std::vector<KeyReader> readers;
    readers.reserve(keys);
    for (std::uint32_t k = 1; k <= keys; ++k) {
        SortItem const* item = order.get_ItemAt(k);
        bool const descending = item->mOrder != kOrderAscending;
        readers.push_back({item->mField, FormOf(*item->mField), descending, descending != item->mNullsOpposite,
                           item->mField->get_Value()->Clone(false)});
    }
    std::size_t n = static_cast<std::size_t>(records.get_Count());
    // The words of a huge set would not fit beside the data: the sort maps
    // order it within their own budget.
    std::uint64_t bytes = std::uint64_t(n) * (keys == 1 ? 16 : 8 + keys * sizeof(KeyWord));
    if (bytes > BuildIndexNumericMemoryBudget()) return nullptr;
    // A top far below the count keeps a heap; small keys of a whole sort
    // go through the radix sort.
    bool const top = keep < n / 8;
    if (keys == 1 && !top && HasSmallKeys(readers[0].field->get_Type()))
        if (smart_ptr<ArraySet> sorted = SortByImages(records, *order.get_ItemAt(1), keep)) return sorted;
    smart_ptr<ArraySet> sorted(new ArraySet(static_cast<RecID>(std::min<std::uint64_t>(n, keep))));
    // Ties go by ascending record id, as the sort maps order them.
    if (keys == 1) {
        KeptRows<KeyRow> kept(n, keep);
        smart_ptr<BitSet> const nulls = NullsOf(readers[0]);
        std::vector<KeyRow>& rows = kept.rows;
        if (!top || records.get_Kind() != ESetKind::kBitSet ||
            !TopOfCells(static_cast<BitSet const&>(records), readers[0], nulls.get(), keep, rows)) {
            std::vector<std::uint64_t> cells;
            ForIdChunks(records, [&](std::vector<RecID> const& ids) {
                ReadKeys(ids, readers[0], nulls.get(), cells,
                         [&](std::size_t i, KeyWord w) { kept.Add(RowOf(w, ids[i])); });
            });
        }
        if (keep >= rows.size() && rows.size() >= kRadixRowsFrom)
            // Every row in order: a radix sort over the bits of the rank, the
            // word and the id (a total order, so stable or not alike).
            ParallelRadixSort(rows.data(), rows.size(), gRadixSort_ItemsPerTask.load(), [](KeyRow row) { return row; });
        else
            OrderRows(rows, keep, std::less<KeyRow>());
        AppendInOrder(*sorted, rows.size(), [&](std::size_t i) { return static_cast<RecID>(rows[i]); });
        return sorted;
    }
    std::vector<RecID> const ids = ListIds(records, n);
    // The words key by key, each key's cells a run at a time where it can.
    std::vector<KeyWord> words(ids.size() * keys);
    std::vector<std::uint64_t> cells;
    for (std::uint32_t k = 0; k < keys; ++k) {
        smart_ptr<BitSet> const nulls = NullsOf(readers[k]);
        ReadKeys(ids, readers[k], nulls.get(), cells, [&](std::size_t i, KeyWord w) { words[i * keys + k] = w; });
    }
    auto less = [&](std::uint32_t x, std::uint32_t y) {
        KeyWord const* a = &words[static_cast<std::size_t>(x) * keys];
        KeyWord const* b = &words[static_cast<std::size_t>(y) * keys];
        for (std::uint32_t k = 0; k < keys; ++k)
            if (!(a[k] == b[k])) return a[k] < b[k];
        return ids[x] < ids[y];
    };
    KeptRows<std::uint32_t, decltype(less)> kept(ids.size(), keep, less);
    for (std::uint32_t i = 0; i < ids.size(); ++i) kept.Add(i);
    std::vector<std::uint32_t>& rows = kept.rows;
    OrderRows(rows, keep, less);
    AppendInOrder(*sorted, rows.size(), [&](std::size_t i) { return ids[rows[i]]; });
    return sorted;
}

}  // namespace orx
