#include "tables/value_sort.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "fields/field_imp.h"
#include "fields/i_field_ex.h"
#include "indexes/building/alg_build_index.h"
#include "indexes/building/map_set.h"
#include "tasks/parallel_parts.h"
#include "tasks/task_qsort_mt.h"
#include "zshared/containers/set_algebra.h"
#include "zshared/values/value_category.h"

namespace orx {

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

// One key and the record id as a single number: rank, word, id from the top.
KeyRow RowOf(KeyWord k, RecID id) { return KeyRow{k.rank} << 96 | KeyRow{k.word} << 32 | id; }

// The rows of one key that a sort keeps: every row, or, where it keeps
// far fewer than it is given (ORDER BY ... LIMIT), only the least `keep`
// met so far, in a heap: the top rows of a large set are found in one pass
// without holding a row of each record. The rows are a total order (the
// record id ends each), so the rows kept are those a full sort puts first.
class KeptRows {
public:
    KeptRows(std::size_t n, std::uint64_t keep) : mHeap(keep < n / 8), mKeep(static_cast<std::size_t>(keep)) {
        rows.reserve(mHeap ? mKeep : n);
    }
    void Add(KeyRow row) {
        if (!mHeap) {
            rows.push_back(row);
        } else if (rows.size() < mKeep) {
            rows.push_back(row);
            std::push_heap(rows.begin(), rows.end());
        } else if (mKeep != 0 && row < rows.front()) {
            std::pop_heap(rows.begin(), rows.end());
            rows.back() = row;
            std::push_heap(rows.begin(), rows.end());
        }
    }

    std::vector<KeyRow> rows;

private:
    bool mHeap;
    std::size_t mKeep;
};

// The rows of one key of 64-bit cells (LLong, ULLong, Double), the cells
// read from the field's value file a run at a time; false, with nothing
// added, when the field does not keep such cells or the ids do not ascend.
bool RowsFromCells(Set const& records, KeyReader const& reader, std::size_t n, KeptRows& rows) {
    auto* field = dynamic_cast<Field_Imp*>(reader.field);
    if (!field || n == 0) return false;
    std::vector<RecID> ids;
    ids.reserve(n);
    // A bit set gives its ids a word at a time.
    if (records.get_Kind() == ESetKind::kBitSet) {
        static_cast<BitSet const&>(records).ForEach([&ids](RecID id) { ids.push_back(id); });
    } else {
        smart_ptr<SetIterator> it = records.MakeNewIterator();
        for (RecID id = it->First(); id; id = it->Next()) ids.push_back(id);
    }
    std::vector<std::uint64_t> cells(ids.size());
    if (!field->ReadCells64(ids.data(), cells.data(), ids.size())) return false;
    smart_ptr<BitSet> nulls = field->get_Nullable() ? field->FindNulls(nullptr, kSearchScan) : nullptr;
    if (nulls && nulls->get_IsEmpty()) nulls = nullptr;
    KeyWord const null = reader.Null();
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (nulls && nulls->Contains(ids[i])) {
            rows.Add(RowOf(null, ids[i]));
            continue;
        }
        std::uint64_t w = cells[i];
        switch (reader.form) {
            case KeyForm::kSigned: w ^= std::uint64_t{1} << 63; break;
            case KeyForm::kReal: w = OrderedRealWord(std::bit_cast<double>(w)); break;
            default: break;
        }
        rows.Add(RowOf({1, reader.descending ? ~w : w}, ids[i]));
    }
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
    smart_ptr<SetIterator> it = records.MakeNewIterator();
    std::size_t n = static_cast<std::size_t>(records.get_Count());
    // The words of a huge set would not fit beside the data: the sort maps
    // order it within their own budget.
    std::uint64_t bytes = std::uint64_t(n) * (keys == 1 ? 16 : 8 + keys * sizeof(KeyWord));
    if (bytes > BuildIndexNumericMemoryBudget()) return nullptr;
    if (keys == 1 && HasSmallKeys(readers[0].field->get_Type()))
        if (smart_ptr<ArraySet> sorted = SortByImages(records, *order.get_ItemAt(1), keep)) return sorted;
    smart_ptr<ArraySet> sorted(new ArraySet(static_cast<RecID>(std::min<std::uint64_t>(n, keep))));
    // Ties go by ascending record id, as the sort maps order them.
    if (keys == 1) {
        KeptRows kept(n, keep);
        if (!RowsFromCells(records, readers[0], n, kept))
            for (RecID id = it->First(); id; id = it->Next()) kept.Add(RowOf(readers[0].Read(id), id));
        std::vector<KeyRow>& rows = kept.rows;
        OrderRows(rows, keep, std::less<KeyRow>());
        AppendInOrder(*sorted, rows.size(), [&](std::size_t i) { return static_cast<RecID>(rows[i]); });
        return sorted;
    }
    std::vector<RecID> ids;
    ids.reserve(n);
    std::vector<KeyWord> words;
    words.reserve(n * keys);
    for (RecID id = it->First(); id; id = it->Next()) {
        ids.push_back(id);
        for (KeyReader const& reader : readers) words.push_back(reader.Read(id));
    }
    std::vector<std::uint32_t> rows(ids.size());
    for (std::uint32_t i = 0; i < rows.size(); ++i) rows[i] = i;
    OrderRows(rows, keep, [&](std::uint32_t x, std::uint32_t y) {
        KeyWord const* a = &words[static_cast<std::size_t>(x) * keys];
        KeyWord const* b = &words[static_cast<std::size_t>(y) * keys];
        for (std::uint32_t k = 0; k < keys; ++k)
            if (!(a[k] == b[k])) return a[k] < b[k];
        return ids[x] < ids[y];
    });
    AppendInOrder(*sorted, rows.size(), [&](std::size_t i) { return ids[rows[i]]; });
    return sorted;
}

}  // namespace orx
