/*
 * Holds the process-wide hooks for making and filling indexes, and the plain build that serves
 * when no builder is registered. The hooks are atomic pointers; the functions that call through
 * them load the pointer once and then test and call that same copy, so a hook cleared in between
 * cannot turn into a null call.
 */
#include "storage/fields/index_maker.h"

#include <atomic>

#include "storage/files/i_logical_file.h"
#include "tables/i_table_ex.h"

namespace orx {

namespace {
// Constant-initialised, so a registration made while the library loads
// never races the variable's own initialisation.
std::atomic<IndexMakerFn> gIndexMaker{nullptr};
std::atomic<IndexBuilderFn> gIndexBuilder{nullptr};
std::atomic<IndexOnCreateFn> gIndexOnCreateBuilder{nullptr};
}  // namespace

void put_IndexMaker(IndexMakerFn maker) { gIndexMaker.store(maker); }

IndexMakerFn get_IndexMaker() { return gIndexMaker.load(); }

smart_ptr<I_Index> MakeIndexThroughHook(std::uint32_t kind, smart_ptr<I_FieldEx> field,
                                        smart_ptr<I_Value const> value, smart_ptr<I_File> file, int id,
                                        String const& name, smart_ptr<I_IndexStyle> style,
                                        I_Converter* converter) {
    IndexMakerFn maker = get_IndexMaker();
    if (!maker) return nullptr;
    return maker(kind, std::move(field), std::move(value), std::move(file), id, name, std::move(style), converter);
}

void put_IndexBuilder(IndexBuilderFn builder) { gIndexBuilder.store(builder); }

IndexBuilderFn get_IndexBuilder() { return gIndexBuilder.load(); }

void put_IndexOnCreateBuilder(IndexOnCreateFn builder) { gIndexOnCreateBuilder.store(builder); }

IndexOnCreateFn get_IndexOnCreateBuilder() { return gIndexOnCreateBuilder.load(); }

void BuildIndexThroughHook(I_FieldEx* field, smart_ptr<I_Index> index, smart_ptr<BitSet> records) {
    if (IndexBuilderFn builder = get_IndexBuilder())
        builder(field, std::move(index), std::move(records));
    else
        BuildIndexPairByPair(field, std::move(index), std::move(records));
}

void BuildIndexPairByPair(I_FieldEx* field, smart_ptr<I_Index> index, smart_ptr<BitSet> records) {
    I_TableEx* table = field ? field->get_TableEx() : nullptr;
    // Without an index or a table nothing happens, and the index file keeps its content.
    if (!index || !table) return;
    // The file is made anew: whatever it held before is dropped.
    if (auto* file = static_cast<I_LogicalFile*>(index->QueryInterface(I_LogicalFile::kIID))) {
        if (file->get_IsOpen()) file->Close();
        file->Create();
    } else {
        index->Create();
    }
    // Comes after Create, so an empty table still ends up with a fresh, empty index.
    if (table->get_RecordCount() == 0) return;
    if (!records) records = table->SelectAllRecords();
    if (!records) return;
    // NULL values never become pairs; the index only counts them.
    std::uint32_t nulls = 0;
    if (field->get_Nullable()) {
        if (smart_ptr<BitSet> n = field->FindNulls(records, kSearchScan)) {
            // The set may belong to the caller, so the NULL records are taken out of a copy. Of
            // records 1 to 5 with 2 and 4 NULL, pairs are added for 1, 3 and 5 and nulls becomes
            // 2.
            smart_ptr<BitSet> rest(new BitSet(*records));
            rest->Difference(*n);
            records = rest;
            nulls = n->get_Count();
        }
    }
    // One work value serves all records; each read overwrites the last, so the pair must be added
    // before the next read.
    smart_ptr<I_Value> work = field->get_Value()->Clone(true);
    records->ForEach([&](RecID id) {
        field->ReadValue(id, work.get());
        index->AddPair(work.get(), id);
    });
    if (nulls) index->AddNullRecordsCount(static_cast<std::int32_t>(nulls));
    index->Flush();
}

}  // namespace orx
