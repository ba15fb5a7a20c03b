#include "indexes/building/alg_build_index.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

#include "indexes/index_imp.h"
#include "indexes/building/map_set.h"
#include "indexes/building/value_sorter.h"
#include "kernel/errors/exceptions.h"
#include "schema/routines/i_method_sql.h"
#include "storage/fields/i_fld_storage.h"
#include "storage/files/file_spans.h"
#include "storage/files/i_logical_file.h"
#include "storage/fields/index_maker.h"
#include "tables/i_table_ex.h"
#include "tasks/parallel_parts.h"
#include "fields/field_scan_split.h"
#include "zshared/values/field_types.h"
#include "zshared/containers/mem_ptr.h"

namespace orx {

std::atomic<std::uint64_t> gBuildIndex_NumericMemoryLimit{0};

std::uint64_t BuildIndexNumericMemoryBudget() {
    std::uint64_t limit = gBuildIndex_NumericMemoryLimit.load();
    return limit ? limit : getTotalSystemMemory() / 4;
}

namespace {

// The value object a build reads into: an independent copy of the field's.
smart_ptr<I_Value> WorkValueOf(I_FieldEx* field) {
    smart_ptr<I_Value> value = field->get_Value();
    if (!value) throw xFeatureError(0xA000, "The field has no value to index");
    return value->Clone(true);
}

// A selection may name record ids past the table's last record slot (a set
// made for a larger table): such records have no value and no pair.
smart_ptr<BitSet> WithinTable(I_TableEx* table, smart_ptr<BitSet> records) {
    RecID physical = table->get_PhysicalRecordCount();
    if (!records || physical == 0 || records->get_MaxValue() <= physical) return records;
    if (records->FindNext(physical) == 0) return records;
    smart_ptr<BitSet> clipped(new BitSet(*records));
    clipped->ExcludeRange(physical + 1, records->get_MaxValue());
    return clipped;
}

bool IsEmpty(smart_ptr<BitSet> const& set) { return !set || set->get_IsEmpty(); }

}  // namespace

// Integer keys of at most 32 bits have an unsigned image in key order.
bool HasSmallKeys(std::uint32_t type) {
    switch (type) {
        case kTypeByte:
        case kTypeShort:
        case kTypeUShort:
        case kTypeMedium:
        case kTypeUMedium:
        case kTypeLong:
        case kTypeULong:
        case kTypeDate:
        case kTypeTime:
        case kTypeObjectPtr: return MapSet::HasImage(type);
        default: return false;
    }
}

namespace {

using Pairs = std::vector<MapSet::Item>;

// Signed keys are biased so that their images sort as unsigned numbers.
template <class T>
std::uint32_t ImageOfCell(char const* cell) {
    T v;
    std::memcpy(&v, cell, sizeof v);
    if constexpr (std::is_signed_v<T>) return static_cast<std::uint32_t>(std::int32_t(v)) + MapSet::kSignedBias;
    return static_cast<std::uint32_t>(v);
}

// Keys straight from the field's value file, a run of cells at a time: one
// cell of `width` bytes per record, record r at (r - 1) x width. This is the
// form for files that are read into a buffer, and for cells a split read
// leaves: from record `from` on.
template <class T>
void ReadCellImagesInRuns(I_LogicalFile& file, BitSet const& records, RecID from, MapSet::Item* out) {
    constexpr RecID kChunk = 16384;
    std::vector<char> cells(std::size_t(kChunk) * sizeof(T));
    std::uint64_t length = file.get_Length();
    RecID chunkFirst = 0, chunkEnd = 0;  // records [chunkFirst, chunkEnd) are in cells
    for (RecID id = from ? records.FindNext(from - 1) : 0; id != 0; id = records.FindNext(id)) {
        if (id >= chunkEnd) {
            chunkFirst = id;
            chunkEnd = id + kChunk;
            std::uint64_t offset = std::uint64_t(id - 1) * sizeof(T);
            std::uint64_t want = std::uint64_t(kChunk) * sizeof(T);
            std::uint64_t have = offset < length ? std::min(want, length - offset) : 0;
            // Cells past the file's end read as zero bytes, as new cells are.
            if (have < want) std::memset(cells.data() + have, 0, want - have);
            if (have) file.Read(cells.data(), offset, static_cast<std::uint32_t>(have));
        }
        *out++ = MapSet::Item{ImageOfCell<T>(cells.data() + std::size_t(id - chunkFirst) * sizeof(T)), id};
    }
}

// The same for every record of the set, in record order, appended to
// pairs. The cells are read where they lie (a memory file's bytes or the
// cache's pages), split among worker tasks by ranges of the file: each
// record's pair has its place from the counts of the set's words before
// it, so the parts write apart and the order is that of one thread.
template <class T>
void ReadCellImages(I_LogicalFile& file, BitSet const& records, Pairs& pairs) {
    constexpr std::uint64_t kWidth = sizeof(T);
    std::uint64_t const* sel = records.get_Words();
    std::size_t const wordCount = records.get_WordCount();
    std::vector<std::size_t> at(wordCount + 1);
    std::size_t n = 0;
    for (std::size_t w = 0; w < wordCount; ++w) {
        at[w] = n;
        n += static_cast<std::size_t>(std::popcount(sel[w]));
    }
    at[wordCount] = n;
    std::size_t const base = pairs.size();
    pairs.resize(base + n);
    MapSet::Item* out = pairs.data() + base;
    if (n == 0) return;
    std::size_t first = 0, last = wordCount;
    while (sel[first] == 0) ++first;
    while (sel[last - 1] == 0) --last;
    // Whole cells within the file are read in place; the rest in runs.
    std::uint64_t const wholeCells = file.get_Length() / kWidth;
    std::uint64_t const begin = std::uint64_t(first) * 64;
    std::uint64_t const end = std::min<std::uint64_t>(std::uint64_t(last) * 64, wholeCells);
    std::atomic<bool> uneven{false};
    if (begin < end) {
        std::size_t parts = ParallelPartsFor(static_cast<std::size_t>(end - begin), gFieldScan_CellsPerTask.load());
        VisitFileBytesInParts(
            file, begin * kWidth, (end - begin) * kWidth, parts, [&](std::size_t, FileSpan const* spans, std::size_t count) {
                for (std::size_t i = 0; i < count; ++i) {
                    FileSpan const& span = spans[i];
                    if (span.offset % kWidth != 0 || span.length % kWidth != 0) {
                        uneven = true;
                        return;
                    }
                    std::uint64_t const c0 = span.offset / kWidth, c1 = c0 + span.length / kWidth;
                    for (std::uint64_t c = c0; c < c1;) {
                        std::size_t const w = static_cast<std::size_t>(c / 64);
                        std::uint64_t const stop = std::min<std::uint64_t>(c1, (std::uint64_t(w) + 1) * 64);
                        unsigned const lo = static_cast<unsigned>(c % 64), hi = static_cast<unsigned>(stop - std::uint64_t(w) * 64);
                        std::uint64_t const below = lo ? (~std::uint64_t(0) >> (64 - lo)) : 0;
                        std::uint64_t const upTo = hi == 64 ? ~std::uint64_t(0) : (~std::uint64_t(0) >> (64 - hi));
                        std::uint64_t bits = sel[w] & upTo & ~below;
                        MapSet::Item* to = out + at[w] + static_cast<std::size_t>(std::popcount(sel[w] & below));
                        while (bits) {
                            std::uint64_t const cell = std::uint64_t(w) * 64 + static_cast<unsigned>(std::countr_zero(bits));
                            *to++ = MapSet::Item{ImageOfCell<T>(span.data + (cell - c0) * kWidth), static_cast<RecID>(cell + 1)};
                            bits &= bits - 1;
                        }
                        c = stop;
                    }
                }
            });
    }
    if (uneven) {
        ReadCellImagesInRuns<T>(file, records, 1, out);
        return;
    }
    // Records whose cells end past the file's last whole cell.
    if (end < std::uint64_t(last) * 64) {
        RecID from = static_cast<RecID>(std::max(end, begin) + 1);
        std::uint64_t w = (from - 1) / 64;
        std::uint64_t const lo = (from - 1) % 64;
        std::size_t place = at[w] + static_cast<std::size_t>(std::popcount(sel[w] & (lo ? (~std::uint64_t(0) >> (64 - lo)) : 0)));
        ReadCellImagesInRuns<T>(file, records, from, out + place);
    }
}

// The field's value file when its cells are plain integers in the machine's
// byte order; null when values must be read one by one.
I_LogicalFile* PlainCellFile(I_FieldEx* field, std::uint32_t width) {
    if (field->get_IsMethod() || field->get_JoinColumnIndex() != 0) return nullptr;
    smart_ptr<I_FldStorage> storage = field->get_Storage();
    if (!storage || (storage->get_Flags() & kFieldCompressed)) return nullptr;
    I_LogicalFile* file = storage->get_File();
    if (!file || file->get_NeedByteSwap()) return nullptr;
    smart_ptr<I_Value> value = field->get_Value();
    return value && value->get_StorageSize() == width ? file : nullptr;
}

template <class T>
bool TryReadCells(I_FieldEx* field, BitSet const& records, Pairs& pairs) {
    I_LogicalFile* file = PlainCellFile(field, sizeof(T));
    if (!file) return false;
    ReadCellImages<T>(*file, records, pairs);
    return true;
}

bool ReadCells(I_FieldEx* field, BitSet const& records, Pairs& pairs) {
    switch (field->get_Type()) {
        case kTypeByte: return TryReadCells<std::uint8_t>(field, records, pairs);
        case kTypeShort: return TryReadCells<std::int16_t>(field, records, pairs);
        case kTypeUShort: return TryReadCells<std::uint16_t>(field, records, pairs);
        case kTypeMedium:
        case kTypeLong:
        case kTypeDate: return TryReadCells<std::int32_t>(field, records, pairs);
        case kTypeUMedium:
        case kTypeULong:
        case kTypeTime:
        case kTypeObjectPtr: return TryReadCells<std::uint32_t>(field, records, pairs);
        default: return false;
    }
}

}  // namespace

void ReadKeyImages(I_FieldEx* field, BitSet const& records, std::vector<MapSet::Item>& pairs) {
    if (ReadCells(field, records, pairs)) return;
    smart_ptr<I_Value> work = WorkValueOf(field);
    records.ForEach([&](RecID id) {
        field->ReadValue(id, work.get());
        pairs.push_back(MapSet::Item{MapSet::ImageOf(*work), id});
    });
}

void Alg_BuildIndex(I_FieldEx* field, smart_ptr<I_Index> index, smart_ptr<BitSet> records) {
    if (!field || !index) return;
    I_TableEx* table = field->get_TableEx();
    if (!table) return;
    // The file is made anew: whatever it held before is dropped.
    if (index->get_IsOpen()) index->Close();
    index->Create();
    if (table->get_RecordCount() == 0) return;
    if (!records) records = table->SelectAllRecords();
    smart_ptr<I_TableStorage> storage = table->get_Storage();
    auto* join = storage ? static_cast<I_TableStorage_Join*>(storage->QueryInterface(I_TableStorage_Join::kIID))
                         : nullptr;
    if (join)
        Alg_BuildIndex_OnJoin(field, index, records, join);
    else
        Alg_BuildIndex_OnTable(field, index, records);
    index->Flush();
}

void Alg_BuildIndex_OnTable(I_FieldEx* field, smart_ptr<I_Index> index, smart_ptr<BitSet> records) {
    if (!field || !index || !field->get_TableEx()) return;
    records = WithinTable(field->get_TableEx(), std::move(records));
    RecID nulls = 0;
    if (field->get_Nullable() && !IsEmpty(records)) {
        if (smart_ptr<BitSet> n = field->FindNulls(records, kSearchScan); n && !n->get_IsEmpty()) {
            // Only the NULLs among the selection count.
            smart_ptr<BitSet> rest(new BitSet(*records));
            rest->Difference(*n);
            nulls = records->get_Count() - rest->get_Count();
            records = rest;
        }
    }
    if (!IsEmpty(records)) BuildIndex_Dispatcher(field, index, records);
    if (nulls != 0) index->AddNullRecordsCount(static_cast<std::int32_t>(nulls));
}

void BuildIndex_Dispatcher(I_FieldEx* field, smart_ptr<I_Index> index, smart_ptr<BitSet> records) {
    // The pairs and the sort's second buffer.
    std::uint64_t pairBytes = std::uint64_t(records ? records->get_Count() : 0) * 2 * sizeof(MapSet::Item);
    // The one-pass load fills only an empty index.
    if (HasSmallKeys(field->get_Type()) && pairBytes < BuildIndexNumericMemoryBudget() &&
        dynamic_cast<Index_Imp*>(index.get()) && index->get_RecordCount() == 0 && index->get_DataPageCount() == 0)
        BuildIndex_Numeric(field, index, records);
    else
        BuildIndex_General(field, index, records);
}

void BuildIndex_Numeric(I_FieldEx* field, smart_ptr<I_Index> index, smart_ptr<BitSet> records) {
    auto* target = dynamic_cast<Index_Imp*>(index.get());
    if (!target || IsEmpty(records)) return;
    Pairs pairs;
    pairs.reserve(records->get_Count());
    ReadKeyImages(field, *records, pairs);
    // By key, equal keys by record id (the order they were read in): the
    // order the pages hold.
    MapSet::RadixSortByKey(pairs);
    MapSet set(static_cast<std::uint32_t>(pairs.size()));
    for (auto const& p : pairs) set.Append(p.key, p.rec);
    Pairs().swap(pairs);
    target->LoadMapSet(set);
}

void BuildIndex_General(I_FieldEx* field, smart_ptr<I_Index> index, smart_ptr<BitSet> records) {
    if (IsEmpty(records)) return;
    smart_ptr<I_Value> work = WorkValueOf(field);
    smart_ptr<I_ValueSorter> sorter = CreateValueSorter(index, 0);
    if (!sorter) {
        records->ForEach([&](RecID id) {
            field->ReadValue(id, work.get());
            index->AddPair(work.get(), id);
        });
        return;
    }
    sorter->Init(records->get_Count());
    RecID passed = 0;
    records->ForEach([&](RecID id) {
        field->ReadValue(id, work.get());
        sorter->Add(work.get(), id);
        ++passed;
    });
    sorter->FinalFlushToIndex();
    // A by-words index got words, not records: the records are counted here.
    if (gIndex_Opt4_Allowed.load() && sorter->get_ByWords())
        index->AddNullRecordsCount(static_cast<std::int32_t>(passed));
}

void Alg_BuildIndex_OnJoin(I_FieldEx* field, smart_ptr<I_Index> index, smart_ptr<BitSet> records,
                           I_TableStorage_Join* join) {
    if (IsEmpty(records)) return;
    Alg_BuildIndex_OnJoin_Dispatcher(field, std::move(index), std::move(records), join);
}

void Alg_BuildIndex_OnJoin_Dispatcher(I_FieldEx* field, smart_ptr<I_Index> index, smart_ptr<BitSet> records,
                                      I_TableStorage_Join* join) {
    Alg_BuildIndex_OnJoin_General(field, std::move(index), std::move(records), join);
}

namespace {

// How a field of a join table gets its value for one join row: from the
// record of its column, or by evaluating its expression over the row.
class JoinRowReader {
public:
    JoinRowReader(I_FieldEx* field, I_TableStorage_Join* join)
        : mField(field), mJoin(join), mColumns(join->get_ColumnCount()), mColumn(field->get_JoinColumnIndex()) {
        if (mColumns == 0) throw xFeatureError(0xA000, "A join table without columns cannot be indexed");
        mIds.Allocate(mColumns);
        if (mColumn > mColumns) throw xFeatureError(0xA000, "The join column of the field is not in the join");
        // A calculated field of one column's table is still evaluated over
        // the row where that column has no record.
        if (mColumn == 0 || field->get_IsMethod()) FindExpression_(mColumn == 0);
    }

    void Read(RecID row, I_Value* value) {
        mJoin->GoTo(row);
        mJoin->Read(mIds.get());
        RecID const record = mColumn != 0 ? mIds[mColumn - 1] : 0;
        if (record != 0) {
            mField->ReadRecordValue(record, value);
        } else if (mNode) {
            // Over the whole row; on the missing side of an outer join the
            // expression's fields read NULL.
            mNode->Set_JoinMixedFields_Values(&mIds);
            mMethod->Evaluate(0, value);
        } else {
            value->put_IsNull(true);  // the missing side of an outer join
        }
    }

private:
    void FindExpression_(bool required) {
        mMethod = mField->get_Method();
        auto* sql = mMethod ? static_cast<I_Method_SQL*>(mMethod->QueryInterface(I_Method_SQL::kIID)) : nullptr;
        mNode = sql ? sql->get_ExpressionNode() : nullptr;
        // Without its expression a calculated join field cannot tell which
        // table's record each of its fields should read.
        if (!mNode && required) throw xFeatureError(0xA000, "A calculated join field without an SQL expression cannot be indexed");
    }

    I_FieldEx* mField;
    I_TableStorage_Join* mJoin;
    std::uint32_t mColumns;
    std::uint32_t mColumn;
    MemPtr<unsigned int> mIds;
    smart_ptr<I_Method> mMethod;
    I_JoinMixedFieldsNode* mNode = nullptr;
};

}  // namespace

void Alg_BuildIndex_OnJoin_General(I_FieldEx* field, smart_ptr<I_Index> index, smart_ptr<BitSet> records,
                                   I_TableStorage_Join* join) {
    if (!field || !index || !join || IsEmpty(records)) return;
    smart_ptr<I_Value> work = WorkValueOf(field);
    JoinRowReader reader(field, join);
    records->ForEach([&](RecID row) {
        reader.Read(row, work.get());
        index->AddPair(work.get(), row);
    });
}

void Algs_BuildIndex_OnCreateField(I_FieldEx* field, smart_ptr<I_Index> index) {
    if (!field || !index) return;
    I_TableEx* table = field->get_TableEx();
    if (!table || table->get_RecordCount() == 0) return;
    smart_ptr<BitSet> all = table->SelectAllRecords();
    if (IsEmpty(all)) return;
    smart_ptr<I_Value> work = WorkValueOf(field);
    field->ReadValue(all->FindFirst(), work.get());
    // A NULL is only counted, for every record at once.
    if (work->get_IsNull()) {
        index->AddNullRecordsCount(static_cast<std::int32_t>(all->get_Count()));
        return;
    }
    all->ForEach([&](RecID id) { index->AddPair(work.get(), id); });
}

void Algs_BuildIndex_OnCreateMethod(I_FieldEx* field, smart_ptr<I_Index> index) {
    if (!field || !index) return;
    I_TableEx* table = field->get_TableEx();
    if (!table || table->get_RecordCount() == 0) return;
    Alg_BuildIndex_OnTable(field, std::move(index), table->SelectAllRecords());
}

namespace {

// Field storages fill their indexes through the storage-level hook; the
// builder takes its place when the library is loaded.
// A field just made on a table with records: a stored one holds one value
// in every record, a calculated one is computed record by record; the
// fields of a join go the whole way, row by row.
void BuildIndex_OnCreate(I_FieldEx* field, smart_ptr<I_Index> index) {
    I_TableEx* table = field ? field->get_TableEx() : nullptr;
    smart_ptr<I_TableStorage> storage = table ? table->get_Storage() : nullptr;
    if (storage && storage->QueryInterface(I_TableStorage_Join::kIID)) {
        Alg_BuildIndex(field, std::move(index), nullptr);
    } else if (field && field->get_IsMethod()) {
        Algs_BuildIndex_OnCreateMethod(field, std::move(index));
    } else {
        Algs_BuildIndex_OnCreateField(field, std::move(index));
    }
}

struct IndexBuilderRegistration {
    IndexBuilderRegistration() {
        put_IndexBuilder(&Alg_BuildIndex);
        put_IndexOnCreateBuilder(&BuildIndex_OnCreate);
    }
} gIndexBuilderRegistration;

}  // namespace

}  // namespace orx
